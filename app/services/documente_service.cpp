/*
 * Maps each operation of the personal document store onto one action of documente_mele.php through
 * the Endpoint helpers. Listing sends a GET whose query carries only the non-empty filters. Every
 * write is a POST whose body is an OrderedJsonObject, with file contents carried as Base64 text.
 * Two local helpers keep the bodies uniform: filters trims the query, and describedCopy builds the
 * body shared by both template creations. No state is kept between calls.
 */
#include "services/documente_service.h"

namespace {

// Every operation here targets this one script; the action passed with each call tells them apart.
const QString script = QStringLiteral("documente_mele.php");

// Keeps only the pairs whose value is non-empty; e.g. {tip:"", q:"contract"} gives {q:"contract"},
// to which Endpoint::get later adds action=list.
Endpoint::Query filters(std::initializer_list<std::pair<QString, QString>> given)
{
    Endpoint::Query query;
    for (const auto &[key, value] : given)
        if (!value.isEmpty())
            query.insert(key, value);
    return query;
}

// The first pair names the kind of template and its id. Title and the three optional fields always
// follow, each key present even when its value is absent; e.g. createFromTemplate(7, "Ofertă", …)
// sends {"template_global_id":7,"titlu":"Ofertă",…}.
OrderedJsonObject describedCopy(std::pair<QString, int> source, const QString &titlu,
                                const std::optional<QString> &numarDocument, const std::optional<QString> &dataDocument,
                                const std::optional<QString> &observatii)
{
    return {
        {source.first, source.second},
        {QStringLiteral("titlu"), titlu},
        {QStringLiteral("numar_document"), jsonOrNull(numarDocument)},
        {QStringLiteral("data_document"), jsonOrNull(dataDocument)},
        {QStringLiteral("observatii"), jsonOrNull(observatii)},
    };
}

} // namespace

QCoro::Task<QList<DocumentMeu>> DocumenteService::list(QString tip, QString q, QString dataStart, QString dataEnd)
{
    // ReadAsEmpty turns a successful answer whose data is not a list into an empty list instead of
    // a RecordError; a refusal also yields an empty list.
    return Endpoint::list<DocumentMeu>(script,
                                       filters({{QStringLiteral("tip"), tip},
                                                {QStringLiteral("q"), q},
                                                {QStringLiteral("data_start"), dataStart},
                                                {QStringLiteral("data_end"), dataEnd}}),
                                       Endpoint::NonListData::ReadAsEmpty);
}

QCoro::Task<Envelope> DocumenteService::upload(QString tip, QString titlu, QString fisierNume, QByteArray bytes,
                                               std::optional<QString> numarDocument,
                                               std::optional<QString> dataDocument, std::optional<QString> observatii,
                                               std::optional<QString> status)
{
    // Unlike update, every optional field is always sent through jsonOrNull, and the file is
    // required.
    return Endpoint::post(script, QStringLiteral("upload"),
                          {
                              {QStringLiteral("tip"), tip},
                              {QStringLiteral("titlu"), titlu},
                              {QStringLiteral("fisier_nume"), fisierNume},
                              {QStringLiteral("fisier_base64"), Endpoint::fisierBase64(bytes)},
                              {QStringLiteral("numar_document"), jsonOrNull(numarDocument)},
                              {QStringLiteral("data_document"), jsonOrNull(dataDocument)},
                              {QStringLiteral("observatii"), jsonOrNull(observatii)},
                              {QStringLiteral("status"), jsonOrNull(status)},
                          });
}

QCoro::Task<Envelope> DocumenteService::update(DocumentMeuUpdate changes)
{
    OrderedJsonObject body{{QStringLiteral("id"), changes.id}};
    // References into changes, which outlives the loop. A key is added only when its optional
    // holds a value, so a present but empty string is still sent.
    const std::pair<QString, const std::optional<QString> &> optionalFields[] = {
        {QStringLiteral("tip"), changes.tip},
        {QStringLiteral("titlu"), changes.titlu},
        {QStringLiteral("numar_document"), changes.numarDocument},
        {QStringLiteral("data_document"), changes.dataDocument},
        {QStringLiteral("observatii"), changes.observatii},
    };
    for (const auto &[key, value] : optionalFields)
        if (value)
            body.insert(key, *value);
    // Sent on every update, even when empty.
    body.insert(QStringLiteral("status"), changes.status);
    // A name without bytes, or bytes without a name, adds neither key and keeps the stored file
    // out of the request.
    if (changes.fisierNume && changes.fisierBytes) {
        body.insert(QStringLiteral("fisier_nume"), *changes.fisierNume);
        body.insert(QStringLiteral("fisier_base64"), Endpoint::fisierBase64(*changes.fisierBytes));
    }
    return Endpoint::post(script, QStringLiteral("update"), body);
}

QCoro::Task<Envelope> DocumenteService::deleteDocument(int id)
{
    return Endpoint::postId(script, QStringLiteral("delete"), id);
}

QCoro::Task<Envelope> DocumenteService::duplicate(int id, QString titlu, QString tip,
                                                  std::optional<QString> numarDocument,
                                                  std::optional<QString> dataDocument,
                                                  std::optional<QString> observatii)
{
    // The source is named by id; title and tip are plain strings and always sent, the rest through
    // jsonOrNull.
    return Endpoint::post(script, QStringLiteral("duplicate"),
                          {
                              {QStringLiteral("id"), id},
                              {QStringLiteral("titlu"), titlu},
                              {QStringLiteral("tip"), tip},
                              {QStringLiteral("numar_document"), jsonOrNull(numarDocument)},
                              {QStringLiteral("data_document"), jsonOrNull(dataDocument)},
                              {QStringLiteral("observatii"), jsonOrNull(observatii)},
                          });
}

QCoro::Task<Envelope> DocumenteService::createFromTemplate(int templateGlobalId, QString titlu,
                                                           std::optional<QString> numarDocument,
                                                           std::optional<QString> dataDocument,
                                                           std::optional<QString> observatii)
{
    return Endpoint::post(script, QStringLiteral("create_from_template"),
                          describedCopy({QStringLiteral("template_global_id"), templateGlobalId}, titlu, numarDocument,
                                        dataDocument, observatii));
}

QCoro::Task<Envelope> DocumenteService::createFromTemplatePersonal(int templatePersonalId, QString titlu,
                                                                   std::optional<QString> numarDocument,
                                                                   std::optional<QString> dataDocument,
                                                                   std::optional<QString> observatii)
{
    return Endpoint::post(script, QStringLiteral("create_from_template_personal"),
                          describedCopy({QStringLiteral("template_personal_id"), templatePersonalId}, titlu,
                                        numarDocument, dataDocument, observatii));
}

// Both delegate to Endpoint with this script, so download yields nothing without a session or for
// any status other than 200.
QCoro::Task<Envelope> DocumenteService::uploadBlob(int id, QString fisierNume, QByteArray bytes)
{
    return Endpoint::uploadBlob(script, id, fisierNume, bytes);
}

QCoro::Task<std::optional<QByteArray>> DocumenteService::download(int id)
{
    return Endpoint::download(script, id);
}
