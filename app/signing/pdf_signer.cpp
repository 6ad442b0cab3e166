#include "signing/pdf_signer.h"

#include "document/pdf_objects.h"
#include "models/app_error.h"
#include "signing/pdf_file.h"
#include "signing/signing_key.h"

#include <QMap>
#include <algorithm>

namespace {

// Room kept in the file for the CMS signature: a signer certificate and a chain of a few
// certificates take a few kilobytes, a time-stamp token as much again.
constexpr qsizetype kSignatureRoom = 32768;
const QByteArray kByteRangeHole = "/ByteRange [0 0000000000 0000000000 0000000000]";

QByteArray number(double value)
{
    QByteArray out;
    PdfSyntax::appendNumber(out, value);
    return out;
}

QByteArray ref(int object)
{
    return QByteArray::number(object) + " 0 R";
}

// The PDF's date form, with the local offset from UTC.
QByteArray pdfDate(const QDateTime &when)
{
    const int offset = when.offsetFromUtc() / 60;
    const QString zone = offset == 0 ? QStringLiteral("Z")
                                     : QStringLiteral("%1%2'%3'")
                                           .arg(offset < 0 ? '-' : '+')
                                           .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                                           .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
    return "(D:" + when.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + zone.toLatin1() + ')';
}

// The appearance's face is the reader's own Helvetica, re-encoded so that the Romanian letters
// WinAnsi lacks take codes it leaves free: no font file is embedded for two lines.
const QList<QPair<char16_t, QByteArray>> kExtraGlyphs{
    {u'ă', "abreve"},       {u'Ă', "Abreve"},   {u'ș', "scommaaccent"}, {u'Ș', "Scommaaccent"}, {u'ț', "tcommaaccent"},
    {u'Ț', "Tcommaaccent"}, {u'ş', "scedilla"}, {u'Ş', "Scedilla"},     {u'ţ', "tcedilla"},     {u'Ţ', "Tcedilla"}};
constexpr int kFirstExtraCode = 0x80;

QByteArray fontDictionary()
{
    QByteArray differences;
    for (const auto &glyph : kExtraGlyphs)
        differences += " /" + glyph.second;
    return "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding /BaseEncoding "
           "/WinAnsiEncoding /Differences [" +
           QByteArray::number(kFirstExtraCode) + differences + "] >> >>";
}

// A literal string in that encoding; a character it cannot show becomes "?".
QByteArray encodedString(const QString &text)
{
    QByteArray out = "(";
    for (const QChar c : text) {
        const auto extra = std::find_if(kExtraGlyphs.begin(), kExtraGlyphs.end(),
                                        [c](const auto &glyph) { return glyph.first == c.unicode(); });
        char code = '?';
        if (extra != kExtraGlyphs.end())
            code = char(kFirstExtraCode + (extra - kExtraGlyphs.begin()));
        else if ((c.unicode() >= 0x20 && c.unicode() < 0x7F) || (c.unicode() >= 0xA0 && c.unicode() <= 0xFF))
            code = char(c.unicode());
        if (code == '(' || code == ')' || code == '\\')
            out += '\\';
        out += code;
    }
    return out + ')';
}

// Two lines at the foot of the box, over the stamp and signature images the page already
// shows there, sized to the longer line (Helvetica's letters average about half an em).
QByteArray appearanceContent(const QSizeF &size, const QStringList &lines)
{
    const qsizetype longest = std::max_element(lines.begin(), lines.end(), [](const QString &a, const QString &b) {
                                  return a.size() < b.size();
                              })->size();
    const double fontSize = std::clamp((size.width() - 8) / (0.55 * double(std::max<qsizetype>(longest, 1))), 4.0, 9.0);
    QByteArray out = "q 0.1 0.2 0.5 rg BT /Helv " + number(fontSize) + " Tf " + number(fontSize * 1.25) + " TL 4 " +
                     number(4 + fontSize * 1.25 * (lines.size() - 1) + fontSize * 0.25) + " Td";
    for (qsizetype i = 0; i < lines.size(); ++i)
        out += (i == 0 ? " " : " T* ") + encodedString(lines[i]) + " Tj";
    return out + " ET Q";
}

QByteArray contentStream(const QByteArray &entries, const QByteArray &data)
{
    return "<< " + entries + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Adds a reference to the array that `key` names in `dictionary`, creating the array when the
// key is absent. The array written elsewhere as an object of its own is changed in `changed`.
void addReference(QByteArray &dictionary, const QByteArray &key, int object, const PdfFile &file,
                  QMap<int, QByteArray> &changed)
{
    const qsizetype at = dictionary.indexOf(key);
    if (at < 0) {
        dictionary.insert(dictionary.indexOf("<<") + 2, ' ' + key + " [" + ref(object) + "] ");
        return;
    }
    const qsizetype valueStart = at + key.size();
    const QByteArray rest = dictionary.mid(valueStart).trimmed();
    if (rest.startsWith('[')) {
        dictionary.insert(dictionary.indexOf('[', valueStart) + 1, ref(object) + ' ');
        return;
    }
    const int indirect = PdfFile::reference(dictionary.mid(at), key);
    if (indirect == 0)
        throw AppError(
            QStringLiteral("fișierul PDF nu poate fi completat: %1 nu este o listă").arg(QString::fromLatin1(key)));
    QByteArray array = changed.value(indirect, file.object(indirect));
    array.insert(array.indexOf('[') + 1, ref(object) + ' ');
    changed.insert(indirect, array);
}

// The catalog with the new field in its form; the form is created if the file has none, and
// marked as holding signatures that an editor must append to rather than rewrite.
void addField(const PdfFile &file, int widget, QMap<int, QByteArray> &changed)
{
    QByteArray catalog = file.object(file.root());
    const int formObject = PdfFile::reference(catalog, "/AcroForm");
    if (formObject != 0) {
        QByteArray form = changed.value(formObject, file.object(formObject));
        addReference(form, "/Fields", widget, file, changed);
        if (!form.contains("/SigFlags"))
            form.insert(form.indexOf("<<") + 2, " /SigFlags 3 ");
        changed.insert(formObject, form);
        return;
    }
    const qsizetype formAt = catalog.indexOf("/AcroForm");
    if (formAt < 0) {
        catalog.insert(catalog.lastIndexOf(">>"), "/AcroForm << /Fields [" + ref(widget) + "] /SigFlags 3 >> ");
    } else {
        const qsizetype open = catalog.indexOf("<<", formAt) + 2;
        const qsizetype fields = catalog.indexOf('[', catalog.indexOf("/Fields", formAt));
        catalog.insert(fields + 1, ref(widget) + ' ');
        if (!catalog.mid(formAt).contains("/SigFlags"))
            catalog.insert(open, " /SigFlags 3 ");
    }
    changed.insert(file.root(), catalog);
}

int fieldCount(const PdfFile &file)
{
    const QByteArray catalog = file.object(file.root());
    const int formObject = PdfFile::reference(catalog, "/AcroForm");
    const qsizetype formAt = catalog.indexOf("/AcroForm");
    if (formObject == 0 && formAt < 0)
        return 0;
    return int(file.references(formObject != 0 ? file.object(formObject) : catalog.mid(formAt), "/Fields").size());
}

// The update's objects, its cross-reference table (a subsection per object) and trailer.
QByteArray incrementalUpdate(const PdfFile &file, const QMap<int, QByteArray> &objects)
{
    QByteArray out = file.bytes().endsWith('\n') ? QByteArray() : QByteArray("\n");
    const qsizetype base = file.bytes().size();
    QMap<int, qsizetype> offsets;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        offsets.insert(it.key(), base + out.size());
        out += QByteArray::number(it.key()) + " 0 obj\n" + it.value() + "\nendobj\n";
    }
    const qsizetype table = base + out.size();
    out += "xref\n";
    for (auto it = offsets.begin(); it != offsets.end(); ++it)
        out += QByteArray::number(it.key()) + " 1\n" + QByteArray::number(it.value()).rightJustified(10, '0') +
               " 00000 n \n";
    const int size = std::max(file.size(), objects.lastKey() + 1);
    out += "trailer\n<< /Size " + QByteArray::number(size) + " /Root " + ref(file.root()) + ' ' +
           file.carriedTrailerEntries() + "/Prev " + QByteArray::number(file.lastCrossReference()) +
           " >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
    return file.bytes() + out;
}

} // namespace

namespace PdfSigner {

QByteArray sign(const QByteArray &pdf, const SigningKey &key, const std::optional<PdfPagePlace> &place,
                const QString &timeStampUrl, const QDateTime &when)
{
    const PdfFile file(pdf);
    const QList<int> pages = file.pages();
    const int pageIndex = place ? place->page : 0;
    if (pages.isEmpty() || pageIndex < 0 || pageIndex >= pages.size())
        throw AppError(QStringLiteral("fișierul PDF nu are pagina semnăturii"));

    const int signature = file.size();
    const int widget = signature + 1;
    QMap<int, QByteArray> objects;
    const QString signer = key.signerName();
    objects.insert(signature, "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /ETSI.CAdES.detached " + kByteRangeHole +
                                  " /Contents <" + QByteArray(kSignatureRoom * 2, '0') + "> /M " + pdfDate(when) +
                                  " /Name " + PdfSyntax::textString(signer) + " >>");

    QByteArray rect = "[0 0 0 0]";
    QByteArray appearance;
    if (place) {
        const QRectF &r = place->rect;
        rect =
            '[' + number(r.left()) + ' ' + number(r.top()) + ' ' + number(r.right()) + ' ' + number(r.bottom()) + ']';
        const int stream = signature + 2;
        const int font = signature + 3;
        const QStringList lines{QStringLiteral("Semnat digital de %1").arg(signer),
                                when.toString(QStringLiteral("dd.MM.yyyy HH:mm"))};
        objects.insert(stream,
                       contentStream("/Type /XObject /Subtype /Form /BBox [0 0 " + number(r.width()) + ' ' +
                                         number(r.height()) + "] /Resources << /Font << /Helv " + ref(font) + " >> >>",
                                     appearanceContent(r.size(), lines)));
        objects.insert(font, fontDictionary());
        appearance = " /AP << /N " + ref(stream) + " >>";
    }
    const int page = pages[pageIndex];
    // Printed with the page, and locked: the field is the signature, not something to edit.
    objects.insert(widget, "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Semnatura" +
                               QByteArray::number(fieldCount(file) + 1) + ") /V " + ref(signature) + " /P " +
                               ref(page) + " /Rect " + rect + " /F 132" + appearance + " >>");
    QByteArray pageDictionary = file.object(page);
    addReference(pageDictionary, "/Annots", widget, file, objects);
    objects.insert(page, pageDictionary);
    addField(file, widget, objects);

    QByteArray out = incrementalUpdate(file, objects);
    // The signature covers everything but the hex string that holds it, delimiters included.
    const qsizetype holeStart = out.indexOf("/Contents <", pdf.size()) + 10;
    const qsizetype holeEnd = holeStart + kSignatureRoom * 2 + 2;
    QByteArray byteRange = "/ByteRange [0 " + QByteArray::number(holeStart) + ' ' + QByteArray::number(holeEnd) + ' ' +
                           QByteArray::number(out.size() - holeEnd) + ']';
    const qsizetype rangeAt = out.indexOf(kByteRangeHole, pdf.size());
    out.replace(rangeAt, kByteRangeHole.size(), byteRange.leftJustified(kByteRangeHole.size(), ' '));

    const QByteArray cms = key.signDetached(out.left(holeStart) + out.mid(holeEnd), timeStampUrl);
    if (cms.size() > kSignatureRoom)
        throw AppError(QStringLiteral("semnătura este mai mare decât locul păstrat pentru ea în fișier"));
    const QByteArray hex = cms.toHex().toUpper();
    out.replace(holeStart + 1, hex.size(), hex);
    return out;
}

} // namespace PdfSigner
