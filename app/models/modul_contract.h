#pragma once

#include "models/ordered_json.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// A reusable text module; the contract, PV and letter catalogues all hold these.
struct ModulContract {
    std::optional<int> id;
    QString titlu;
    QString continut;
    int ordine = 0;
    std::optional<int> categorieId;

    [[nodiscard]] static ModulContract fromJson(const QJsonObject &json);
    [[nodiscard]] OrderedJsonObject toJson() const;
};
