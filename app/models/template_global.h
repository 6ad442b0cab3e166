#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// A template of the library shared by every subscriber.
struct TemplateGlobal {
    int id = 0;
    QString categorie = QStringLiteral("alt_document");
    QString denumire;
    std::optional<QString> descriere;
    std::optional<QString> sursaOficiala;
    QString fisierNume;
    QString fisierMime = QStringLiteral("application/octet-stream");
    int fisierDimensiune = 0;
    std::optional<QString> tags;
    int downloads = 0;
    // True when the current subscriber already has a personal copy.
    bool dejaClonat = false;
    std::optional<QString> createdAt;

    [[nodiscard]] static TemplateGlobal fromJson(const QJsonObject &json);
    [[nodiscard]] QString extensie() const;
    [[nodiscard]] QString dimensiuneFormatata() const;
    [[nodiscard]] QString categorieLabel() const;
};
