#pragma once

#include "platform/file_picker_helper.h"
#include "platform/platform_paths.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>

// The ways a screen's state reaches the user. The QML shell implements them; tests implement
// them with scripted answers and recorded messages, so that every flow runs without pixels.

enum class MessageKind { Success, Error, Warning, Info }; // green, red, orange, default

class Messenger {
public:
    virtual ~Messenger() = default;
    // A message in the snack-bar area at the foot of the page.
    virtual void show(const QString &text, MessageKind kind, int durationMs = 4000) = 0;
};

class Navigator {
public:
    virtual ~Navigator() = default;
    // Replaces every page with a root page ("login", "dashboard"): there is no way back, and
    // every page still open answers its opener without a result.
    virtual void replaceRoot(const QString &page) = 0;
    // Pushes a registered page above the current one and answers the result it is popped with
    // (an invalid QVariant when it was closed without one). The page receives `arguments` and,
    // under the key "pagina", the number that names it when it closes.
    [[nodiscard]] virtual QCoro::Task<QVariant> push(QString page, QVariantMap arguments) = 0;
    // Closes the page that `pagina` names, answering its opener with `result`; pages opened
    // above it close with it, without a result. A page already closed is left alone.
    virtual void pop(int pagina, const QVariant &result) = 0;
};

// One field of a dialog that keeps its own values while it is open.
struct DraftField {
    enum class Kind {
        Text,      // a one-line text field
        Multiline, // a text area
        Date,      // a row with the date as dd/MM/yyyy and a calendar icon; a tap opens a picker
        Choice,    // a drop-down over `options`
        Note,      // a line of grey text, not edited; in a tinted box with an icon when `tint` is set
        File,      // a button that picks a file; the value is the picked file's local path
        Password,  // a one-line text field whose characters show as dots
    };
    QString key;
    Kind kind = Kind::Text;
    QString label;
    QVariant value; // a QString, or a QDate for dates
    QDate first;    // the picker's range, for dates
    QDate last;
    QVariantList options;                        // for choices: maps with "value" and "label"
    bool half = false;                           // shares its row with the next half field
    int lines = 3;                               // a text area's lines; 0 fills the height the dialog has left
    QString hint;                                // a text field's example while it is empty
    QString dateSeparator = QStringLiteral("/"); // dd/MM/yyyy; "-" stands for no date
    // A note's box: its icon and its tint ("grey", "amber"); a plain line without a tint.
    QString icon;
    QString tint;
    // A file button: the name filters of its open dialog, the dialog's title, and whether the
    // picked file's size shows under the button. `label` is the button's text before a pick.
    QStringList filters;
    QString pickTitle;
    bool showSize = false;

    [[nodiscard]] static DraftField text(QString key, QString label, QString value, bool half = false);
    [[nodiscard]] static DraftField area(QString key, QString label, QString value, int lines);
    [[nodiscard]] static DraftField box(QString text, QString icon, QString tint);
};

// The entries of a drop-down as (value, label) pairs; a current value outside them is offered
// as an extra entry showing itself, so that it goes back unchanged unless another is picked.
[[nodiscard]] QVariantList choiceOptions(const QList<std::pair<QString, QString>> &entries, const QString &current);

// A dialog whose values live in the dialog until it closes: the state hands it over and
// awaits the values it was closed with. `check` answers the errors of the values by field key
// (an empty text refuses without a line under the field); while it answers any, the dialog
// stays open.
struct DialogDraft {
    QString title;
    int width = 400;
    int height = 0;                               // the fields' height; 0: as tall as they need
    QString icon;                                 // shown before the title
    QString iconColor = QStringLiteral("indigo"); // a colour of the theme
    QList<DraftField> fields;
    QString cancelText = QStringLiteral("Anulează"); // empty: an information dialog, OK only
    QString submitText = QStringLiteral("OK");
    bool destructive = false; // the filled button in red
    std::function<QVariantMap(const QVariantMap &)> check;

    [[nodiscard]] QVariantMap initialValues() const;
};

// A dialog that offers a list of entries; tapping one closes it with that entry.
struct ListChoice {
    struct Entry {
        QString badge; // the text in the leading circle
        QString title;
        QString detail; // a line under the title
    };
    QString title;
    int width = 500;
    int height = 400;
    QList<Entry> entries;
    QString cancelText = QStringLiteral("Anulează");
};

// A question answered by one of several actions, in the order they are given.
struct ActionChoice {
    struct Action {
        enum class Style { Text, Outlined, Filled };
        QString text;
        QString icon;
        Style style = Style::Text;
    };
    QString title;
    QString icon;
    QString iconColor = QStringLiteral("indigo");
    QString text; // may hold <b> and <br>; outside texts are escaped by the caller
    int width = 400;
    QList<Action> actions;
};

class EditSession;

class Dialogs : public FileDialogs {
public:
    // Dismissing the dialog counts as no. A destructive question shows its yes-button in red.
    [[nodiscard]] virtual QCoro::Task<bool> confirm(QString title, QString text, QString noText, QString yesText,
                                                    bool destructive = false) = 0;
    [[nodiscard]] virtual QCoro::Task<std::optional<QDate>> chooseDate(QDate initial, QDate first, QDate last) = 0;
    [[nodiscard]] virtual QCoro::Task<std::optional<std::pair<QDate, QDate>>>
    chooseDateRange(std::optional<std::pair<QDate, QDate>> initial, QDate first, QDate last) = 0;
    // The values the draft's dialog was confirmed with, by field key; nothing when it was
    // cancelled or dismissed.
    [[nodiscard]] virtual QCoro::Task<std::optional<QVariantMap>> editDraft(DialogDraft draft) = 0;
    // The position of the entry tapped; nothing when the dialog was cancelled or dismissed.
    [[nodiscard]] virtual QCoro::Task<std::optional<int>> chooseEntry(ListChoice choice) = 0;
    // The position of the action pressed; nothing when the dialog was dismissed.
    [[nodiscard]] virtual QCoro::Task<std::optional<int>> chooseAction(ActionChoice choice) = 0;
    // Shows the synchronisation dialog of a file being edited in a word processor until the
    // session says it is finished; tapping outside does not close it.
    [[nodiscard]] virtual QCoro::Task<> showEditSession(EditSession *session) = 0;
};

// The current moment, as the derived statuses and the dates a dialog offers see it.
class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual QDateTime now() const = 0;
};

struct Ports {
    Messenger *messenger = nullptr;
    Navigator *navigator = nullptr;
    Dialogs *dialogs = nullptr;
    // Where images are chosen when that differs from the other files (macOS).
    FileDialogs *imageDialogs = nullptr;
    // The system clock when none is installed.
    const Clock *clock = nullptr;
    // Where exports are written and opened; the machine the application runs on when unset.
    DesktopPlatform *desktop = nullptr;

    [[nodiscard]] FileDialogs &imageFiles() const { return imageDialogs ? *imageDialogs : *dialogs; }
    [[nodiscard]] QDateTime now() const { return clock ? clock->now() : QDateTime::currentDateTime(); }
    [[nodiscard]] QDate today() const { return now().date(); }
    [[nodiscard]] DesktopPlatform &platform() const;

    // The ports that states created by QML use; installed by the application shell or a test.
    [[nodiscard]] static Ports current();
    static void install(Ports ports);
};
