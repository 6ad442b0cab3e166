/*
 * Declares the Serviciu record and its two JSON conversions. toJson writes each optional field as
 * null when it is absent.
 */
#pragma once

#include "models/ordered_json.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// A billable service that the subscriber sells.
struct Serviciu {
    std::optional<int> id;
    QString denumire;
    std::optional<QString> descriere;
    std::optional<QString> unitateMasura;
    std::optional<double> pretUnitar;
    QString moneda = QStringLiteral("RON");

    [[nodiscard]] static Serviciu fromJson(const QJsonObject &json);
    [[nodiscard]] OrderedJsonObject toJson() const;
};
