/*
 * Declares the personal document store's operations and the change set that update sends. The
 * caller fills DocumentMeuUpdate and passes it by value; update then builds a POST body in which
 * only the set optionals appear. Every operation is a static coroutine task. list yields parsed
 * DocumentMeu records and download yields raw bytes or nothing. The rest yield the backend's
 * Envelope for the caller to check.
 */
#pragma once

#include "models/document_meu.h"
#include "services/endpoint.h"

// The changes of one personal document; only what is given is sent.
struct DocumentMeuUpdate {
    // Always sent as the first key of the body; the default 0 is sent as is.
    int id = 0;
    // Not optional: sent on every update, an empty string included.
    QString status;
    std::optional<QString> tip;
    std::optional<QString> titlu;
    std::optional<QString> numarDocument;
    std::optional<QString> dataDocument;
    std::optional<QString> observatii;
    // The file is replaced only when both a name and bytes are given.
    std::optional<QString> fisierNume;
    std::optional<QByteArray> fisierBytes;
};

// The subscriber's personal document store, script documente_mele.php.
class DocumenteService {
public:
    // Empty filters are left out of the query.
    [[nodiscard]] static QCoro::Task<QList<DocumentMeu>> list(QString tip = {}, QString q = {}, QString dataStart = {},
                                                              QString dataEnd = {});
    // The file is required here, and every optional is sent with its key, absent ones included.
    [[nodiscard]] static QCoro::Task<Envelope> upload(QString tip, QString titlu, QString fisierNume, QByteArray bytes,
                                                      std::optional<QString> numarDocument,
                                                      std::optional<QString> dataDocument,
                                                      std::optional<QString> observatii, std::optional<QString> status);
    [[nodiscard]] static QCoro::Task<Envelope> update(DocumentMeuUpdate changes);
    [[nodiscard]] static QCoro::Task<Envelope> deleteDocument(int id);
    // Sends the source id together with the new title and tip.
    [[nodiscard]] static QCoro::Task<Envelope> duplicate(int id, QString titlu, QString tip,
                                                         std::optional<QString> numarDocument,
                                                         std::optional<QString> dataDocument,
                                                         std::optional<QString> observatii);
    [[nodiscard]] static QCoro::Task<Envelope> createFromTemplate(int templateGlobalId, QString titlu,
                                                                  std::optional<QString> numarDocument,
                                                                  std::optional<QString> dataDocument,
                                                                  std::optional<QString> observatii);
    // Same body as createFromTemplate, with the id under template_personal_id.
    [[nodiscard]] static QCoro::Task<Envelope> createFromTemplatePersonal(int templatePersonalId, QString titlu,
                                                                          std::optional<QString> numarDocument,
                                                                          std::optional<QString> dataDocument,
                                                                          std::optional<QString> observatii);
    // The body carries only id, the file name and the Base64 content.
    [[nodiscard]] static QCoro::Task<Envelope> uploadBlob(int id, QString fisierNume, QByteArray bytes);
    [[nodiscard]] static QCoro::Task<std::optional<QByteArray>> download(int id);
};
