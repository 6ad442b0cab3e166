/*
 * Turns official letters to and from backend JSON. `toJson` writes only the fields the backend
 * stores. `toDisplayJson` adds the client and category texts the backend joined in, and pages pass
 * that form to one another. `statusLabel` turns the raw status into its shown label.
 */
#include "models/adresa.h"

#include "models/json_fields.h"
#include "models/status_labels.h"

using namespace JsonFields;

Adresa Adresa::fromJson(const QJsonObject &json)
{
    Adresa a;
    a.id = lenientInt(json, QStringLiteral("id"));
    a.clientId = lenientInt(json, QStringLiteral("client_id"));
    a.categorieId = lenientInt(json, QStringLiteral("categorie_id"));
    a.numarAdresa = text(json, QStringLiteral("numar_adresa"));
    a.subiect = text(json, QStringLiteral("subiect"));
    a.dataAdresa = text(json, QStringLiteral("data_adresa"));
    a.destinatar = optionalText(json, QStringLiteral("destinatar"));
    // A letter whose status is missing reads as `draft`, the same as a freshly built `Adresa`.
    a.status = text(json, QStringLiteral("status"), QStringLiteral("draft"));
    a.observatii = optionalText(json, QStringLiteral("observatii"));
    a.aplicaSemnatura = flag(json, QStringLiteral("aplica_semnatura"));
    a.clientDenumire = optionalText(json, QStringLiteral("client_denumire"));
    a.categorieTip = optionalText(json, QStringLiteral("categorie_tip"));
    a.categorieObiect = optionalText(json, QStringLiteral("categorie_obiect"));
    return a;
}

OrderedJsonObject Adresa::toJson() const
{
    OrderedJsonObject json;
    // The id is written only when known, so a new letter or a copy goes out without one.
    if (id)
        json.insert(QStringLiteral("id"), *id);
    // Client and category ids go through `jsonOrNull` because a letter may concern no client.
    json.insert(QStringLiteral("client_id"), jsonOrNull(clientId));
    json.insert(QStringLiteral("categorie_id"), jsonOrNull(categorieId));
    json.insert(QStringLiteral("numar_adresa"), numarAdresa);
    json.insert(QStringLiteral("subiect"), subiect);
    json.insert(QStringLiteral("data_adresa"), dataAdresa);
    json.insert(QStringLiteral("destinatar"), jsonOrNull(destinatar));
    json.insert(QStringLiteral("status"), status);
    json.insert(QStringLiteral("observatii"), jsonOrNull(observatii));
    json.insert(QStringLiteral("aplica_semnatura"), aplicaSemnatura);
    return json;
}

QString Adresa::statusLabel() const
{
    // The mapping from status to label lives in `StatusLabels`, shared with the other document
    // kinds.
    return StatusLabels::adresa(status);
}

QJsonObject Adresa::toDisplayJson() const
{
    // The three display texts are left out of `toJson` and added only here, so a record passed
    // between pages keeps them without their being saved.
    return withDisplayTexts(toJson().toObject(), {{QStringLiteral("client_denumire"), clientDenumire},
                                                  {QStringLiteral("categorie_tip"), categorieTip},
                                                  {QStringLiteral("categorie_obiect"), categorieObiect}});
}
