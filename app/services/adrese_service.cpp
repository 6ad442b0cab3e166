/*
 * Forwards each AdreseService call to a shared helper without awaiting it, so each method returns
 * that helper's task as it is. Letter rows and their add, update and delete go to Endpoint on the
 * letters' script. A letter's content, answer and modules go to RegisterEndpoints through one
 * register, and the module catalogue goes through its own script. Nothing is kept between calls
 * besides the three constants.
 */
#include "services/adrese_service.h"

namespace {

const QString adrese = QStringLiteral("adrese.php");
const QString catalogModule = QStringLiteral("module_adresa.php");
// Pairs the letters' script with the key name "adresa_id", so the five per-letter calls below all
// describe a letter the same way.
const RegisterEndpoints::Register registru{adrese, QStringLiteral("adresa_id")};

} // namespace

QCoro::Task<QList<Adresa>> AdreseService::getAdrese()
{
    return Endpoint::list<Adresa>(adrese);
}

QCoro::Task<Envelope> AdreseService::addAdresa(Adresa adresa)
{
    return Endpoint::post(adrese, QStringLiteral("add"), adresa.toJson());
}

QCoro::Task<Envelope> AdreseService::updateAdresa(Adresa adresa)
{
    return Endpoint::post(adrese, QStringLiteral("update"), adresa.toJson());
}

QCoro::Task<Envelope> AdreseService::deleteAdresa(int id)
{
    // Delete sends the id alone, while add and update send the whole serialized letter under their
    // action name.
    return Endpoint::postId(adrese, QStringLiteral("delete"), id);
}

QCoro::Task<std::optional<QJsonArray>> AdreseService::getAdresaContent(int adresaId)
{
    return RegisterEndpoints::getContent(registru, adresaId);
}

QCoro::Task<Envelope> AdreseService::saveAdresaContent(int adresaId, QJsonArray continut)
{
    return RegisterEndpoints::saveContent(registru, adresaId, continut);
}

QCoro::Task<Envelope> AdreseService::getAdresaModule(int adresaId)
{
    return RegisterEndpoints::getModule(registru, adresaId);
}

QCoro::Task<Envelope> AdreseService::setAdresaModule(int adresaId, QList<ModulOrdine> module)
{
    return RegisterEndpoints::setModule(registru, adresaId, module);
}

QCoro::Task<QList<ModulContract>> AdreseService::getModule()
{
    return RegisterEndpoints::listModule(catalogModule);
}

QCoro::Task<Envelope> AdreseService::addModul(ModulContract modul)
{
    return RegisterEndpoints::addModul(catalogModule, modul);
}

QCoro::Task<Envelope> AdreseService::updateModul(ModulContract modul)
{
    return RegisterEndpoints::updateModul(catalogModule, modul);
}

QCoro::Task<Envelope> AdreseService::deleteModul(int id)
{
    return RegisterEndpoints::deleteModul(catalogModule, id);
}

QCoro::Task<Envelope> AdreseService::getAdresaContentAnswer(int adresaId)
{
    return RegisterEndpoints::getContentAnswer(registru, adresaId);
}
