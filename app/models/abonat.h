#pragma once

#include "models/ordered_json.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// The subscriber: the firm that uses the application and owns every record it sees.
struct Abonat {
    int id = 0;
    QString email;
    QString cif;
    QString denumire;
    std::optional<QString> adresa;
    std::optional<QString> cnpContact;
    std::optional<QString> numeContact;
    std::optional<QString> telefonContact;
    std::optional<QString> emailContact;
    bool isSuperadmin = false;

    [[nodiscard]] static Abonat fromJson(const QJsonObject &json);
    // Neither the id nor the administrator flag is ever sent back.
    [[nodiscard]] OrderedJsonObject toJson() const;
};
