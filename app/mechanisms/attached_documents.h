#pragma once

#include "models/document_conex.h"
#include "shell/ports.h"

#include <QObject>
#include <QVariantList>
#include <functional>

// A contract's attached documents (PVs, additional acts, annexes…): listed, added from a small
// dialog as drafts dated today, and deleted once the user confirms.
class AttachedDocuments : public QObject {
    Q_OBJECT

public:
    AttachedDocuments(Ports ports, std::function<std::optional<int>()> contractId, QObject *parent);

    [[nodiscard]] const QList<DocumentConex> &list() const { return m_documents; }
    // As shown: `titlu`, `subtitlu`, `icon`, `finalizat`.
    [[nodiscard]] QVariantList shown() const;
    [[nodiscard]] bool loading() const { return m_loading; }

    QCoro::Task<> load();
    QCoro::Task<> add();
    void removeAt(int index);

    // A document type's icon name, by `tip_document`.
    [[nodiscard]] static QString icon(const QString &tip);

Q_SIGNALS:
    void listChanged();
    void loadingChanged();

private:
    QCoro::Task<> remove(DocumentConex document);
    void setLoading(bool loading);

    Ports m_ports;
    std::function<std::optional<int>()> m_contractId;
    QList<DocumentConex> m_documents;
    bool m_loading = true;
};
