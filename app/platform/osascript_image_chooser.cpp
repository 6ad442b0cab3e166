/*
 * Uses osascript's file chooser for the open-file dialog and passes the save and folder dialogs on
 * to another FileDialogs. chooseFileToOpen builds the call with the title as the prompt, runs it
 * through the injected Runner and turns the printed path into at most one local-file URL. The name
 * filters are ignored because the script itself limits the choice to images. hostRunner is the
 * Runner that starts the process on this machine and waits for it.
 */
#include "platform/osascript_image_chooser.h"

#include <QCoroProcess>
#include <QProcess>

namespace {

// The prompt is a quoted AppleScript text: its quotes and backslashes are escaped so that it
// stays one text whatever it holds.
QString appleScriptText(QString text)
{
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'"', QStringLiteral("\\\""));
    return u'"' + text + u'"';
}

QCoro::Task<QList<QUrl>> chosenFile(QCoro::Task<std::optional<QByteArray>> run)
{
    const std::optional<QByteArray> output = co_await std::move(run);
    // Trimming keeps the line ending after the printed path out of the path.
    const QString path = output ? QString::fromUtf8(*output).trimmed() : QString();
    QList<QUrl> files;
    if (!path.isEmpty()) // an empty answer is a cancelled choice
        files.append(QUrl::fromLocalFile(path));
    co_return files;
}

} // namespace

OsascriptImageChooser::OsascriptImageChooser(Runner runner, FileDialogs &others)
    : m_runner(std::move(runner)), m_others(others)
{}

ProgramCall OsascriptImageChooser::call(const QString &prompt)
{
    // The two -e arguments make two script lines: the first stores the choice and the second
    // prints its POSIX path.
    return {QStringLiteral("osascript"),
            {QStringLiteral("-e"),
             QStringLiteral("set theFile to choose file of type {\"public.image\"} with prompt %1")
                 .arg(appleScriptText(prompt)),
             QStringLiteral("-e"), QStringLiteral("POSIX path of theFile")}};
}

QCoro::Task<QList<QUrl>> OsascriptImageChooser::chooseFileToOpen(QString title, QStringList)
{
    return chosenFile(m_runner(call(title)));
}

QCoro::Task<std::optional<QUrl>> OsascriptImageChooser::chooseFileToSave(QString title, QString suggestedName)
{
    return m_others.chooseFileToSave(title, suggestedName);
}

QCoro::Task<std::optional<QUrl>> OsascriptImageChooser::chooseFolder(QString title)
{
    return m_others.chooseFolder(title);
}

OsascriptImageChooser::Runner OsascriptImageChooser::hostRunner()
{
    return [](ProgramCall call) -> QCoro::Task<std::optional<QByteArray>> {
        QProcess process;
        process.setProgram(call.program);
        process.setArguments(call.arguments);
        process.start();
        // -1 waits with no time limit, because the user may keep the chooser open as long as they
        // like.
        co_await qCoro(process).waitForFinished(-1);
        // A cancelled choice ends osascript with an error and no output.
        if (process.exitStatus() != QProcess::NormalExit || process.error() == QProcess::FailedToStart)
            co_return std::nullopt;
        co_return process.readAllStandardOutput();
    };
}
