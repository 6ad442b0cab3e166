/*
 * Turns fonts into what the PDF writer needs: glyph codes and advances for laying text out, and
 * the objects that describe each face in the file. EmbeddedFont wraps a FontFace, shapes text into
 * glyph numbers that serve directly as two-byte codes, and on write embeds the subset of glyphs
 * drawn, with a width array and a map back to characters. StandardFont maps characters to one-byte
 * Windows Latin codes of the built-in Helvetica, falling back to the unaccented letter and then to
 * '?', and writes only a small dictionary. Both get the codes drawn as a UsedCodes map, so write
 * comes after the text set in that font has been drawn.
 */
#include "document/pdf_font.h"

#include <QHash>
#include <QString>

using PdfSyntax::appendNumber;
using PdfSyntax::appendOperand;

namespace {

QByteArray hex4(unsigned value)
{
    // Pads to four uppercase hex digits, so 0x41 gives "0041". Larger values would give more
    // digits, but the callers pass only 16-bit codes and surrogate units.
    return QByteArray::number(value, 16).rightJustified(4, '0').toUpper();
}

// The character as UTF-16 in hexadecimal, two code units for one beyond the first plane.
QByteArray utf16Hex(char32_t codePoint)
{
    // Example: U+1F600 gives offset 0xF600, whose top ten bits 0x3D and low ten bits 0x200 make
    // D83D DE00.
    if (codePoint < 0x10000)
        return hex4(codePoint);
    const char32_t offset = codePoint - 0x10000;
    return hex4(0xD800 + (offset >> 10)) + hex4(0xDC00 + (offset & 0x3FF));
}

// The map from the codes drawn back to the characters, so that copying and searching the text
// give the characters that were written. The missing-glyph box (code 0) carries its text with
// it in the page instead.
QByteArray toUnicodeMap(UsedCodes used)
{
    // `used` is taken by value, so this erase leaves the caller's map as it was.
    used.erase(0);
    QByteArray map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // A block holds at most a hundred entries.
    auto entry = used.begin();
    while (entry != used.end()) {
        // entry advances inside the inner loop, so the outer loop ends once every code is written.
        // With 250 codes this writes blocks of 100, 100 and 50.
        const qsizetype count = std::min<qsizetype>(100, qsizetype(std::distance(entry, used.end())));
        map += QByteArray::number(count) + " beginbfchar\n";
        for (qsizetype i = 0; i < count; ++i, ++entry)
            map += '<' + hex4(entry->first) + "> <" + utf16Hex(entry->second) + ">\n";
        map += "endbfchar\n";
    }
    // Closes the CMap program after the last block. When nothing is left after erasing code 0, the
    // map has no bfchar block at all.
    return map + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// "ABCDEF+": the six capitals that tell this subset of the face from another one.
QByteArray subsetTag(const UsedCodes &used)
{
    // Mixes each code into a 32-bit hash in ascending order, because std::map iterates sorted. The
    // same set of codes always gives the same tag, and a different set usually gives another.
    quint32 hash = 2166136261U;
    for (const auto &[code, codePoint] : used)
        hash = (hash ^ code) * 16777619U;
    QByteArray tag;
    // Reads the hash as base-26 digits, lowest first, each one a capital from A to Z. Only the six
    // lowest digits are used.
    for (int i = 0; i < 6; ++i, hash /= 26)
        tag += char('A' + hash % 26);
    return tag + '+';
}

// The advances as a PDF array: runs of consecutive codes share one entry.
QByteArray widthsArray(const UsedCodes &used, const std::function<double(quint16)> &advance)
{
    QByteArray widths = "[";
    // Starts at -2 so that code 0 does not count as following a previous code and opens its own
    // run.
    int previous = -2;
    for (const auto &[code, codePoint] : used) {
        // A gap closes the run before it, unless none is open yet, and opens a new one with its
        // first code. Codes 3, 4, 5 and 9 give "[3 [w3 w4 w5] 9 [w9]]".
        if (code != previous + 1) {
            if (previous >= 0)
                widths += "] ";
            widths += QByteArray::number(code) + " [";
        } else {
            widths += ' ';
        }
        appendNumber(widths, advance(code));
        previous = code;
    }
    // An empty map gives "[]". Otherwise both the last run and the outer array are closed.
    return widths + (previous >= 0 ? "]]" : "]");
}

// What a reader copies for a glyph that stands for `characters`: the character, or the one
// character they compose to (a letter and its mark drawn as one accented glyph).
char32_t copiedCharacter(QStringView characters)
{
    // `characters` must not be empty; shape always passes at least one character.
    const char32_t first = characters.front().unicode();
    if (characters.size() == 1)
        return first;
    // A surrogate pair is a single character beyond the first plane.
    if (characters.size() == 2 && QChar::isHighSurrogate(first) && characters[1].isLowSurrogate())
        return QChar::surrogateToUcs4(characters[0], characters[1]);
    // Several characters drawn as one glyph: "s" followed by the combining comma below composes to
    // ș, and that is what gets copied. When they do not compose to one character, the first code
    // point stands for the glyph.
    const QString composed = characters.toString().normalized(QString::NormalizationForm_C);
    return composed.size() == 1 ? char32_t(composed.front().unicode()) : characters.toString().toUcs4().constFirst();
}

} // namespace

// m_face is declared, and so initialised, before the two members computed from it. With 2048 units
// per em, m_thousandthsPerUnit is 1000/2048, so an advance of 1229 units becomes about 600.
EmbeddedFont::EmbeddedFont(std::unique_ptr<FontFace> face)
    : m_face(std::move(face)), m_bold(m_face->isBold()), m_thousandthsPerUnit(1000.0 / m_face->unitsPerEm())
{
    // Every glyph's width, which the writer asks for each glyph it draws.
    m_widths.resize(std::size_t(m_face->glyphCount()));
    // Indexed by glyph number, which is also the code the text uses, so width() is a plain lookup.
    for (std::size_t glyph = 0; glyph < m_widths.size(); ++glyph)
        m_widths[glyph] = float(thousandths(m_face->advanceWidth(quint32(glyph))));
    // Caches the first 0x250 code points. lookUp needs m_face and m_thousandthsPerUnit, and both
    // are set before this body runs.
    for (char32_t c = 0; c < m_latin.size(); ++c)
        m_latin[c] = lookUp(c);
}

// A face that FontFace cannot load gives null rather than an EmbeddedFont with no face.
std::shared_ptr<const EmbeddedFont> EmbeddedFont::fromData(const QByteArray &data)
{
    std::unique_ptr<FontFace> face = FontFace::fromData(data);
    return face ? std::make_shared<const EmbeddedFont>(std::move(face)) : nullptr;
}

std::shared_ptr<const EmbeddedFont> EmbeddedFont::fromFile(const QString &path, unsigned index)
{
    std::unique_ptr<FontFace> face = FontFace::fromFile(path, index);
    return face ? std::make_shared<const EmbeddedFont>(std::move(face)) : nullptr;
}

bool EmbeddedFont::hasGlyph(char32_t codePoint) const
{
    // Glyph 0 is the face's missing-glyph box, so a character the face maps to 0 counts as not
    // drawn by this face.
    return glyph(codePoint).code != 0;
}

ShapedGlyph EmbeddedFont::glyph(char32_t codePoint) const
{
    // Code points below 0x250 come from the cache filled in the constructor; any other asks the
    // face each time.
    return codePoint < m_latin.size() ? m_latin[codePoint] : lookUp(codePoint);
}

ShapedGlyph EmbeddedFont::lookUp(char32_t codePoint) const
{
    // The glyph number is cut to 16 bits so it can serve as the code written in the text.
    const quint32 glyph = m_face->glyphIndex(codePoint);
    return {codePoint, quint16(glyph), float(thousandths(m_face->advanceWidth(glyph)))};
}

void EmbeddedFont::shape(QStringView text, qsizetype from, qsizetype to, std::vector<PlacedGlyph> &out) const
{
    // One buffer per thread, reused across calls and cleared first. This lets a const font shape
    // text on several threads without sharing the buffer.
    thread_local std::vector<FaceGlyph> shaped;
    shaped.clear();
    m_face->shape(text, from, to, shaped);
    out.reserve(out.size() + shaped.size());
    for (std::size_t i = 0; i < shaped.size(); ++i) {
        const FaceGlyph &glyph = shaped[i];
        // A glyph stands for the characters up to where the next glyph starts, or up to `to` for
        // the last glyph. If the next glyph starts at the same index or earlier, max keeps the
        // slice to one character. Example: s plus a combining comma shaped to one glyph at 0, with
        // to = 2, gives a two-character slice that composes to ș.
        const qsizetype end = i + 1 < shaped.size() ? shaped[i + 1].at : to;
        out.push_back({glyph.at,
                       {copiedCharacter(text.sliced(glyph.at, std::max(end, glyph.at + 1) - glyph.at)),
                        quint16(glyph.glyph), float(thousandths(glyph.advance)), float(thousandths(glyph.xOffset)),
                        float(thousandths(glyph.yOffset))}});
    }
}

double EmbeddedFont::width(quint16 code) const
{
    // A code beyond the face's glyph count has width 0.
    return code < m_widths.size() ? m_widths[code] : 0;
}

double EmbeddedFont::thousandths(int fontUnits) const
{
    return fontUnits * m_thousandthsPerUnit;
}

double EmbeddedFont::ascent() const
{
    return thousandths(m_face->ascender());
}

double EmbeddedFont::descent() const
{
    // The opposite of the face's descender, so a negative descender gives a positive depth below
    // the baseline, as StandardFont's 207 is.
    return -thousandths(m_face->descender());
}

void EmbeddedFont::write(PdfObjectWriter &writer, int number, const UsedCodes &used) const
{
    // All four numbers are reserved before anything is written, so each dictionary can refer to
    // objects written after it. The writer records offsets by number, so the order of writing does
    // not matter.
    const int descendant = writer.reserve();
    const int descriptor = writer.reserve();
    const int file = writer.reserve();
    const int toUnicode = writer.reserve();
    // The same tagged name goes into the font, the descendant and the descriptor.
    const QByteArray name = '/' + subsetTag(used) + m_face->postScriptName();

    writer.write(number, "<< /Type /Font /Subtype /Type0 /BaseFont " + name +
                             " /Encoding /Identity-H /DescendantFonts [" + QByteArray::number(descendant) +
                             " 0 R] /ToUnicode " + QByteArray::number(toUnicode) + " 0 R >>");
    // Glyph outlines in CFF make a CID font of type 0, whose codes are glyph numbers as they are.
    const bool cff = m_face->hasCffOutlines();
    const QByteArray widths = widthsArray(used, [this](quint16 glyph) { return width(glyph); });
    // Only TrueType outlines get /CIDToGIDMap /Identity, which keeps their codes equal to glyph
    // numbers as well.
    writer.write(descendant, "<< /Type /Font /Subtype " + QByteArray(cff ? "/CIDFontType0" : "/CIDFontType2") +
                                 " /BaseFont " + name +
                                 " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                                 " /FontDescriptor " +
                                 QByteArray::number(descriptor) + " 0 R" +
                                 QByteArray(cff ? "" : " /CIDToGIDMap /Identity") + " /W " + widths + " >>");

    const FontFace::Box box = m_face->boundingBox();
    // The flags value is 32, with its low bit also set for a fixed-pitch face.
    QByteArray description = "<< /Type /FontDescriptor /FontName " + name + " /Flags " +
                             QByteArray::number(m_face->isFixedPitch() ? 33 : 32) + " /FontBBox [";
    // The box edges are converted from font units to thousandths, in the order left, bottom,
    // right, top.
    for (const int edge : {box.xMin, box.yMin, box.xMax, box.yMax})
        appendOperand(description, thousandths(edge));
    description += "] /ItalicAngle ";
    // appendOperand's trailing space separates each value from the next key.
    appendOperand(description, m_face->italicAngle());
    description += "/Ascent ";
    appendOperand(description, ascent());
    description += "/Descent ";
    // Negated back, so the descriptor gets the face's descender with its own sign.
    appendOperand(description, -descent());
    description += "/CapHeight ";
    appendOperand(description, thousandths(m_face->capHeight()));
    description += "/StemV " + QByteArray(m_bold ? "120" : "80") + (cff ? " /FontFile3 " : " /FontFile2 ") +
                   QByteArray::number(file) + " 0 R >>";
    writer.write(descriptor, description);

    QList<quint16> glyphs;
    glyphs.reserve(qsizetype(used.size()));
    // The map is sorted by code, so the subset is asked for glyphs in ascending order; code 0 is
    // included when it was drawn.
    for (const auto &[code, codePoint] : used)
        glyphs.append(code);
    const QByteArray subset = m_face->subset(glyphs);
    // A CFF face is embedded as an OpenType subset. A TrueType face instead records in /Length1
    // the subset's size before writeStream deflates it.
    writer.writeStream(file, cff ? QByteArray("/Subtype /OpenType") : "/Length1 " + QByteArray::number(subset.size()),
                       subset);
    // The ToUnicode stream needs no entries beyond the length and filter that writeStream adds.
    writer.writeStream(toUnicode, {}, toUnicodeMap(used));
}

namespace {

// Helvetica's advances for the printable ASCII characters, from the space to the tilde.
constexpr std::array<quint16, 95> kHelveticaAscii = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333,  278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
    611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667,  611, 722, 667, 944, 667,
    667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278,  556, 556, 222, 222, 500,
    222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500,  500, 334, 260, 334, 584};
// Same layout as the regular table, for the bold face: entry = code - 0x20.
constexpr std::array<quint16, 95> kHelveticaBoldAscii = {
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611, 975, 722, 722, 722, 722, 667,
    611, 778, 722, 278, 556, 722, 611, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667,
    667, 611, 333, 278, 333, 584, 556, 333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556,
    278, 889, 611, 611, 611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584};

// The Windows Latin codes from 0x80 to 0x9F: the character each stands for and its advance in
// the regular and the bold face (0 where the code is unused).
struct WindowsCode {
    char32_t codePoint;
    quint16 regular;
    quint16 bold;
};
// Indexed by code - 0x80. Rows with code point 0 mark codes with no character, and windowsCode
// skips them.
constexpr std::array<WindowsCode, 32> kWindowsSpecials = {{
    {0x20AC, 556, 556},
    {0, 0, 0},
    {0x201A, 222, 278},
    {0x0192, 556, 556},
    {0x201E, 333, 500},
    {0x2026, 1000, 1000},
    {0x2020, 556, 556},
    {0x2021, 556, 556},
    {0x02C6, 333, 333},
    {0x2030, 1000, 1000},
    {0x0160, 667, 667},
    {0x2039, 333, 333},
    {0x0152, 1000, 1000},
    {0, 0, 0},
    {0x017D, 611, 611},
    {0, 0, 0},
    {0, 0, 0},
    {0x2018, 222, 278},
    {0x2019, 222, 278},
    {0x201C, 333, 500},
    {0x201D, 333, 500},
    {0x2022, 350, 350},
    {0x2013, 556, 556},
    {0x2014, 1000, 1000},
    {0x02DC, 333, 333},
    {0x2122, 1000, 1000},
    {0x0161, 500, 556},
    {0x203A, 333, 333},
    {0x0153, 944, 944},
    {0, 0, 0},
    {0x017E, 500, 500},
    {0x0178, 667, 667},
}};

// The Latin-1 signs from the no-break space to the inverted question mark.
constexpr std::array<quint16, 32> kLatin1Signs = {278, 333, 556, 556, 556, 556, 260, 556, 333, 737, 370,
                                                  556, 584, 333, 737, 333, 400, 584, 333, 333, 333, 556,
                                                  537, 278, 333, 333, 365, 556, 834, 834, 834, 611};

// The Windows Latin code of a character, or 0 when it has none.
quint8 windowsCode(char32_t codePoint)
{
    // Printable ASCII and 0xA0 to 0xFF have the same values in Windows Latin, so each is its own
    // code. 0x7F and the control characters get no code here.
    if ((codePoint >= 0x20 && codePoint < 0x7F) || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return quint8(codePoint);
    // Otherwise a linear search of the 32 specials, so U+20AC gives 0x80. The codePoint != 0 test
    // keeps the unused rows from matching.
    for (std::size_t i = 0; i < kWindowsSpecials.size(); ++i) {
        if (kWindowsSpecials[i].codePoint == codePoint && codePoint != 0)
            return quint8(0x80 + i);
    }
    return 0;
}

// The letter without its accents ("ș" gives "s"), or the character itself.
char32_t baseLetter(char32_t codePoint)
{
    // Takes the first character of the decomposition: ș (U+0219) decomposes to s and a comma
    // below, so it gives s. A character with no decomposition returns itself.
    const QString decomposed = QChar::decomposition(codePoint);
    return decomposed.isEmpty() ? codePoint : decomposed.at(0).unicode();
}

} // namespace

std::shared_ptr<const StandardFont> StandardFont::helvetica(bool bold)
{
    // Two instances, each made once on first use, so every caller asking for the same weight
    // shares one font.
    static const auto regularFace = std::make_shared<const StandardFont>(false);
    static const auto boldFace = std::make_shared<const StandardFont>(true);
    return bold ? boldFace : regularFace;
}

float StandardFont::advance(quint8 code) const
{
    // Each range is indexed from its first code, so 'A' (0x41) reads entry 0x21 of the ASCII
    // table.
    if (code >= 0x20 && code < 0x7F)
        return (m_bold ? kHelveticaBoldAscii : kHelveticaAscii)[code - 0x20];
    if (code >= 0x80 && code < 0xA0) {
        const WindowsCode &special = kWindowsSpecials[code - 0x80];
        return m_bold ? special.bold : special.regular;
    }
    // The signs from 0xA0 to 0xBF have the same advance in both weights.
    if (code >= 0xA0 && code < 0xC0)
        return kLatin1Signs[code - 0xA0];
    switch (code) {
    case 0xC6: // Æ
        return 1000;
    case 0xD7: // ×
    case 0xF7: // ÷
        return 584;
    case 0xDF: // ß
        return 611;
    case 0xE6: // æ
        return 889;
    default: {
        // An accented letter is as wide as the letter (ð, ø and þ as an o, Ð, Ø and Þ as an O).
        const char32_t base = baseLetter(code);
        // Example: é (0xE9) takes e's advance from the ASCII table. A letter without a base below
        // 0x7F uses O when its code is below 0xE0 and o from 0xE0 on.
        if (base < 0x7F)
            return advance(quint8(base));
        return advance(code < 0xE0 ? 'O' : 'o');
    }
    }
}

bool StandardFont::hasGlyph(char32_t codePoint) const
{
    // Agrees with glyph(): true exactly when that method would not fall back to '?'.
    return windowsCode(codePoint) != 0 || windowsCode(baseLetter(codePoint)) != 0;
}

void StandardFont::shape(QStringView text, qsizetype from, qsizetype to, std::vector<PlacedGlyph> &out) const
{
    // One glyph per character, with no kerning or composition. A surrogate pair is read as one
    // character, and `start` keeps the index of its first unit.
    for (qsizetype at = from; at < to; ++at) {
        char32_t c = text[at].unicode();
        const qsizetype start = at;
        if (QChar::isHighSurrogate(c) && at + 1 < to && text[at + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(text[at], text[at + 1]), ++at;
        out.push_back({start, glyph(c)});
    }
}

ShapedGlyph StandardFont::glyph(char32_t codePoint) const
{
    // Tries the character's own code, then its base letter's code (ș gives s), then '?'. The
    // returned codePoint stays the original character.
    quint8 code = windowsCode(codePoint);
    if (code == 0)
        code = windowsCode(baseLetter(codePoint));
    if (code == 0)
        code = '?';
    return {codePoint, code, advance(code)};
}

void StandardFont::write(PdfObjectWriter &writer, int number, const UsedCodes &) const
{
    QByteArray widths;
    // Writes widths for every code from 32 to 255, 224 in all, to match /FirstChar and /LastChar.
    // Nothing is embedded, so `used` is not needed.
    for (int code = 0x20; code <= 0xFF; ++code)
        appendOperand(widths, advance(quint8(code)));
    writer.write(number, "<< /Type /Font /Subtype /Type1 /BaseFont /" +
                             QByteArray(m_bold ? "Helvetica-Bold" : "Helvetica") +
                             " /Encoding /WinAnsiEncoding /FirstChar 32 /LastChar 255 /Widths [" + widths + "] >>");
}
