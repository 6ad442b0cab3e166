/*
 * Declares one client record: an always-present name with every other column optional, read from a
 * backend JSON object by fromJson and written back by toJson as an ordered object.
 */
#pragma once

#include "models/ordered_json.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// A client of the subscriber: a firm or a person that contracts its services.
struct Client {
    std::optional<int> id;
    std::optional<QString> cif;
    std::optional<QString> codClient;
    std::optional<QString> regCom;
    // The only field that is not optional, though it may still be an empty string.
    QString denumire;
    std::optional<QString> adresa;
    std::optional<QString> localitate;
    std::optional<QString> judet;
    std::optional<QString> tara;
    std::optional<QString> cnpContact;
    std::optional<QString> numeContact;
    std::optional<QString> telefon;
    std::optional<QString> email;
    std::optional<QString> banca;
    std::optional<QString> iban;
    std::optional<QString> note;

    [[nodiscard]] static Client fromJson(const QJsonObject &json);
    [[nodiscard]] OrderedJsonObject toJson() const;
};
