/*
 * Runs the command-line readers that the tests check the engine's output with; each call goes
 * through run(), which blocks until the program ends or its time runs out. pdfText, pdfPageCount
 * and pdfPage call poppler's pdftotext, pdfinfo and pdftoppm. libreOfficeTexts converts .docx
 * files with soffice in one run and reads back the text files it leaves. Calls share nothing but
 * the folders the caller passes.
 */
#include "external_tools.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

namespace ExternalTools {

Outcome run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    // A program that fails to start or outlives timeoutMs is killed and waited for, so none is
    // left running. It is reported as -1 with whatever output it gave.
    if (!process.waitForStarted() || !process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {-1, process.readAllStandardOutput(), process.readAllStandardError()};
    }
    // A crash counts as -1 too, since exitCode carries no meaning after an abnormal exit.
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {code, process.readAllStandardOutput(), process.readAllStandardError()};
}

QString pdfText(const QString &pdfPath, int firstPage, int lastPage)
{
    QStringList arguments{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    // A first page alone is read alone: firstPage 3 with lastPage 0 gives -f 3 -l 3.
    if (firstPage > 0)
        arguments << QStringLiteral("-f") << QString::number(firstPage) << QStringLiteral("-l")
                  << QString::number(lastPage > 0 ? lastPage : firstPage);
    arguments << pdfPath << QStringLiteral("-");
    return QString::fromUtf8(run(QStringLiteral("pdftotext"), arguments).out);
}

int pdfPageCount(const QString &pdfPath)
{
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdfPath}).out);
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)$"), QRegularExpression::MultilineOption);
    const auto match = pages.match(info);
    // -1 when pdfinfo printed no "Pages:" line, for example for a file it could not read.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QImage pdfPage(const QString &pdfPath, int page, int dpi)
{
    QTemporaryDir folder;
    const QString prefix = folder.filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                     QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                     QString::number(page), QStringLiteral("-singlefile"), pdfPath, prefix});
    // -singlefile makes pdftoppm write prefix.png with no page number. The temporary folder, and
    // the file with it, is removed on return after the image has been loaded.
    return QImage(prefix + QStringLiteral(".png"));
}

QStringList libreOfficeTexts(const QStringList &docxPaths, const QString &workFolder)
{
    const QString profile = QUrl::fromLocalFile(QDir(workFolder).filePath(QStringLiteral("lo-profile"))).toString();
    const QString outFolder = QDir(workFolder).filePath(QStringLiteral("lo-out"));
    QStringList arguments{QStringLiteral("-env:UserInstallation=") + profile,
                          QStringLiteral("--headless"),
                          QStringLiteral("--convert-to"),
                          QStringLiteral("txt:Text (encoded):UTF8"),
                          QStringLiteral("--outdir"),
                          outFolder};
    run(QStringLiteral("soffice"), arguments + docxPaths, 180000);

    QStringList texts;
    for (const QString &docx : docxPaths) {
        // Each text is looked for as <base name>.txt in lo-out. A missing one gives an empty
        // string in its place, so the list stays aligned with docxPaths.
        QFile file(QDir(outFolder).filePath(QFileInfo(docx).completeBaseName() + QStringLiteral(".txt")));
        texts << (file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
    }
    return texts;
}

} // namespace ExternalTools
