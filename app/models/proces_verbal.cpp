/*
 * Moves a ProcesVerbal between the backend's JSON and the application. fromJson reads the stored
 * fields and the display fields the backend joins in. toJson writes only the stored fields, in a
 * fixed key order. toDisplayJson lays the display fields over the sorted form of toJson, and
 * statusLabel maps the status through StatusLabels::procesVerbal.
 */
#include "models/proces_verbal.h"

#include "models/json_fields.h"
#include "models/status_labels.h"

using namespace JsonFields;

ProcesVerbal ProcesVerbal::fromJson(const QJsonObject &json)
{
    ProcesVerbal p;
    p.id = lenientInt(json, QStringLiteral("id"));
    // clientId goes through strictInt while the optional ids go through lenientInt, so an id and a
    // client id can be accepted differently.
    p.clientId = strictInt(json, QStringLiteral("client_id"));
    p.categorieId = lenientInt(json, QStringLiteral("categorie_id"));
    p.contractId = lenientInt(json, QStringLiteral("contract_id"));
    p.numarPv = text(json, QStringLiteral("numar_pv"));
    p.titlu = text(json, QStringLiteral("titlu"));
    p.dataPv = text(json, QStringLiteral("data_pv"));
    p.perioadaReferintaLuna = lenientInt(json, QStringLiteral("perioada_referinta_luna"));
    p.perioadaReferintaAn = lenientInt(json, QStringLiteral("perioada_referinta_an"));
    p.valoareTotala = decimalAmount(json, QStringLiteral("valoare_totala"));
    // The fallbacks passed for moneda and status match the struct's defaults, "RON" and "draft".
    p.moneda = text(json, QStringLiteral("moneda"), QStringLiteral("RON"));
    p.status = text(json, QStringLiteral("status"), QStringLiteral("draft"));
    p.observatii = optionalText(json, QStringLiteral("observatii"));
    p.aplicaSemnatura = flag(json, QStringLiteral("aplica_semnatura"));
    p.clientDenumire = optionalText(json, QStringLiteral("client_denumire"));
    p.categorieTip = optionalText(json, QStringLiteral("categorie_tip"));
    p.categorieObiect = optionalText(json, QStringLiteral("categorie_obiect"));
    p.contractNumar = optionalText(json, QStringLiteral("contract_numar"));
    p.contractTitlu = optionalText(json, QStringLiteral("contract_titlu"));
    return p;
}

OrderedJsonObject ProcesVerbal::toJson() const
{
    OrderedJsonObject json;
    // A record without id sends no id key at all, while the other absent optionals below are sent
    // as null.
    if (id)
        json.insert(QStringLiteral("id"), *id);
    json.insert(QStringLiteral("client_id"), clientId);
    json.insert(QStringLiteral("categorie_id"), jsonOrNull(categorieId));
    json.insert(QStringLiteral("contract_id"), jsonOrNull(contractId));
    json.insert(QStringLiteral("numar_pv"), numarPv);
    json.insert(QStringLiteral("titlu"), titlu);
    json.insert(QStringLiteral("data_pv"), dataPv);
    json.insert(QStringLiteral("perioada_referinta_luna"), jsonOrNull(perioadaReferintaLuna));
    json.insert(QStringLiteral("perioada_referinta_an"), jsonOrNull(perioadaReferintaAn));
    json.insert(QStringLiteral("valoare_totala"), jsonOrNull(valoareTotala));
    json.insert(QStringLiteral("moneda"), moneda);
    json.insert(QStringLiteral("status"), status);
    json.insert(QStringLiteral("observatii"), jsonOrNull(observatii));
    json.insert(QStringLiteral("aplica_semnatura"), aplicaSemnatura);
    return json;
}

QString ProcesVerbal::statusLabel() const
{
    // A status outside the PV vocabulary comes back as written.
    return StatusLabels::procesVerbal(status);
}

QJsonObject ProcesVerbal::toDisplayJson() const
{
    // withDisplayTexts adds only the present display texts, so a field the backend did not join in
    // has no key rather than a null. For example, a PV whose contractNumar is absent has no
    // contract_numar key.
    return withDisplayTexts(toJson().toObject(), {{QStringLiteral("client_denumire"), clientDenumire},
                                                  {QStringLiteral("categorie_tip"), categorieTip},
                                                  {QStringLiteral("categorie_obiect"), categorieObiect},
                                                  {QStringLiteral("contract_numar"), contractNumar},
                                                  {QStringLiteral("contract_titlu"), contractTitlu}});
}
