/*
 * Turns client records to and from backend JSON. Only the name is read as required text; every
 * other field is optional. `toJson` writes the same keys `fromJson` reads, and adds the id only
 * when it is known.
 */
#include "models/client.h"

#include "models/json_fields.h"

using namespace JsonFields;

Client Client::fromJson(const QJsonObject &json)
{
    Client c;
    c.id = lenientInt(json, QStringLiteral("id"));
    c.cif = optionalText(json, QStringLiteral("cif"));
    c.codClient = optionalText(json, QStringLiteral("cod_client"));
    c.regCom = optionalText(json, QStringLiteral("reg_com"));
    // The name is the one field read with `text` rather than `optionalText`, so a client always
    // has one, possibly empty.
    c.denumire = text(json, QStringLiteral("denumire"));
    c.adresa = optionalText(json, QStringLiteral("adresa"));
    c.localitate = optionalText(json, QStringLiteral("localitate"));
    c.judet = optionalText(json, QStringLiteral("judet"));
    c.tara = optionalText(json, QStringLiteral("tara"));
    c.cnpContact = optionalText(json, QStringLiteral("cnp_contact"));
    c.numeContact = optionalText(json, QStringLiteral("nume_contact"));
    c.telefon = optionalText(json, QStringLiteral("telefon"));
    c.email = optionalText(json, QStringLiteral("email"));
    c.banca = optionalText(json, QStringLiteral("banca"));
    c.iban = optionalText(json, QStringLiteral("iban"));
    c.note = optionalText(json, QStringLiteral("note"));
    return c;
}

OrderedJsonObject Client::toJson() const
{
    OrderedJsonObject json;
    // Leaving out an unknown id is how a client not yet stored is sent.
    if (id)
        json.insert(QStringLiteral("id"), *id);
    // Each optional field is written through `jsonOrNull` rather than skipped, so every key except
    // the id is always present in what is sent.
    json.insert(QStringLiteral("cif"), jsonOrNull(cif));
    json.insert(QStringLiteral("cod_client"), jsonOrNull(codClient));
    json.insert(QStringLiteral("reg_com"), jsonOrNull(regCom));
    json.insert(QStringLiteral("denumire"), denumire);
    json.insert(QStringLiteral("adresa"), jsonOrNull(adresa));
    json.insert(QStringLiteral("localitate"), jsonOrNull(localitate));
    json.insert(QStringLiteral("judet"), jsonOrNull(judet));
    json.insert(QStringLiteral("tara"), jsonOrNull(tara));
    json.insert(QStringLiteral("cnp_contact"), jsonOrNull(cnpContact));
    json.insert(QStringLiteral("nume_contact"), jsonOrNull(numeContact));
    json.insert(QStringLiteral("telefon"), jsonOrNull(telefon));
    json.insert(QStringLiteral("email"), jsonOrNull(email));
    json.insert(QStringLiteral("banca"), jsonOrNull(banca));
    json.insert(QStringLiteral("iban"), jsonOrNull(iban));
    json.insert(QStringLiteral("note"), jsonOrNull(note));
    return json;
}
