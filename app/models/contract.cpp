/*
 * Converts a contract between backend JSON rows and the Contract struct, reading each field
 * through the JsonFields rules so a wrongly typed or missing required field throws RecordError.
 * toJson writes the fields in a fixed order, with null for unset optionals. It omits id and the
 * regeneration source when they are unset and never writes the three joined display fields.
 * toDisplayJson starts from that object and adds the display fields back.
 */
#include "models/contract.h"

#include "models/json_fields.h"
#include "models/status_labels.h"

using namespace JsonFields;

Contract Contract::fromJson(const QJsonObject &json)
{
    Contract c;
    // A missing or fractional id reads as none, whereas client_id goes through strictInt, so a row
    // without a whole client_id throws and rejects the list.
    c.id = lenientInt(json, QStringLiteral("id"));
    c.clientId = strictInt(json, QStringLiteral("client_id"));
    c.categorieId = lenientInt(json, QStringLiteral("categorie_id"));
    c.numarContract = text(json, QStringLiteral("numar_contract"));
    c.titlu = text(json, QStringLiteral("titlu"));
    c.dataInregistrare = optionalText(json, QStringLiteral("data_inregistrare"));
    c.dataInceput = text(json, QStringLiteral("data_inceput"));
    c.dataSfarsit = optionalText(json, QStringLiteral("data_sfarsit"));
    // The fallback applies only to a missing or null value; a number or boolean here throws
    // RecordError. Each fallback matches the struct's default.
    c.tipPeriodicitate = text(json, QStringLiteral("tip_periodicitate"), QStringLiteral("anual"));
    // Only true or the number 1 count: the string "1", 2 or 0 all read false.
    c.regenerareAutomata = flag(json, QStringLiteral("regenerare_automata"));
    c.lunaRegenerare = lenientInt(json, QStringLiteral("luna_regenerare"));
    c.anRegenerare = lenientInt(json, QStringLiteral("an_regenerare"));
    // A string amount such as "1500.50" is parsed with a decimal point; "1500,50" gives none
    // instead of throwing.
    c.valoareTotala = decimalAmount(json, QStringLiteral("valoare_totala"));
    c.moneda = text(json, QStringLiteral("moneda"), QStringLiteral("RON"));
    c.status = text(json, QStringLiteral("status"), QStringLiteral("draft"));
    c.observatii = optionalText(json, QStringLiteral("observatii"));
    c.aplicaSemnatura = flag(json, QStringLiteral("aplica_semnatura"));
    c.regeneratDinId = lenientInt(json, QStringLiteral("regenerat_din_id"));
    // Fields of ours beside the record's own: a value of another type is read as none rather
    // than refusing the whole list.
    const QJsonValue numarSursa = json.value(QStringLiteral("regenerat_din_numar"));
    if (numarSursa.isString())
        c.regeneratDinNumar = numarSursa.toString();
    // Unlike regenerat_din_numar, the joined fields go through optionalText, so a non-string value
    // here still rejects the row.
    c.clientDenumire = optionalText(json, QStringLiteral("client_denumire"));
    c.categorieTip = optionalText(json, QStringLiteral("categorie_tip"));
    c.categorieObiect = optionalText(json, QStringLiteral("categorie_obiect"));
    return c;
}

OrderedJsonObject Contract::toJson() const
{
    OrderedJsonObject json;
    // An unsaved contract sends no id key at all, rather than id: null.
    if (id)
        json.insert(QStringLiteral("id"), *id);
    json.insert(QStringLiteral("client_id"), clientId);
    // Unlike id, unset optionals are still inserted through jsonOrNull, so these keys are present
    // in every object toJson writes.
    json.insert(QStringLiteral("categorie_id"), jsonOrNull(categorieId));
    json.insert(QStringLiteral("numar_contract"), numarContract);
    json.insert(QStringLiteral("titlu"), titlu);
    json.insert(QStringLiteral("data_inregistrare"), jsonOrNull(dataInregistrare));
    json.insert(QStringLiteral("data_inceput"), dataInceput);
    json.insert(QStringLiteral("data_sfarsit"), jsonOrNull(dataSfarsit));
    json.insert(QStringLiteral("tip_periodicitate"), tipPeriodicitate);
    json.insert(QStringLiteral("regenerare_automata"), regenerareAutomata);
    json.insert(QStringLiteral("luna_regenerare"), jsonOrNull(lunaRegenerare));
    json.insert(QStringLiteral("an_regenerare"), jsonOrNull(anRegenerare));
    json.insert(QStringLiteral("valoare_totala"), jsonOrNull(valoareTotala));
    json.insert(QStringLiteral("moneda"), moneda);
    json.insert(QStringLiteral("status"), status);
    json.insert(QStringLiteral("observatii"), jsonOrNull(observatii));
    json.insert(QStringLiteral("aplica_semnatura"), aplicaSemnatura);
    // Both keys are written only when they were read, so a contract from a server that sends
    // neither goes back without them.
    if (regeneratDinId)
        json.insert(QStringLiteral("regenerat_din_id"), *regeneratDinId);
    if (regeneratDinNumar)
        json.insert(QStringLiteral("regenerat_din_numar"), *regeneratDinNumar);
    return json;
}

QString Contract::statusLabel() const
{
    return StatusLabels::contract(status);
}

QJsonObject Contract::toDisplayJson() const
{
    // The display fields are added on top of toJson's object, so toJson itself never carries them.
    return withDisplayTexts(toJson().toObject(), {{QStringLiteral("client_denumire"), clientDenumire},
                                                  {QStringLiteral("categorie_tip"), categorieTip},
                                                  {QStringLiteral("categorie_obiect"), categorieObiect}});
}
