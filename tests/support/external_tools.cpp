/*
 * Runs outside programs for the tests and checks what they read. run() is the single entry point:
 * before a poppler reader or qpdf starts, every argument that names a PDF file is checked with
 * qpdf --check. After a poppler reader ends, a complaint on its stderr fails the running test. The
 * PDF and LibreOffice helpers all go through run(). A static set of checked contents, kept for the
 * whole test executable, keeps the same PDF from being checked twice. missing() and required()
 * feed the skip-or-fail macro.
 */
#include "external_tools.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>

namespace ExternalTools {

namespace {

// Arguments of these programs are tried as PDFs for the qpdf check, and their stderr is scanned
// for kPopplerComplaints.
const QStringList kPopplerReaders{"pdftotext", "pdftoppm", "pdfinfo", "pdffonts", "pdfimages", "pdfsig"};
// What poppler prints on stderr when it had to work round a fault in the file.
const QStringList kPopplerComplaints{"Syntax Warning", "Syntax Error", "Internal Error"};

// Gives exit code -1 in three cases: the program did not start, it timed out, or it crashed.
// Output is whatever it wrote before then.
Outcome runProgram(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    // After kill, the process is waited for so it has ended before the local QProcess is
    // destroyed.
    if (!process.waitForStarted() || !process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {-1, process.readAllStandardOutput(), process.readAllStandardError()};
    }
    // exitCode() only means something after a normal exit.
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {code, process.readAllStandardOutput(), process.readAllStandardError()};
}

// The contents of the argument when it names a PDF file, else empty.
QByteArray pdfBytes(const QString &argument)
{
    QFile file(argument);
    // Every argument is tried, options such as "-f" included; peek leaves the read position at the
    // start, so readAll returns the whole file. An empty file also yields empty and is skipped.
    if (!file.open(QIODevice::ReadOnly) || file.peek(5) != "%PDF-")
        return {};
    return file.readAll();
}

// Fails the running test unless qpdf finds the PDF free of warnings and errors; each contents
// is checked once, however often the tests read it.
void checkWithQpdf(const QString &pdf, const QByteArray &bytes)
{
    // Keyed by SHA-256 of the contents, so the same bytes under another path count as checked.
    // Failing contents are never inserted, so they fail again on every read.
    static QSet<QByteArray> passed;
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    if (passed.contains(digest))
        return;
    const Outcome check = runProgram(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, 60000);
    // Output on stderr fails the check even when the exit code is 0.
    if (check.exitCode == 0 && check.err.isEmpty()) {
        passed.insert(digest);
        return;
    }
    // qFail records the failure but does not leave the test function, so the caller still runs its
    // program.
    QTest::qFail(qPrintable(QStringLiteral("qpdf --check %1 (exit code %2):\n%3%4")
                                .arg(pdf)
                                .arg(check.exitCode)
                                .arg(QString::fromUtf8(check.out), QString::fromUtf8(check.err))),
                 __FILE__, __LINE__);
}

} // namespace

Outcome run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    const bool readsPdfs = kPopplerReaders.contains(program) || program == QLatin1String("qpdf");
    if (readsPdfs)
        for (const QString &argument : arguments)
            if (const QByteArray bytes = pdfBytes(argument); !bytes.isEmpty())
                checkWithQpdf(argument, bytes);
    // The program runs even after a failed qpdf check, so the test still gets its output.
    Outcome outcome = runProgram(program, arguments, timeoutMs);
    // qpdf's own stderr is not scanned here. break keeps it to one failure per call.
    if (kPopplerReaders.contains(program))
        for (const QString &complaint : kPopplerComplaints)
            if (outcome.err.contains(complaint.toLatin1())) {
                QTest::qFail(qPrintable(QStringLiteral("%1 %2 warned:\n%3")
                                            .arg(program, arguments.join(u' '), QString::fromUtf8(outcome.err))),
                             __FILE__, __LINE__);
                break;
            }
    return outcome;
}

QString missing(const QStringList &programs)
{
    QStringList wanted = programs;
    // For example, {"pdftotext","unzip"} also looks for qpdf. With pdftotext and qpdf absent, this
    // gives "not installed: pdftotext, qpdf (scripts/setup installs them)"; absent.contains drops
    // repeated names.
    if (std::any_of(programs.cbegin(), programs.cend(),
                    [](const QString &program) { return kPopplerReaders.contains(program); }))
        wanted.append(QStringLiteral("qpdf"));
    QStringList absent;
    for (const QString &program : wanted)
        if (!absent.contains(program) && QStandardPaths::findExecutable(program).isEmpty())
            absent.append(program);
    return absent.isEmpty() ? QString()
                            : QStringLiteral("not installed: ") + absent.join(QStringLiteral(", ")) +
                                  QStringLiteral(" (scripts/setup installs them)");
}

bool required()
{
    // Only the exact value "1" counts.
    return qEnvironmentVariable("SCRIVELA_TEST_REQUIRE_TOOLS") == QLatin1String("1");
}

QString pdfText(const QString &pdfPath, int firstPage, int lastPage)
{
    QStringList arguments{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    // firstPage 0 means the whole document, and lastPage 0 means firstPage alone: pdfText(p, 3)
    // passes -f 3 -l 3. The "-" added below sends the text to stdout.
    if (firstPage > 0)
        arguments << QStringLiteral("-f") << QString::number(firstPage) << QStringLiteral("-l")
                  << QString::number(lastPage > 0 ? lastPage : firstPage);
    arguments << pdfPath << QStringLiteral("-");
    return QString::fromUtf8(run(QStringLiteral("pdftotext"), arguments).out);
}

int pdfPageCount(const QString &pdfPath)
{
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdfPath}).out);
    // A line such as "Pages:   12" gives 12. It gives -1 when pdfinfo prints no such line, for
    // example when it fails.
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)$"), QRegularExpression::MultilineOption);
    const auto match = pages.match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QImage pdfPage(const QString &pdfPath, int page, int dpi)
{
    // -singlefile makes pdftoppm write prefix.png with no page suffix. The folder is removed on
    // return, after QImage has loaded the file. The image is null when rendering failed.
    QTemporaryDir folder;
    const QString prefix = folder.filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                     QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                     QString::number(page), QStringLiteral("-singlefile"), pdfPath, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

QStringList libreOfficeTexts(const QStringList &docxPaths, const QString &workFolder)
{
    // LibreOffice takes its profile location as a file URL.
    const QString profile = QUrl::fromLocalFile(QDir(workFolder).filePath(QStringLiteral("lo-profile"))).toString();
    const QString outFolder = QDir(workFolder).filePath(QStringLiteral("lo-out"));
    QStringList arguments{QStringLiteral("-env:UserInstallation=") + profile,
                          QStringLiteral("--headless"),
                          QStringLiteral("--convert-to"),
                          QStringLiteral("txt:Text (encoded):UTF8"),
                          QStringLiteral("--outdir"),
                          outFolder};
    // One timeout of 180 s covers the conversion of all the files together.
    run(QStringLiteral("soffice"), arguments + docxPaths, 180000);

    QStringList texts;
    for (const QString &docx : docxPaths) {
        // Outputs are named by completeBaseName, so "a.b.docx" becomes "a.b.txt". A missing output
        // gives an empty string in its slot, keeping positions aligned with docxPaths.
        QFile file(QDir(outFolder).filePath(QFileInfo(docx).completeBaseName() + QStringLiteral(".txt")));
        texts << (file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
    }
    return texts;
}

} // namespace ExternalTools
