#pragma once

#include "mechanisms/edit_cycle.h"
#include "shell/ports.h"

#include <QList>
#include <QQueue>
#include <QUrl>
#include <array>

// Ports for state tests: messages and navigation are recorded, dialogs answer from queues
// (an empty queue answers as a dismissal), and the clock shows a fixed moment when one is set.
class ScriptedPorts final : public Messenger, public Navigator, public Dialogs, public Clock {
public:
    struct Message {
        QString text;
        MessageKind kind;
        int durationMs;
    };

    void show(const QString &text, MessageKind kind, int durationMs) override
    {
        messages.append({text, kind, durationMs});
    }

    void replaceRoot(const QString &page) override { roots.append(page); }
    QCoro::Task<QVariant> push(QString page, QVariantMap arguments) override
    {
        pushes.append({page, arguments});
        co_return pushResults.isEmpty() ? QVariant() : pushResults.dequeue();
    }
    void pop(int pagina, const QVariant &result) override { pops.append({pagina, result}); }

    QCoro::Task<bool> confirm(QString title, QString text, QString noText, QString yesText, bool destructive) override
    {
        confirms.append({title, text, noText, yesText, destructive ? QStringLiteral("destructive") : QString()});
        co_return confirmAnswers.isEmpty() ? false : confirmAnswers.dequeue();
    }
    QCoro::Task<std::optional<QDate>> chooseDate(QDate initial, QDate first, QDate last) override
    {
        dateRequests.append({initial, first, last});
        co_return dateAnswers.isEmpty() ? std::nullopt : dateAnswers.dequeue();
    }
    QCoro::Task<std::optional<std::pair<QDate, QDate>>> chooseDateRange(std::optional<std::pair<QDate, QDate>>, QDate,
                                                                        QDate) override
    {
        co_return rangeAnswers.isEmpty() ? std::nullopt : rangeAnswers.dequeue();
    }
    QCoro::Task<QList<QUrl>> chooseFileToOpen(QString title, QStringList nameFilters) override
    {
        openTitles.append(title);
        openFilters.append(nameFilters);
        co_return openAnswers.isEmpty() ? QList<QUrl>() : openAnswers.dequeue();
    }
    QCoro::Task<std::optional<QUrl>> chooseFileToSave(QString title, QString) override
    {
        saveTitles.append(title);
        co_return saveAnswers.isEmpty() ? std::nullopt : saveAnswers.dequeue();
    }
    QCoro::Task<std::optional<QUrl>> chooseFolder(QString title) override
    {
        folderTitles.append(title);
        co_return folderAnswers.isEmpty() ? std::nullopt : folderAnswers.dequeue();
    }

    // A draft dialog answers with the next changes to its initial values (nothing: cancelled);
    // values that its check refuses keep it open for the next answer, as a user would correct
    // them. Each check's errors are recorded.
    QCoro::Task<std::optional<QVariantMap>> editDraft(DialogDraft draft) override
    {
        drafts.append(draft);
        while (!draftAnswers.isEmpty()) {
            const std::optional<QVariantMap> changes = draftAnswers.dequeue();
            if (!changes)
                co_return std::nullopt;
            QVariantMap values = draft.initialValues();
            for (auto it = changes->begin(); it != changes->end(); ++it)
                values.insert(it.key(), it.value());
            const QVariantMap errors = draft.check ? draft.check(values) : QVariantMap();
            draftErrors.append(errors);
            if (errors.isEmpty())
                co_return values;
        }
        co_return std::nullopt;
    }

    // A list dialog answers with the next position queued (nothing: cancelled).
    QCoro::Task<std::optional<int>> chooseEntry(ListChoice choice) override
    {
        choices.append(choice);
        co_return choiceAnswers.isEmpty() ? std::nullopt : choiceAnswers.dequeue();
    }

    // An action dialog answers with the next position queued (nothing: dismissed).
    QCoro::Task<std::optional<int>> chooseAction(ActionChoice choice) override
    {
        actionChoices.append(choice);
        co_return actionAnswers.isEmpty() ? std::nullopt : actionAnswers.dequeue();
    }

    // The synchronisation dialog runs the test's script as a user would press its buttons;
    // without one the user presses "Închide".
    QCoro::Task<> showEditSession(EditSession *session) override
    {
        editSessions.append(session->antet());
        if (editScript)
            co_await editScript(*session);
        else
            co_await session->inchide();
    }

    [[nodiscard]] QDateTime now() const override
    {
        return fixedNow.isValid() ? fixedNow : QDateTime::currentDateTime();
    }

    [[nodiscard]] Ports ports()
    {
        return {.messenger = this, .navigator = this, .dialogs = this, .clock = this, .desktop = desktop};
    }
    [[nodiscard]] QString lastMessage() const { return messages.isEmpty() ? QString() : messages.constLast().text; }

    QList<Message> messages;
    QStringList roots;
    QList<QPair<QString, QVariantMap>> pushes;
    QQueue<QVariant> pushResults;
    QList<QPair<int, QVariant>> pops;
    QList<QStringList> confirms;
    QQueue<bool> confirmAnswers;
    QQueue<std::optional<QDate>> dateAnswers;
    QList<std::array<QDate, 3>> dateRequests; // initial, first, last
    QQueue<std::optional<std::pair<QDate, QDate>>> rangeAnswers;
    QStringList openTitles;
    QList<QStringList> openFilters;
    QQueue<QList<QUrl>> openAnswers;
    QStringList saveTitles;
    QQueue<std::optional<QUrl>> saveAnswers;
    QStringList folderTitles;
    QQueue<std::optional<QUrl>> folderAnswers;
    QList<DialogDraft> drafts;
    QQueue<std::optional<QVariantMap>> draftAnswers;
    QList<QVariantMap> draftErrors;
    QList<ListChoice> choices;
    QQueue<std::optional<int>> choiceAnswers;
    QList<ActionChoice> actionChoices;
    QQueue<std::optional<int>> actionAnswers;
    QStringList editSessions;
    std::function<QCoro::Task<>(EditSession &)> editScript;
    QDateTime fixedNow;
    DesktopPlatform *desktop = nullptr; // the machine's own when unset
};
