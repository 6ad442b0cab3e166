/*
 * Wraps templates_global.php: a list with optional filters, and upload, update, delete, clone and
 * download by id, all through the Endpoint helpers. Upload and update carry the file inside the
 * JSON body as base64 beside its name. Upload always writes every key, while update leaves out the
 * source, the tags and the file when they are not given.
 */
#include "services/templates_service.h"

namespace {

const QString script = QStringLiteral("templates_global.php");

} // namespace

QCoro::Task<QList<TemplateGlobal>> TemplatesService::list(QString categorie, QString q)
{
    Endpoint::Query query;
    // Empty filters are left out rather than sent blank, so list() with no arguments sends no
    // query values.
    if (!categorie.isEmpty())
        query.insert(QStringLiteral("categorie"), categorie);
    if (!q.isEmpty())
        query.insert(QStringLiteral("q"), q);
    return Endpoint::list<TemplateGlobal>(script, query, Endpoint::NonListData::ReadAsEmpty);
}

QCoro::Task<Envelope> TemplatesService::upload(QString categorie, QString denumire, std::optional<QString> descriere,
                                               QByteArray bytes, QString fisierNume,
                                               std::optional<QString> sursaOficiala, std::optional<QString> tags)
{
    // Each optional goes through jsonOrNull inside the initializer, so the body always holds all
    // seven keys, with or without a value.
    return Endpoint::post(script, QStringLiteral("upload"),
                          {
                              {QStringLiteral("categorie"), categorie},
                              {QStringLiteral("denumire"), denumire},
                              {QStringLiteral("descriere"), jsonOrNull(descriere)},
                              {QStringLiteral("sursa_oficiala"), jsonOrNull(sursaOficiala)},
                              {QStringLiteral("tags"), jsonOrNull(tags)},
                              {QStringLiteral("fisier_nume"), fisierNume},
                              {QStringLiteral("fisier_base64"), Endpoint::fisierBase64(bytes)},
                          });
}

QCoro::Task<Envelope> TemplatesService::update(int id, QString categorie, QString denumire,
                                               std::optional<QString> descriere, std::optional<QByteArray> bytes,
                                               std::optional<QString> fisierNume, std::optional<QString> sursaOficiala,
                                               std::optional<QString> tags)
{
    // descriere is always written, through jsonOrNull, while sursa_oficiala and tags below are
    // written only when they are given.
    OrderedJsonObject body{
        {QStringLiteral("id"), id},
        {QStringLiteral("categorie"), categorie},
        {QStringLiteral("denumire"), denumire},
        {QStringLiteral("descriere"), jsonOrNull(descriere)},
    };
    if (sursaOficiala)
        body.insert(QStringLiteral("sursa_oficiala"), *sursaOficiala);
    if (tags)
        body.insert(QStringLiteral("tags"), *tags);
    // For example, bytes given with fisierNume absent: neither fisier_nume nor fisier_base64 is
    // sent.
    if (bytes && fisierNume) {
        body.insert(QStringLiteral("fisier_nume"), *fisierNume);
        body.insert(QStringLiteral("fisier_base64"), Endpoint::fisierBase64(*bytes));
    }
    return Endpoint::post(script, QStringLiteral("update"), body);
}

QCoro::Task<Envelope> TemplatesService::deleteTemplate(int id)
{
    // Delete and clone both post only the id and differ only by action name.
    return Endpoint::postId(script, QStringLiteral("delete"), id);
}

QCoro::Task<Envelope> TemplatesService::clone(int id)
{
    return Endpoint::postId(script, QStringLiteral("clone"), id);
}

QCoro::Task<std::optional<QByteArray>> TemplatesService::download(int id)
{
    return Endpoint::download(script, id);
}
