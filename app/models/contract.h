#pragma once

#include "models/ordered_json.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// A contract with a client: its header data; its text lives in the document content.
struct Contract {
    std::optional<int> id;
    int clientId = 0;
    std::optional<int> categorieId;
    QString numarContract;
    QString titlu;
    std::optional<QString> dataInregistrare;
    QString dataInceput;
    std::optional<QString> dataSfarsit;
    QString tipPeriodicitate = QStringLiteral("anual");
    bool regenerareAutomata = false;
    std::optional<int> lunaRegenerare;
    std::optional<int> anRegenerare;
    std::optional<double> valoareTotala;
    QString moneda = QStringLiteral("RON");
    QString status = QStringLiteral("draft");
    std::optional<QString> observatii;
    bool aplicaSemnatura = false;
    // The contract this one is the server's monthly copy of, and the number it had then; older
    // servers send neither. Sent back as read, so that an update loses neither.
    std::optional<int> regeneratDinId;
    std::optional<QString> regeneratDinNumar;
    // Display fields joined in by the backend; never sent back.
    std::optional<QString> clientDenumire;
    std::optional<QString> categorieTip;
    std::optional<QString> categorieObiect;

    [[nodiscard]] static Contract fromJson(const QJsonObject &json);
    [[nodiscard]] OrderedJsonObject toJson() const;
    // What toJson sends, with the display fields the backend joined in: how pages hand the
    // record to one another.
    [[nodiscard]] QJsonObject toDisplayJson() const;
    // The label of the stored status (the contracts list derives its own).
    [[nodiscard]] QString statusLabel() const;
};
