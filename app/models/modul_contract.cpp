/*
 * Converts a ModulContract to and from the backend's JSON. fromJson reads each field through the
 * JsonFields helpers. toJson writes the keys in a fixed order into an OrderedJsonObject, leaves
 * out id while it is unset, and writes an absent categorieId as null.
 */
#include "models/modul_contract.h"

#include "models/json_fields.h"

using namespace JsonFields;

ModulContract ModulContract::fromJson(const QJsonObject &json)
{
    ModulContract m;
    m.id = lenientInt(json, QStringLiteral("id"));
    m.titlu = text(json, QStringLiteral("titlu"));
    m.continut = text(json, QStringLiteral("continut"));
    m.ordine = intOrZero(json, QStringLiteral("ordine"));
    m.categorieId = lenientInt(json, QStringLiteral("categorie_id"));
    return m;
}

OrderedJsonObject ModulContract::toJson() const
{
    OrderedJsonObject json;
    if (id)
        json.insert(QStringLiteral("id"), *id);
    json.insert(QStringLiteral("titlu"), titlu);
    json.insert(QStringLiteral("continut"), continut);
    json.insert(QStringLiteral("ordine"), ordine);
    json.insert(QStringLiteral("categorie_id"), jsonOrNull(categorieId));
    return json;
}
