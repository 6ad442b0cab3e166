/*
 * Declares the subscriber's own template calls, each a static call that returns a task for the
 * caller to await.
 */
#pragma once

#include "models/template_personal.h"
#include "services/endpoint.h"

// The subscriber's own template library, script templateuri.php.
class TemplateUriService {
public:
    [[nodiscard]] static QCoro::Task<QList<TemplatePersonal>> list();
    [[nodiscard]] static QCoro::Task<Envelope> uploadTemplate(QString denumire, std::optional<QString> descriere,
                                                              QByteArray bytes, QString fisierNume, QString tip);
    [[nodiscard]] static QCoro::Task<Envelope> update(int id, QString denumire, std::optional<QString> descriere,
                                                      QString tip);
    [[nodiscard]] static QCoro::Task<Envelope> deleteTemplate(int id);
    // The way to replace a stored template's file after upload, since update sends no file.
    [[nodiscard]] static QCoro::Task<Envelope> uploadBlob(int id, QString fisierNume, QByteArray bytes);
    [[nodiscard]] static QCoro::Task<std::optional<QByteArray>> download(int id);
};
