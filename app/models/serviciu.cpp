/*
 * Converts a Serviciu to and from backend JSON. fromJson reads each field through the JsonFields
 * helpers, with "RON" passed as the currency fallback. toJson writes the keys in a fixed order,
 * omits id while unset, and writes an absent description, unit or price as null.
 */
#include "models/serviciu.h"

#include "models/json_fields.h"

using namespace JsonFields;

Serviciu Serviciu::fromJson(const QJsonObject &json)
{
    Serviciu s;
    s.id = lenientInt(json, QStringLiteral("id"));
    s.denumire = text(json, QStringLiteral("denumire"));
    s.descriere = optionalText(json, QStringLiteral("descriere"));
    s.unitateMasura = optionalText(json, QStringLiteral("unitate_masura"));
    s.pretUnitar = decimalAmount(json, QStringLiteral("pret_unitar"));
    s.moneda = text(json, QStringLiteral("moneda"), QStringLiteral("RON"));
    return s;
}

OrderedJsonObject Serviciu::toJson() const
{
    OrderedJsonObject json;
    if (id)
        json.insert(QStringLiteral("id"), *id);
    json.insert(QStringLiteral("denumire"), denumire);
    json.insert(QStringLiteral("descriere"), jsonOrNull(descriere));
    json.insert(QStringLiteral("unitate_masura"), jsonOrNull(unitateMasura));
    json.insert(QStringLiteral("pret_unitar"), jsonOrNull(pretUnitar));
    json.insert(QStringLiteral("moneda"), moneda);
    return json;
}
