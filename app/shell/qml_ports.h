#pragma once

#include "shell/ports.h"

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>
#include <coroutine>

// The ports as the QML shell serves them: each request becomes a signal that the shell's
// snack-bar host, page stack or dialog host handles, and each answer comes back through
// `answer` with the request's number.
class QmlPorts : public QObject, public Messenger, public Navigator, public Dialogs {
    Q_OBJECT
    QML_NAMED_ELEMENT(Shell)
    QML_SINGLETON

public:
    static QmlPorts *instance();
    static QmlPorts *create(QQmlEngine *, QJSEngine *);

    void show(const QString &text, MessageKind kind, int durationMs) override;
    Q_INVOKABLE void replaceRoot(const QString &page) override;
    QCoro::Task<QVariant> push(QString page, QVariantMap arguments) override;
    Q_INVOKABLE void pop(int pagina, const QVariant &result) override;

    QCoro::Task<bool> confirm(QString title, QString text, QString noText, QString yesText, bool destructive) override;
    QCoro::Task<std::optional<QDate>> chooseDate(QDate initial, QDate first, QDate last) override;
    QCoro::Task<std::optional<std::pair<QDate, QDate>>> chooseDateRange(std::optional<std::pair<QDate, QDate>> initial,
                                                                        QDate first, QDate last) override;
    QCoro::Task<QList<QUrl>> chooseFileToOpen(QString title, QStringList nameFilters) override;
    QCoro::Task<std::optional<QUrl>> chooseFileToSave(QString title, QString suggestedName) override;
    QCoro::Task<std::optional<QUrl>> chooseFolder(QString title) override;
    QCoro::Task<std::optional<QVariantMap>> editDraft(DialogDraft draft) override;
    QCoro::Task<std::optional<int>> chooseEntry(ListChoice choice) override;
    QCoro::Task<std::optional<int>> chooseAction(ActionChoice choice) override;
    QCoro::Task<> showEditSession(EditSession *session) override;

    // Called by the shell when a dialog closes; an undefined value means dismissed.
    Q_INVOKABLE void answer(int request, const QVariant &value);
    // A draft dialog's errors for the values it would close with (see DialogDraft::check).
    Q_INVOKABLE QVariantMap checkDraft(int request, const QVariantMap &values) const;
    // The size of a picked file as its dialog shows it: "12.5 KB".
    Q_INVOKABLE QString fileSizeText(const QUrl &file) const;
    // Lets QML show a message too (kind: 0 green, 1 red, 2 orange, 3 default).
    Q_INVOKABLE void message(const QString &text, int kind, int durationMs = 4000);

Q_SIGNALS:
    void messageRequested(const QString &text, int kind, int durationMs);
    void replaceRootRequested(const QString &page);
    // `view` is the page's QML file; `arguments` include "pagina", the page's number.
    void pushRequested(const QString &page, const QUrl &view, const QVariantMap &arguments);
    void popRequested(int pagina);
    // kind: "confirm", "date", "dateRange", "openFile", "saveFile", "draft", "choice", "actions",
    // "editSession".
    void dialogRequested(int request, const QString &kind, const QVariantMap &parameters);

private:
    explicit QmlPorts(QObject *parent = nullptr);
    QCoro::Task<QVariant> ask(QString kind, QVariantMap parameters);
    QCoro::Task<QVariant> awaitAnswer(int request);

    int m_nextRequest = 1;
    QList<int> m_pushed; // requests of the pushed pages awaiting their results, top last
    struct AnswerAwaiter;
    QHash<int, QVariant> m_answers;                                            // answers not yet taken by their askers
    QHash<int, std::coroutine_handle<>> m_askers;                              // askers waiting for their answers
    QHash<int, std::function<QVariantMap(const QVariantMap &)>> m_draftChecks; // open drafts' checks
};
