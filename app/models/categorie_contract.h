#pragma once

#include "models/ordered_json.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// A contract category: a kind of contract and its subject.
struct CategorieContract {
    std::optional<int> id;
    QString tip;
    std::optional<QString> obiect;
    std::optional<QString> descriere;

    [[nodiscard]] static CategorieContract fromJson(const QJsonObject &json);
    [[nodiscard]] OrderedJsonObject toJson() const;
    // How a category shows in a drop-down: "tip — obiect", or the type alone without a subject.
    [[nodiscard]] QString toString() const;
};
