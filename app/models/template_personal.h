/*
 * Declares the TemplatePersonal record, filled from backend JSON by fromJson, with helpers for its
 * file extension and size. Unlike TemplateGlobal, its file name and MIME type may be absent.
 */
#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// A template of the subscriber's own library.
struct TemplatePersonal {
    int id = 0;
    int abonatId = 0;
    std::optional<int> templateGlobalId;
    std::optional<QString> templateGlobalDenumire;
    QString tip = QStringLiteral("alt_document");
    QString denumire;
    std::optional<QString> descriere;
    std::optional<QString> fisierNume;
    std::optional<QString> fisierMime;
    int fisierDimensiune = 0;
    bool activ = false;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    [[nodiscard]] static TemplatePersonal fromJson(const QJsonObject &json);
    [[nodiscard]] QString extensie() const;
    [[nodiscard]] QString dimensiuneFormatata() const;
};
