#pragma once

#include "models/ordered_json.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// An official letter; unlike contracts and PVs it need not concern a client.
struct Adresa {
    std::optional<int> id;
    std::optional<int> clientId;
    std::optional<int> categorieId;
    QString numarAdresa;
    QString subiect;
    QString dataAdresa;
    std::optional<QString> destinatar;
    QString status = QStringLiteral("draft");
    std::optional<QString> observatii;
    bool aplicaSemnatura = false;
    // Display fields joined in by the backend; never sent back.
    std::optional<QString> clientDenumire;
    std::optional<QString> categorieTip;
    std::optional<QString> categorieObiect;

    [[nodiscard]] static Adresa fromJson(const QJsonObject &json);
    [[nodiscard]] OrderedJsonObject toJson() const;
    // What toJson sends, with the display fields the backend joined in: how pages hand the
    // record to one another.
    [[nodiscard]] QJsonObject toDisplayJson() const;
    [[nodiscard]] QString statusLabel() const;
};
