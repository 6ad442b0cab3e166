/*
 * Reads a personal-library template from backend JSON and formats its file name and size for
 * display through FisierText.
 */
#include "models/template_personal.h"

#include "models/json_fields.h"
#include "models/tipuri_document.h"

using namespace JsonFields;

TemplatePersonal TemplatePersonal::fromJson(const QJsonObject &json)
{
    TemplatePersonal t;
    t.id = strictInt(json, QStringLiteral("id"));
    t.abonatId = strictInt(json, QStringLiteral("abonat_id"));
    t.templateGlobalId = lenientInt(json, QStringLiteral("template_global_id"));
    t.templateGlobalDenumire = optionalText(json, QStringLiteral("template_global_denumire"));
    // tip falls back to "alt_document", a type that TipuriDocument::personale does not list.
    t.tip = text(json, QStringLiteral("tip"), QStringLiteral("alt_document"));
    t.denumire = text(json, QStringLiteral("denumire"));
    t.descriere = optionalText(json, QStringLiteral("descriere"));
    t.fisierNume = optionalText(json, QStringLiteral("fisier_nume"));
    t.fisierMime = optionalText(json, QStringLiteral("fisier_mime"));
    t.fisierDimensiune = intOrZero(json, QStringLiteral("fisier_dimensiune"));
    t.activ = flag(json, QStringLiteral("activ"));
    t.createdAt = optionalText(json, QStringLiteral("created_at"));
    t.updatedAt = optionalText(json, QStringLiteral("updated_at"));
    return t;
}

QString TemplatePersonal::extensie() const
{
    // A template without a file name is given an empty name, and so an empty extension.
    return FisierText::extensie(fisierNume.value_or(QString()));
}

QString TemplatePersonal::dimensiuneFormatata() const
{
    // The int size is widened to qint64, and a size of 0 formats as "0 B".
    return FisierText::dimensiuneFormatata(fisierDimensiune);
}
