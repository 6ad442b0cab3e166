/*
 * Wraps templateuri.php with the same Endpoint helpers: a list, an upload that carries the file as
 * base64 inside the JSON, an update of the text fields and tip, delete, a separate blob upload,
 * and download by id. Each method returns its helper's task directly.
 */
#include "services/templateuri_service.h"

namespace {

const QString script = QStringLiteral("templateuri.php");

} // namespace

QCoro::Task<QList<TemplatePersonal>> TemplateUriService::list()
{
    // Sends no query values, with the same ReadAsEmpty choice as the shared library's list.
    return Endpoint::list<TemplatePersonal>(script, {}, Endpoint::NonListData::ReadAsEmpty);
}

QCoro::Task<Envelope> TemplateUriService::uploadTemplate(QString denumire, std::optional<QString> descriere,
                                                         QByteArray bytes, QString fisierNume, QString tip)
{
    // The body always holds all five keys; descriere goes through jsonOrNull.
    return Endpoint::post(script, QStringLiteral("upload"),
                          {
                              {QStringLiteral("tip"), tip},
                              {QStringLiteral("denumire"), denumire},
                              {QStringLiteral("descriere"), jsonOrNull(descriere)},
                              {QStringLiteral("fisier_nume"), fisierNume},
                              {QStringLiteral("fisier_base64"), Endpoint::fisierBase64(bytes)},
                          });
}

QCoro::Task<Envelope> TemplateUriService::update(int id, QString denumire, std::optional<QString> descriere,
                                                 QString tip)
{
    // The update body never carries a file; a template's bytes are replaced through uploadBlob.
    return Endpoint::post(script, QStringLiteral("update"),
                          {
                              {QStringLiteral("id"), id},
                              {QStringLiteral("tip"), tip},
                              {QStringLiteral("denumire"), denumire},
                              {QStringLiteral("descriere"), jsonOrNull(descriere)},
                          });
}

QCoro::Task<Envelope> TemplateUriService::deleteTemplate(int id)
{
    return Endpoint::postId(script, QStringLiteral("delete"), id);
}

QCoro::Task<Envelope> TemplateUriService::uploadBlob(int id, QString fisierNume, QByteArray bytes)
{
    return Endpoint::uploadBlob(script, id, fisierNume, bytes);
}

QCoro::Task<std::optional<QByteArray>> TemplateUriService::download(int id)
{
    return Endpoint::download(script, id);
}
