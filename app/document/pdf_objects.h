#pragma once

#include <QByteArray>
#include <QList>

// Writes the objects of a PDF file, numbered in the order they are reserved, and the
// cross-reference table that finds them.
class PdfObjectWriter {
public:
    // A number for an object written later.
    [[nodiscard]] int reserve();
    // Writes object `number`: a dictionary or any other value.
    void write(int number, const QByteArray &body);
    // Writes object `number` as a stream of `data`, deflated; `entries` go into its dictionary
    // beside the length and the filter.
    void writeStream(int number, const QByteArray &entries, const QByteArray &data);
    // The whole file: the objects written, the cross-reference table and the trailer.
    [[nodiscard]] QByteArray finish(int catalog, int info);

private:
    // Version 1.6 for fonts embedded as OpenType files (CFF outlines). The header's second line
    // marks the file as binary for programs that guess.
    QByteArray m_out = QByteArrayLiteral("%PDF-1.6\n%\xE2\xE3\xCF\xD3\n");
    QList<qsizetype> m_offsets;
};

namespace PdfSyntax {

// A number as short as it can be written, to a thousandth.
void appendNumber(QByteArray &out, double value);
// The number followed by a space.
void appendOperand(QByteArray &out, double value);
// `<...>` of the bytes in hexadecimal.
void appendHexString(QByteArray &out, const QByteArray &bytes);
// A text string in parentheses, for the document's information: plain ASCII or UTF-16.
[[nodiscard]] QByteArray textString(const QString &text);

} // namespace PdfSyntax
