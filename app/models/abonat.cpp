/*
 * Turns subscriber records to and from backend JSON. `fromJson` reads every field, while `toJson`
 * writes back only the firm's and contact's details.
 */
#include "models/abonat.h"

#include "models/json_fields.h"

using namespace JsonFields;

Abonat Abonat::fromJson(const QJsonObject &json)
{
    Abonat a;
    // Only the subscriber's id is read with `strictInt`; the other models here read their ids with
    // `lenientInt`.
    a.id = strictInt(json, QStringLiteral("id"));
    a.email = text(json, QStringLiteral("email"));
    a.cif = text(json, QStringLiteral("cif"));
    a.denumire = text(json, QStringLiteral("denumire"));
    a.adresa = optionalText(json, QStringLiteral("adresa"));
    a.cnpContact = optionalText(json, QStringLiteral("cnp_contact"));
    a.numeContact = optionalText(json, QStringLiteral("nume_contact"));
    a.telefonContact = optionalText(json, QStringLiteral("telefon_contact"));
    a.emailContact = optionalText(json, QStringLiteral("email_contact"));
    // The administrator flag is read only; `toJson` never writes it, so it cannot be changed from
    // here.
    a.isSuperadmin = flag(json, QStringLiteral("is_superadmin"));
    return a;
}

OrderedJsonObject Abonat::toJson() const
{
    // Optional contact fields go through `jsonOrNull`, while email, CIF and name are written as
    // plain text.
    return {
        {QStringLiteral("email"), email},
        {QStringLiteral("cif"), cif},
        {QStringLiteral("denumire"), denumire},
        {QStringLiteral("adresa"), jsonOrNull(adresa)},
        {QStringLiteral("cnp_contact"), jsonOrNull(cnpContact)},
        {QStringLiteral("nume_contact"), jsonOrNull(numeContact)},
        {QStringLiteral("telefon_contact"), jsonOrNull(telefonContact)},
        {QStringLiteral("email_contact"), jsonOrNull(emailContact)},
    };
}
