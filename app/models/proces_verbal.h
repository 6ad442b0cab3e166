#pragma once

#include "models/ordered_json.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// A PV (hand-over report): services delivered to a client for a reference month.
struct ProcesVerbal {
    std::optional<int> id;
    int clientId = 0;
    std::optional<int> categorieId;
    std::optional<int> contractId;
    QString numarPv;
    QString titlu;
    QString dataPv;
    std::optional<int> perioadaReferintaLuna;
    std::optional<int> perioadaReferintaAn;
    std::optional<double> valoareTotala;
    QString moneda = QStringLiteral("RON");
    QString status = QStringLiteral("draft");
    std::optional<QString> observatii;
    bool aplicaSemnatura = false;
    // Display fields joined in by the backend; never sent back.
    std::optional<QString> clientDenumire;
    std::optional<QString> categorieTip;
    std::optional<QString> categorieObiect;
    std::optional<QString> contractNumar;
    std::optional<QString> contractTitlu;

    [[nodiscard]] static ProcesVerbal fromJson(const QJsonObject &json);
    [[nodiscard]] OrderedJsonObject toJson() const;
    // What toJson sends, with the display fields the backend joined in: how pages hand the
    // record to one another.
    [[nodiscard]] QJsonObject toDisplayJson() const;
    [[nodiscard]] QString statusLabel() const;
};
