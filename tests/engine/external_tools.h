#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

// Runs the real readers of what the engine writes: poppler, zipinfo, LibreOffice.
namespace ExternalTools {

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end (at most `timeoutMs`); exit code -1 when it did not start or end.
Outcome run(const QString &program, const QStringList &arguments, int timeoutMs = 60000);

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
