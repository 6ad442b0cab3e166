/*
 * Builds the requests that every register shares: a Register names the script and the field that
 * carries the document's id, and each function turns its arguments into one Endpoint call with an
 * action name. Reads pass the id as a query value written as decimal text, while writes put it
 * into a JSON body beside the payload. getContent is getContentAnswer narrowed by
 * Endpoint::contentOf.
 */
#include "services/register_endpoints.h"

OrderedJsonObject ModulOrdine::toJson() const
{
    return {{QStringLiteral("modul_id"), modulId}, {QStringLiteral("ordine"), ordine}};
}

namespace RegisterEndpoints {

QCoro::Task<std::optional<QJsonArray>> getContent(Register reg, int id)
{
    return Endpoint::contentOf(getContentAnswer(std::move(reg), id));
}

QCoro::Task<Envelope> getContentAnswer(Register reg, int id)
{
    return Endpoint::get(reg.script, QStringLiteral("get_content"), {{reg.idKey, QString::number(id)}});
}

QCoro::Task<Envelope> saveContent(Register reg, int id, QJsonArray continut)
{
    OrderedJsonObject body;
    // The body puts the id key first and the content second.
    body.insert(reg.idKey, id);
    body.insert(QStringLiteral("continut"), continut);
    return Endpoint::post(reg.script, QStringLiteral("save_content"), body);
}

QCoro::Task<Envelope> getModule(Register reg, int id)
{
    return Endpoint::get(reg.script, QStringLiteral("get_module"), {{reg.idKey, QString::number(id)}});
}

QCoro::Task<Envelope> setModule(Register reg, int id, QList<ModulOrdine> module)
{
    // Entries are converted in list order, so each entry keeps its place from module in the
    // request; an empty module list gives an empty array.
    QList<OrderedJsonObject> entries;
    for (const ModulOrdine &entry : module)
        entries.append(entry.toJson());
    OrderedJsonObject body;
    body.insert(reg.idKey, id);
    body.insert(QStringLiteral("module"), entries);
    return Endpoint::post(reg.script, QStringLiteral("set_module"), body);
}

QCoro::Task<QList<ModulContract>> listModule(QString script)
{
    return Endpoint::list<ModulContract>(script);
}

QCoro::Task<Envelope> addModul(QString script, ModulContract modul)
{
    return Endpoint::post(script, QStringLiteral("add"), modul.toJson());
}

QCoro::Task<Envelope> updateModul(QString script, ModulContract modul)
{
    return Endpoint::post(script, QStringLiteral("update"), modul.toJson());
}

QCoro::Task<Envelope> deleteModul(QString script, int id)
{
    return Endpoint::postId(script, QStringLiteral("delete"), id);
}

} // namespace RegisterEndpoints
