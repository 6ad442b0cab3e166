/*
 * Reads a shared-library template from backend JSON and derives its display texts. The file
 * extension and the formatted size come from FisierText, and the category label comes from
 * TipuriDocument.
 */
#include "models/template_global.h"

#include "models/json_fields.h"
#include "models/tipuri_document.h"

using namespace JsonFields;

TemplateGlobal TemplateGlobal::fromJson(const QJsonObject &json)
{
    TemplateGlobal t;
    t.id = strictInt(json, QStringLiteral("id"));
    // The fallbacks for categorie and fisierMime match the struct's defaults, so a missing key and
    // a default-built record agree.
    t.categorie = text(json, QStringLiteral("categorie"), QStringLiteral("alt_document"));
    t.denumire = text(json, QStringLiteral("denumire"));
    t.descriere = optionalText(json, QStringLiteral("descriere"));
    t.sursaOficiala = optionalText(json, QStringLiteral("sursa_oficiala"));
    t.fisierNume = text(json, QStringLiteral("fisier_nume"));
    t.fisierMime = text(json, QStringLiteral("fisier_mime"), QStringLiteral("application/octet-stream"));
    t.fisierDimensiune = intOrZero(json, QStringLiteral("fisier_dimensiune"));
    t.tags = optionalText(json, QStringLiteral("tags"));
    t.downloads = intOrZero(json, QStringLiteral("downloads"));
    // Only the boolean true counts here; a number 1 does not.
    t.dejaClonat = strictTrue(json, QStringLiteral("deja_clonat"));
    t.createdAt = optionalText(json, QStringLiteral("created_at"));
    return t;
}

QString TemplateGlobal::extensie() const
{
    return FisierText::extensie(fisierNume);
}

QString TemplateGlobal::dimensiuneFormatata() const
{
    return FisierText::dimensiuneFormatata(fisierDimensiune);
}

QString TemplateGlobal::categorieLabel() const
{
    // A category outside the document-type vocabulary is shown as its key.
    return TipuriDocument::label(categorie);
}
