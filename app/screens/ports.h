#pragma once

#include "services/file_picker_helper.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QCoroTask>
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
    // Replaces every page with a root page ("login", "dashboard"): there is no way back.
    virtual void replaceRoot(const QString &page) = 0;
    // Pushes a page above the current one and answers the result it is popped with (an
    // invalid QVariant when it was closed without one).
    [[nodiscard]] virtual QCoro::Task<QVariant> push(QString page, QVariantMap arguments) = 0;
    virtual void pop(const QVariant &result) = 0;
};

class Dialogs : public FileDialogs {
public:
    // Dismissing the dialog counts as no. A destructive question shows its yes-button in red.
    [[nodiscard]] virtual QCoro::Task<bool> confirm(QString title, QString text, QString noText, QString yesText,
                                                    bool destructive = false) = 0;
    [[nodiscard]] virtual QCoro::Task<std::optional<QDate>> chooseDate(QDate initial, QDate first, QDate last) = 0;
    [[nodiscard]] virtual QCoro::Task<std::optional<std::pair<QDate, QDate>>>
    chooseDateRange(std::optional<std::pair<QDate, QDate>> initial, QDate first, QDate last) = 0;
};

struct Ports {
    Messenger *messenger = nullptr;
    Navigator *navigator = nullptr;
    Dialogs *dialogs = nullptr;
    // Where images are chosen when that differs from the other files (macOS).
    FileDialogs *imageDialogs = nullptr;

    [[nodiscard]] FileDialogs &imageFiles() const { return imageDialogs ? *imageDialogs : *dialogs; }

    // The ports that states created by QML use; installed by the application shell or a test.
    [[nodiscard]] static Ports current();
    static void install(Ports ports);
};
