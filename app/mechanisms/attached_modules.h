#pragma once

#include "mechanisms/document_kind.h"
#include "shell/ports.h"

#include <QJsonArray>
#include <QObject>
#include <functional>

// The modules attached to one document, as the backend holds them: loaded, attached to,
// detached from and reordered. Every change sends the whole list and replaces what the server
// holds, so changes run one after another, each on the list as the one before left it, and only
// once the list shown is the one the server answered last. Every order sent numbers the modules
// 0..n-1 as they are shown.
class AttachedModules : public QObject {
    Q_OBJECT

public:
    // `documentId` answers the document's id at the moment a call is made.
    AttachedModules(Ports ports, const DocumentKind &kind, std::function<std::optional<int>()> documentId,
                    QObject *parent);

    // The attached entries in their shown order.
    [[nodiscard]] const QJsonArray &entries() const { return m_entries; }
    [[nodiscard]] bool loading() const { return m_loading; }
    // The list shown is the one the server answered last.
    [[nodiscard]] bool loaded() const { return m_loaded; }
    // Why the last load failed; empty once one succeeds.
    [[nodiscard]] QString error() const { return m_error; }
    // A change is on its way; further changes wait for it.
    [[nodiscard]] bool busy() const { return m_running || !m_queue.isEmpty(); }

    QCoro::Task<> load();
    // The add dialog with the catalogue modules not yet attached, once the changes before it ran.
    void offerCatalogue();
    void detachAt(int position);
    // Detaches the module shown at a position once the user confirms.
    void detachConfirmed(int position);
    // Moves the module at `from` so that it is shown at `to`.
    void move(int from, int to);

    // A module text as the add dialog shows it: its first 60 characters and "...".
    [[nodiscard]] static QString excerpt(const QString &continut);

Q_SIGNALS:
    void entriesChanged();
    void loadingChanged();
    void loadedChanged();
    void busyChanged();

private:
    using Change = std::function<QCoro::Task<>()>;

    void schedule(Change change);
    QCoro::Task<> runQueue();
    QCoro::Task<> chooseFromCatalogue();
    QCoro::Task<> attach(int modulId);
    QCoro::Task<> detach(int modulId);
    QCoro::Task<> confirmDetach(int modulId, QString titlu);
    QCoro::Task<> moveModule(int modulId, int position);
    // Sends the entries in their shown order; a refusal is shown and reloads.
    QCoro::Task<> sendOrder(QJsonArray entries, bool reload);
    void setEntries(QJsonArray entries);
    void setLoading(bool loading);
    // The outcome of a load: nothing when it succeeded, else why it failed.
    void setError(std::optional<QString> error);

    Ports m_ports;
    const DocumentKind &m_kind;
    std::function<std::optional<int>()> m_documentId;
    QJsonArray m_entries;
    QList<ModulContract> m_catalogue;
    bool m_loading = true;
    bool m_loaded = false;
    QString m_error;
    // Raised by every change: a load started before it is out of date.
    int m_generation = 0;
    QList<Change> m_queue;
    bool m_running = false;
};
