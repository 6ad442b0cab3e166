#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QtTest>

// At the start of a test (or in initTestCase, for a whole executable): skips when one of the
// outside programs is not installed, and fails instead when the run requires them all
// (SCRIVELA_TEST_REQUIRE_TOOLS=1, as CI sets it), so that no check silently stops running there.
// Such tests carry the CTest label "external".
#define SCRIVELA_REQUIRE_TOOLS(...)                                                              \
    do {                                                                                         \
        if (const QString missing = ExternalTools::missing({__VA_ARGS__}); !missing.isEmpty()) { \
            if (ExternalTools::required())                                                       \
                QFAIL(qPrintable(missing));                                                      \
            QSKIP(qPrintable(missing));                                                          \
        }                                                                                        \
    } while (false)

// Runs the real readers of what the app writes: poppler, qpdf, unzip, LibreOffice, openssl.
// Every PDF handed to poppler or qpdf is first checked with `qpdf --check`, and a warning poppler
// prints while reading it fails the test: a reader that copes with a damaged file says nothing
// about the readers that do not.
namespace ExternalTools {

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end (at most `timeoutMs`); exit code -1 when it did not start or end.
Outcome run(const QString &program, const QStringList &arguments, int timeoutMs = 60000);

// Which of the programs are not on PATH, as the message of the skip or failure; empty when all
// are. A PDF reader brings qpdf with it, which checks every PDF it is given.
QString missing(const QStringList &programs);
// Whether this run must have every outside program (SCRIVELA_TEST_REQUIRE_TOOLS=1).
bool required();

// The text of the PDF (or of pages first..last), as pdftotext reads it in reading order.
QString pdfText(const QString &pdfPath, int firstPage = 0, int lastPage = 0);
// The page count pdfinfo reads.
int pdfPageCount(const QString &pdfPath);
// One page rendered by pdftoppm at the given resolution.
QImage pdfPage(const QString &pdfPath, int page, int dpi);

// Every given .docx converted to plain text by LibreOffice in one headless run, with a
// profile of its own so parallel runs do not meet; the texts in the same order.
QStringList libreOfficeTexts(const QStringList &docxPaths, const QString &workFolder);

} // namespace ExternalTools
