#pragma once

#include "models/template_global.h"
#include "services/endpoint.h"

// The shared template library, script templates_global.php. Only a super administrator may
// upload, change or delete; every subscriber may list, clone and download.
class TemplatesService {
public:
    [[nodiscard]] static QCoro::Task<QList<TemplateGlobal>> list(QString categorie = {}, QString q = {});
    [[nodiscard]] static QCoro::Task<Envelope> upload(QString categorie, QString denumire,
                                                      std::optional<QString> descriere, QByteArray bytes,
                                                      QString fisierNume, std::optional<QString> sursaOficiala,
                                                      std::optional<QString> tags);
    // The file is replaced only when both bytes and a name are given.
    [[nodiscard]] static QCoro::Task<Envelope> update(int id, QString categorie, QString denumire,
                                                      std::optional<QString> descriere, std::optional<QByteArray> bytes,
                                                      std::optional<QString> fisierNume,
                                                      std::optional<QString> sursaOficiala,
                                                      std::optional<QString> tags);
    [[nodiscard]] static QCoro::Task<Envelope> deleteTemplate(int id);
    [[nodiscard]] static QCoro::Task<Envelope> clone(int id);
    [[nodiscard]] static QCoro::Task<std::optional<QByteArray>> download(int id);
};
