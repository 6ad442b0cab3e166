#pragma once

#include "models/ordered_json.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// A document attached to a contract: an addendum, an annex, a declaration, a PV, ...
struct DocumentConex {
    std::optional<int> id;
    int contractId = 0;
    QString tipDocument;
    QString titlu;
    std::optional<QString> numarDocument;
    std::optional<QString> dataDocument;
    std::optional<QString> continut;
    std::optional<QString> fisierUrl;
    std::optional<QString> fisierNume;
    QString status = QStringLiteral("draft");

    [[nodiscard]] static DocumentConex fromJson(const QJsonObject &json);
    [[nodiscard]] OrderedJsonObject toJson() const;
    [[nodiscard]] QString tipLabel() const;
    [[nodiscard]] QString statusLabel() const;
};
