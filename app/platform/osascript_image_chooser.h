#pragma once

#include "platform/file_picker_helper.h"
#include "platform/platform_paths.h"

#include <functional>

// On macOS the signature and stamp images are chosen with the system's own chooser, driven by
// osascript, which prints the chosen file's path. Other dialogs go to the usual ones.
class OsascriptImageChooser final : public FileDialogs {
public:
    // Runs a program to its end and answers its standard output; nothing when it could not run.
    using Runner = std::function<QCoro::Task<std::optional<QByteArray>>(ProgramCall)>;

    OsascriptImageChooser(Runner runner, FileDialogs &others);

    // The title is the prompt ("Selectează Semnătură"); the choice is restricted to images.
    QCoro::Task<QList<QUrl>> chooseFileToOpen(QString title, QStringList nameFilters) override;
    QCoro::Task<std::optional<QUrl>> chooseFileToSave(QString title, QString suggestedName) override;
    QCoro::Task<std::optional<QUrl>> chooseFolder(QString title) override;

    // The exact osascript call for a prompt.
    [[nodiscard]] static ProgramCall call(const QString &prompt);
    // Runs programs on this machine.
    [[nodiscard]] static Runner hostRunner();

private:
    Runner m_runner;
    FileDialogs &m_others;
};
