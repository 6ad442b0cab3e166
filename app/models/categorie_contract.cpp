/*
 * Turns contract categories to and from backend JSON and builds the text a drop-down shows for
 * one.
 */
#include "models/categorie_contract.h"

#include "models/json_fields.h"

using namespace JsonFields;

CategorieContract CategorieContract::fromJson(const QJsonObject &json)
{
    CategorieContract c;
    c.id = lenientInt(json, QStringLiteral("id"));
    c.tip = text(json, QStringLiteral("tip"));
    c.obiect = optionalText(json, QStringLiteral("obiect"));
    c.descriere = optionalText(json, QStringLiteral("descriere"));
    return c;
}

OrderedJsonObject CategorieContract::toJson() const
{
    OrderedJsonObject json;
    // A category without an id is written without the key, as a new one.
    if (id)
        json.insert(QStringLiteral("id"), *id);
    json.insert(QStringLiteral("tip"), tip);
    json.insert(QStringLiteral("obiect"), jsonOrNull(obiect));
    json.insert(QStringLiteral("descriere"), jsonOrNull(descriere));
    return json;
}

// With tip "Servicii", an empty subject gives "Servicii — "; no subject at all gives "Servicii".
QString CategorieContract::toString() const
{
    // An empty subject still gets its separator.
    return obiect ? tip + QStringLiteral(" — ") + *obiect : tip;
}
