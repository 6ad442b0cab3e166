/*
 * Declares the DocumentMeu record: the file data and status of one stored document. Its defaults
 * for type, MIME type and status are the same values fromJson falls back to when the row leaves
 * those fields out.
 */
#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// A document in the subscriber's personal store. Written field by field by the services,
// never serialised back whole.
struct DocumentMeu {
    // Zero only on a default-built value, since fromJson requires an id.
    int id = 0;
    int abonatId = 0;
    std::optional<int> templateGlobalId;
    std::optional<QString> templateDenumire;
    QString tip = QStringLiteral("alt_document");
    QString titlu;
    std::optional<QString> numarDocument;
    std::optional<QString> dataDocument;
    QString fisierNume;
    QString fisierMime = QStringLiteral("application/octet-stream");
    // Size as read by intOrZero, so an absent size stays 0.
    int fisierDimensiune = 0;
    std::optional<QString> observatii;
    QString status = QStringLiteral("draft");
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    [[nodiscard]] static DocumentMeu fromJson(const QJsonObject &json);
    [[nodiscard]] QString extensie() const;
    [[nodiscard]] QString dimensiuneFormatata() const;
    [[nodiscard]] QString tipLabel() const;
    [[nodiscard]] QString statusLabel() const;
};
