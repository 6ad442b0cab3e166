/*
 * Converts a contract's attached document between backend JSON and DocumentConex, and maps its
 * type and status codes to Romanian labels. fromJson requires a whole contract_id and string-typed
 * text fields, throwing RecordError otherwise. toJson writes every field in a fixed order, with
 * null for unset optionals and no id key for a document that has none.
 */
#include "models/document_conex.h"

#include "models/json_fields.h"
#include "models/status_labels.h"

#include <QHash>

using namespace JsonFields;

DocumentConex DocumentConex::fromJson(const QJsonObject &json)
{
    DocumentConex d;
    d.id = lenientInt(json, QStringLiteral("id"));
    // A row without a whole contract_id throws here, and the whole list it came in is rejected.
    d.contractId = strictInt(json, QStringLiteral("contract_id"));
    d.tipDocument = text(json, QStringLiteral("tip_document"));
    d.titlu = text(json, QStringLiteral("titlu"));
    d.numarDocument = optionalText(json, QStringLiteral("numar_document"));
    d.dataDocument = optionalText(json, QStringLiteral("data_document"));
    d.continut = optionalText(json, QStringLiteral("continut"));
    d.fisierUrl = optionalText(json, QStringLiteral("fisier_url"));
    d.fisierNume = optionalText(json, QStringLiteral("fisier_nume"));
    // A missing or null status reads as draft, matching the struct default; a non-string one
    // throws.
    d.status = text(json, QStringLiteral("status"), QStringLiteral("draft"));
    return d;
}

OrderedJsonObject DocumentConex::toJson() const
{
    OrderedJsonObject json;
    // Only a document read with an id sends one back.
    if (id)
        json.insert(QStringLiteral("id"), *id);
    json.insert(QStringLiteral("contract_id"), contractId);
    json.insert(QStringLiteral("tip_document"), tipDocument);
    json.insert(QStringLiteral("titlu"), titlu);
    json.insert(QStringLiteral("numar_document"), jsonOrNull(numarDocument));
    json.insert(QStringLiteral("data_document"), jsonOrNull(dataDocument));
    json.insert(QStringLiteral("continut"), jsonOrNull(continut));
    json.insert(QStringLiteral("fisier_url"), jsonOrNull(fisierUrl));
    json.insert(QStringLiteral("fisier_nume"), jsonOrNull(fisierNume));
    json.insert(QStringLiteral("status"), status);
    return json;
}

QString DocumentConex::tipLabel() const
{
    // Built once, on the first call, and shared by every later call.
    static const QHash<QString, QString> labels{
        {QStringLiteral("proces_verbal"), QStringLiteral("Proces verbal")},
        {QStringLiteral("act_aditional"), QStringLiteral("Act adițional")},
        {QStringLiteral("declaratie"), QStringLiteral("Declarație")},
        {QStringLiteral("anexa"), QStringLiteral("Anexă")},
        {QStringLiteral("alt_document"), QStringLiteral("Alt document")},
    };
    // An unknown code comes back as it is, e.g. tip "raport" shows as "raport".
    return labels.value(tipDocument, tipDocument);
}

QString DocumentConex::statusLabel() const
{
    return StatusLabels::documentConex(status);
}
