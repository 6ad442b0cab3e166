/*
 * Builds PDF objects in one growing buffer. Objects take numbers from reserve and are appended
 * with write or writeStream in any order, each recording its byte offset. finish turns those
 * offsets into the cross-reference table and the trailer. The PdfSyntax helpers format numbers and
 * strings for object bodies.
 */
#include "document/pdf_objects.h"

#include <QString>
#include <charconv>
#include <cmath>
#include <zlib.h>

int PdfObjectWriter::reserve()
{
    // Numbers start at 1, and slot number - 1 holds that object's offset; -1 marks an object not
    // yet written.
    m_offsets.append(-1);
    return int(m_offsets.size());
}

void PdfObjectWriter::write(int number, const QByteArray &body)
{
    // Records where the object starts in the file, the offset that finish lists in the table.
    m_offsets[number - 1] = m_out.size();
    m_out += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
}

void PdfObjectWriter::writeStream(int number, const QByteArray &entries, const QByteArray &data)
{
    // compressBound gives the largest output zlib can produce, so there is always room. compress2
    // then sets size to the bytes actually written.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray deflated(qsizetype(size), Qt::Uninitialized);
    // zlib's fastest level: page content repeats the same few operators, and on it level 1
    // costs a fraction of the default's time for a file about a fifth larger.
    const bool compressed = compress2(reinterpret_cast<Bytef *>(deflated.data()), &size,
                                      reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()), 1) == Z_OK;
    // Should zlib fail (it can only run out of memory), the data goes in as it is.
    deflated.truncate(compressed ? qsizetype(size) : 0);
    const QByteArray &stored = compressed ? deflated : data;
    write(number, "<< /Length " + QByteArray::number(stored.size()) + (compressed ? " /Filter /FlateDecode " : " ") +
                      entries + " >>\nstream\n" + stored + "\nendstream");
}

QByteArray PdfObjectWriter::finish(int catalog, int info)
{
    const qsizetype table = m_out.size();
    // Entry 0 is the free head with generation 65535, so Size is one more than the number of
    // objects reserved.
    m_out += "xref\n0 " + QByteArray::number(m_offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : std::as_const(m_offsets))
        m_out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    m_out += "trailer\n<< /Size " + QByteArray::number(m_offsets.size() + 1) + " /Root " + QByteArray::number(catalog) +
             " 0 R /Info " + QByteArray::number(info) + " 0 R >>\nstartxref\n" + QByteArray::number(table) +
             "\n%%EOF\n";
    // The buffer is moved out, so finish must be the writer's last call.
    return std::move(m_out);
}

namespace PdfSyntax {

void appendNumber(QByteArray &out, double value)
{
    // Rounds to thousandths first. 12.3456 gives 12346, written "12.346"; 2.5 gives ".500",
    // trimmed to "2.5"; -0.0004 rounds to 0 and prints "0" with no minus.
    const long long thousandths = std::llround(value * 1000);
    if (thousandths < 0)
        out += '-';
    // Negated in unsigned arithmetic, so even the most negative value gets a magnitude.
    const unsigned long long magnitude = thousandths < 0 ? 0ULL - thousandths : thousandths;
    char digits[24];
    const auto whole = std::to_chars(digits, digits + sizeof digits, magnitude / 1000);
    out.append(digits, whole.ptr - digits);
    const unsigned fraction = magnitude % 1000;
    if (fraction == 0)
        return;
    char decimals[4] = {'.', char('0' + fraction / 100), char('0' + fraction / 10 % 10), char('0' + fraction % 10)};
    qsizetype length = 4;
    // fraction is nonzero here, so the loop stops on a digit before it reaches the point.
    while (decimals[length - 1] == '0')
        --length;
    out.append(decimals, length);
}

void appendOperand(QByteArray &out, double value)
{
    appendNumber(out, value);
    out += ' ';
}

void appendHexString(QByteArray &out, const QByteArray &bytes)
{
    out += '<';
    out += bytes.toHex();
    out += '>';
}

QByteArray textString(const QString &text)
{
    bool ascii = true;
    // Any character outside printable ASCII, a newline included, sends the whole string to the
    // UTF-16 form.
    for (const QChar c : text)
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (!ascii) {
        // Big-endian UTF-16 after the FE FF byte-order mark, written one QChar at a time, so a
        // surrogate pair stays as its two units.
        QByteArray utf16 = QByteArrayLiteral("\xFE\xFF");
        for (const QChar c : text)
            utf16 += char(c.unicode() >> 8), utf16 += char(c.unicode() & 0xFF);
        QByteArray hex;
        appendHexString(hex, utf16);
        return hex;
    }
    QByteArray escaped = "(";
    for (const QChar c : text) {
        // Parentheses and backslashes are escaped, so a(b gives (a\(b).
        if (c == u'(' || c == u')' || c == u'\\')
            escaped += '\\';
        escaped += char(c.unicode());
    }
    return escaped + ')';
}

} // namespace PdfSyntax
