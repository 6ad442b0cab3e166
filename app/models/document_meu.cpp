/*
 * Reads a personal-store document from a backend row and derives its display texts. Unlike the
 * contract records, both id and abonat_id are required whole numbers, so a row lacking either
 * throws RecordError. The extension and size text come from FisierText, the type label from
 * TipuriDocument and the status label from StatusLabels.
 */
#include "models/document_meu.h"

#include "models/json_fields.h"
#include "models/status_labels.h"
#include "models/tipuri_document.h"

using namespace JsonFields;

DocumentMeu DocumentMeu::fromJson(const QJsonObject &json)
{
    DocumentMeu d;
    d.id = strictInt(json, QStringLiteral("id"));
    d.abonatId = strictInt(json, QStringLiteral("abonat_id"));
    d.templateGlobalId = lenientInt(json, QStringLiteral("template_global_id"));
    d.templateDenumire = optionalText(json, QStringLiteral("template_denumire"));
    d.tip = text(json, QStringLiteral("tip"), QStringLiteral("alt_document"));
    d.titlu = text(json, QStringLiteral("titlu"));
    d.numarDocument = optionalText(json, QStringLiteral("numar_document"));
    d.dataDocument = optionalText(json, QStringLiteral("data_document"));
    d.fisierNume = text(json, QStringLiteral("fisier_nume"));
    // A missing or null MIME type falls back to the generic binary type.
    d.fisierMime = text(json, QStringLiteral("fisier_mime"), QStringLiteral("application/octet-stream"));
    // A missing, null or fractional size, e.g. 12.5, reads as 0 rather than rejecting the row.
    d.fisierDimensiune = intOrZero(json, QStringLiteral("fisier_dimensiune"));
    d.observatii = optionalText(json, QStringLiteral("observatii"));
    d.status = text(json, QStringLiteral("status"), QStringLiteral("draft"));
    d.createdAt = optionalText(json, QStringLiteral("created_at"));
    d.updatedAt = optionalText(json, QStringLiteral("updated_at"));
    return d;
}

QString DocumentMeu::extensie() const
{
    return FisierText::extensie(fisierNume);
}

QString DocumentMeu::dimensiuneFormatata() const
{
    return FisierText::dimensiuneFormatata(fisierDimensiune);
}

QString DocumentMeu::tipLabel() const
{
    return TipuriDocument::label(tip);
}

QString DocumentMeu::statusLabel() const
{
    return StatusLabels::documentMeu(status);
}
