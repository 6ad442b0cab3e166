/*
 * Reads a TrueType file's table directory and keeps each table as an offset and length into the
 * stored bytes. From those tables it reads the metrics, outline locations, style and PostScript
 * name, and maps code points to glyphs through sorted, disjoint ranges built from a format 12 or
 * format 4 cmap subtable. fromData runs directoryOf, readMetrics, readOutlines, unicodeRanges and
 * readStyle in that order: readOutlines needs the glyph count that readMetrics stores, and
 * readStyle starts from readMetrics' bold flag and ascender. subset copies the requested glyphs,
 * plus glyph 0 and every component they pull in, into a new file whose glyph indices are
 * unchanged. Every read goes through helpers that answer 0 past the end of their view.
 */
#include "document/truetype_font.h"

#include <QtEndian>
#include <algorithm>

namespace {

// Packs four ASCII characters big-endian, so tagOf("head") equals the tag that u32 reads from a
// directory record.
constexpr quint32 tagOf(const char (&name)[5])
{
    return quint32(uchar(name[0])) << 24 | quint32(uchar(name[1])) << 16 | quint32(uchar(name[2])) << 8 |
           quint32(uchar(name[3]));
}

constexpr quint32 kTrueTypeVersion = 0x00010000;
// directoryOf accepts this as well as kTrueTypeVersion; sfntOf always writes kTrueTypeVersion.
constexpr quint32 kAppleTrueTypeVersion = tagOf("true");
// The whole file's checksum plus head.checkSumAdjustment makes this.
constexpr quint32 kChecksumMagic = 0xB1B0AFBA;
// Short loca offsets count 2-byte words in 16 bits.
constexpr qsizetype kLargestShortLocaGlyf = 0xFFFF * 2;
// Format 12 group ends are clamped to this, the last Unicode code point.
constexpr char32_t kLastCodePoint = 0x10FFFF;
// readStyle marks the face bold when the OS/2 weight class is at or above this, in addition to
// head's macStyle bit.
constexpr int kBoldWeight = 600;

// Where the fields read lie in their tables, and how long a table must be to hold them.
namespace Head {
constexpr qsizetype kChecksumAdjustment = 8;
constexpr qsizetype kUnitsPerEm = 18;
constexpr qsizetype kXMin = 36; // then yMin, xMax, yMax
constexpr qsizetype kMacStyle = 44;
constexpr qsizetype kIndexToLocFormat = 50;
// readMetrics rejects a head table shorter than this.
constexpr qsizetype kSize = 54;
} // namespace Head
namespace Hhea {
constexpr qsizetype kAscender = 4;
constexpr qsizetype kDescender = 6;
constexpr qsizetype kLineGap = 8;
constexpr qsizetype kNumberOfHMetrics = 34;
// readMetrics rejects an hhea table shorter than this.
constexpr qsizetype kSize = 36;
} // namespace Hhea
namespace Maxp {
constexpr qsizetype kNumGlyphs = 4;
// readMetrics rejects a maxp table shorter than this.
constexpr qsizetype kSize = 6;
} // namespace Maxp
namespace Os2 {
constexpr qsizetype kWeightClass = 4;
// readStyle reads this only when the OS/2 version is 2 or more and the table reaches
// kCapHeightEnd.
constexpr qsizetype kCapHeight = 88; // from version 2 on
constexpr qsizetype kCapHeightEnd = 90;
} // namespace Os2
namespace Post {
// A signed 16.16 fixed-point value, which readStyle divides by 65536; for example, 0xFFF40000
// gives -12.0.
constexpr qsizetype kItalicAngle = 4;
constexpr qsizetype kIsFixedPitch = 12;
constexpr qsizetype kSize = 16;
} // namespace Post

// Composite glyph component flags.
constexpr quint16 kArgumentsAreWords = 0x0001;
// componentsOf uses these flags to skip each component's arguments and transform and to find the
// next record.
constexpr quint16 kHasScale = 0x0008;
constexpr quint16 kMoreComponents = 0x0020;
constexpr quint16 kHasXYScale = 0x0040;
constexpr quint16 kHasTwoByTwo = 0x0080;

// Reads answer 0 past the end of `bytes`, so that no length or offset in a file can make them
// leave it; whether a table is long enough to be usable is checked where it is parsed.
bool holds(QByteArrayView bytes, qsizetype at, qsizetype count)
{
    // The check is count <= size - at rather than at + count <= size, so a huge count cannot
    // overflow the sum; at is tested first, so size - at is never negative. For example, with 10
    // bytes, at 8 with count 2 holds, but count 3 does not.
    return at >= 0 && count >= 0 && at <= bytes.size() && count <= bytes.size() - at;
}

quint16 u16(QByteArrayView bytes, qsizetype at)
{
    return holds(bytes, at, 2) ? qFromBigEndian<quint16>(bytes.data() + at) : 0;
}

qint16 s16(QByteArrayView bytes, qsizetype at)
{
    // Reinterprets the same 16 bits as signed, so the bytes FF FF read as -1.
    return qint16(u16(bytes, at));
}

quint32 u32(QByteArrayView bytes, qsizetype at)
{
    return holds(bytes, at, 4) ? qFromBigEndian<quint32>(bytes.data() + at) : 0;
}

void put16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToBigEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void padTo4(QByteArray &out)
{
    // Appends 0 to 3 zero bytes: a size of 5 gets 3, and a size of 8 gets none.
    out.append((4 - out.size() % 4) % 4, '\0');
}

// The sum of the big-endian 32-bit words, a last partial word padded with zeros.
quint32 checksum(QByteArrayView bytes)
{
    quint32 sum = 0;
    // Each byte is shifted by its place in its word, and the sum wraps modulo 2^32; for example,
    // the bytes 01 02 add 0x01020000.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        sum += quint32(uchar(bytes[i])) << (24 - 8 * (i % 4));
    return sum;
}

// The glyphs a composite glyph is built from; none for a simple or empty glyph.
QList<quint16> componentsOf(QByteArrayView glyph)
{
    constexpr qsizetype kGlyphHeaderSize = 10;
    QList<quint16> components;
    // A negative contour count marks a composite glyph; an empty view reads 0 and so yields no
    // components.
    if (s16(glyph, 0) >= 0)
        return components;
    quint16 flags = 0;
    qsizetype at = kGlyphHeaderSize;
    do {
        // A truncated record ends the walk, keeping the components read so far.
        if (!holds(glyph, at, 4))
            break;
        flags = u16(glyph, at);
        components.append(u16(glyph, at + 2));
        // A record's flags and glyph index take 4 bytes, then its two arguments take 2 bytes each
        // with kArgumentsAreWords, else 1 byte each. With kArgumentsAreWords and kHasScale, for
        // example, the record takes 4 + 4 + 2 = 10 bytes.
        at += 4 + ((flags & kArgumentsAreWords) ? 4 : 2);
        at += (flags & kHasScale) ? 2 : (flags & kHasXYScale) ? 4 : (flags & kHasTwoByTwo) ? 8 : 0;
    } while (flags & kMoreComponents);
    return components;
}

// The characters of a name string that a PDF name holds as they are; `unitSize` is 2 for
// UTF-16BE and 1 for Mac Roman.
QByteArray pdfNameCharacters(QByteArrayView text, qsizetype unitSize)
{
    // Delimiters are dropped along with everything outside printable ASCII, so the name string "My
    // Font-Bold" gives MyFont-Bold.
    static constexpr QByteArrayView kDelimiters("()<>[]{}/%#");
    QByteArray name;
    for (qsizetype at = 0; at + unitSize <= text.size(); at += unitSize) {
        const quint16 unit = unitSize == 2 ? u16(text, at) : uchar(text[at]);
        if (unit >= 0x21 && unit <= 0x7E && !kDelimiters.contains(char(unit)))
            name.append(char(unit));
    }
    return name;
}

QByteArray postScriptNameOf(QByteArrayView name)
{
    constexpr quint16 kPostScriptNameId = 6;
    constexpr qsizetype kRecordSize = 12;
    // The name table header holds the record count at 2 and the string storage offset at 4, and
    // its 12-byte records start at 6.
    const qsizetype count = u16(name, 2);
    const qsizetype storage = u16(name, 4);
    QByteArray windows;
    QByteArray mac;
    // The loop stops at the first record that would pass the table's end, even if the count claims
    // more.
    for (qsizetype i = 0; holds(name, 6, (i + 1) * kRecordSize) && i < count; ++i) {
        const qsizetype record = 6 + i * kRecordSize;
        const quint16 platform = u16(name, record);
        const quint16 encoding = u16(name, record + 2);
        const qsizetype length = u16(name, record + 8);
        // A string's offset counts from the start of string storage.
        const qsizetype offset = storage + u16(name, record + 10);
        if (u16(name, record + 6) != kPostScriptNameId || !holds(name, offset, length))
            continue;
        const QByteArrayView text = name.sliced(offset, length);
        // The first Windows record that yields characters wins over any Mac Roman one; a record
        // that yields none leaves its slot empty, so a later record may fill it.
        if (windows.isEmpty() && platform == 3 && (encoding == 0 || encoding == 1 || encoding == 10))
            windows = pdfNameCharacters(text, 2);
        else if (mac.isEmpty() && platform == 1 && encoding == 0)
            mac = pdfNameCharacters(text, 1);
    }
    // When neither platform yields a usable name, the result is "Font".
    return !windows.isEmpty() ? windows : !mac.isEmpty() ? mac : QByteArrayLiteral("Font");
}

bool isUnicodeSubtable(quint16 format, quint16 platform, quint16 encoding)
{
    // Format 12 counts only as Windows 3/10 or Unicode-platform encodings 4 and 6; format 4 counts
    // as Windows 3/1 or any Unicode-platform encoding.
    if (format == 12)
        return (platform == 3 && encoding == 10) || (platform == 0 && (encoding == 4 || encoding == 6));
    return format == 4 && ((platform == 3 && encoding == 1) || platform == 0);
}

// A font file from its tables: the directory sorted by tag, each table 4-byte aligned, the
// checksums filled in, head's checkSumAdjustment last.
QByteArray sfntOf(QList<std::pair<quint32, QByteArray>> tables)
{
    // The directory is written in ascending tag order, as the sfnt format requires.
    std::sort(tables.begin(), tables.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    const auto count = quint16(tables.size());
    // power becomes the largest power of two not above count, and log its exponent; for 6 tables
    // that gives power 4, log 2, a searchRange of 64 and a rangeShift of 96 - 64 = 32.
    quint16 power = 1;
    quint16 log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    QByteArray out;
    put32(out, kTrueTypeVersion);
    put16(out, count);
    put16(out, power * 16);
    put16(out, log);
    put16(out, count * 16 - power * 16);
    // The first table starts after the 12-byte header and a 16-byte record per table. Each offset
    // then advances by its table's length rounded up to 4, which matches the padding the second
    // loop writes.
    auto offset = quint32(12 + 16 * count);
    qsizetype headOffset = -1;
    for (const auto &[tag, bytes] : tables) {
        // head's position is remembered so its checkSumAdjustment can be patched after the whole
        // file is summed.
        if (tag == tagOf("head"))
            headOffset = offset;
        put32(out, tag);
        put32(out, checksum(bytes));
        put32(out, offset);
        put32(out, quint32(bytes.size()));
        offset += quint32((bytes.size() + 3) / 4 * 4);
    }
    for (const auto &table : tables) {
        out.append(table.second);
        padTo4(out);
    }
    // subset zeroes the adjustment field before this, so head's own checksum and the file sum are
    // both taken with it at zero.
    qToBigEndian(quint32(kChecksumMagic - checksum(out)), out.data() + headOffset + Head::kChecksumAdjustment);
    return out;
}

} // namespace

std::optional<TrueTypeFont> TrueTypeFont::fromData(const QByteArray &data)
{
    // The font is rejected without a valid directory, usable metrics and outlines, and a non-empty
    // Unicode mapping. Style fields fall back when their tables are missing, and m_data holds the
    // bytes that every span points into.
    const std::optional<Directory> tables = directoryOf(data);
    if (!tables)
        return std::nullopt;
    TrueTypeFont font;
    font.m_data = data;
    if (!font.readMetrics(*tables) || !font.readOutlines(*tables))
        return std::nullopt;
    font.m_codes = unicodeRanges(font.bytes(tables->value(tagOf("cmap"))));
    // A missing or unusable cmap gives no ranges, which rejects the font.
    if (font.m_codes.isEmpty())
        return std::nullopt;
    font.readStyle(*tables);
    return font;
}

quint16 TrueTypeFont::glyphIndex(char32_t codePoint) const
{
    // upper_bound finds the first range starting after codePoint, so the range before it is the
    // only candidate. For example, with a range 0x20..0x7E starting at glyph 3, code 0x41 maps to
    // 3 + 0x21 = 36.
    const auto after = std::upper_bound(m_codes.cbegin(), m_codes.cend(), codePoint,
                                        [](char32_t c, const CodeRange &range) { return c < range.first; });
    if (after == m_codes.cbegin())
        return 0;
    const CodeRange &range = *std::prev(after);
    if (codePoint > range.last)
        return 0;
    const quint32 glyph = range.firstGlyph + (codePoint - range.first);
    // A glyph past the font's glyph count maps to 0.
    return glyph < quint32(glyphCount()) ? quint16(glyph) : 0;
}

int TrueTypeFont::advanceWidth(quint16 glyph) const
{
    // readMetrics succeeds only with at least one glyph, so m_advances[0] exists.
    return glyph < m_advances.size() ? m_advances[glyph] : m_advances[0];
}

int TrueTypeFont::glyphCount() const
{
    return int(m_advances.size());
}

int TrueTypeFont::unitsPerEm() const
{
    return m_unitsPerEm;
}

int TrueTypeFont::ascender() const
{
    return m_ascender;
}

int TrueTypeFont::descender() const
{
    return m_descender;
}

int TrueTypeFont::lineGap() const
{
    return m_lineGap;
}

TrueTypeFont::Box TrueTypeFont::boundingBox() const
{
    return m_boundingBox;
}

int TrueTypeFont::capHeight() const
{
    return m_capHeight;
}

double TrueTypeFont::italicAngle() const
{
    return m_italicAngle;
}

bool TrueTypeFont::isBold() const
{
    return m_bold;
}

bool TrueTypeFont::isFixedPitch() const
{
    return m_fixedPitch;
}

QByteArray TrueTypeFont::postScriptName() const
{
    return m_postScriptName;
}

QByteArray TrueTypeFont::subset(const QList<quint16> &glyphs) const
{
    const QList<bool> keep = glyphsToKeep(glyphs);
    QByteArray glyf;
    QList<quint32> offsets;
    offsets.reserve(glyphCount() + 1);
    // Every glyph keeps a loca entry, so indices stay the same in the subset; a dropped glyph's
    // entry equals the next one's, making it empty.
    for (int glyph = 0; glyph < glyphCount(); ++glyph) {
        offsets.append(quint32(glyf.size()));
        if (keep[glyph]) {
            glyf.append(glyphData(glyph));
            // Padding each kept glyph to 4 keeps every offset even, which the halved short loca
            // needs.
            padTo4(glyf);
        }
    }
    offsets.append(quint32(glyf.size()));

    // A short loca stores offset / 2 in 16 bits, so it can reach at most 131070 bytes of glyf.
    const bool longLoca = glyf.size() > kLargestShortLocaGlyf;
    QByteArray loca;
    for (const quint32 offset : offsets) {
        if (longLoca)
            put32(loca, offset);
        else
            put16(loca, quint16(offset / 2));
    }
    QByteArray head = bytes(m_head).toByteArray();
    // The adjustment is zeroed for sfntOf's sums, and the index format is rewritten to match the
    // loca chosen above.
    qToBigEndian(quint32(0), head.data() + Head::kChecksumAdjustment);
    qToBigEndian(quint16(longLoca ? 1 : 0), head.data() + Head::kIndexToLocFormat);

    // The subset carries no cmap, name, OS/2 or post table.
    QList<std::pair<quint32, QByteArray>> tables{
        {tagOf("head"), head},
        {tagOf("hhea"), bytes(m_hhea).toByteArray()},
        {tagOf("maxp"), bytes(m_maxp).toByteArray()},
        {tagOf("hmtx"), bytes(m_hmtx).toByteArray()},
        {tagOf("loca"), loca},
        {tagOf("glyf"), glyf},
    };
    // Hinting tables are copied unchanged, since glyph indices are kept.
    for (const auto &[tag, span] : m_hintingTables)
        tables.append({tag, bytes(span).toByteArray()});
    return sfntOf(tables);
}

std::optional<TrueTypeFont::Directory> TrueTypeFont::directoryOf(QByteArrayView data)
{
    constexpr qsizetype kHeaderSize = 12;
    constexpr qsizetype kRecordSize = 16;
    const quint32 version = u32(data, 0);
    const qsizetype count = u16(data, 4);
    // The table records, 16 bytes each, must fit after the 12-byte header.
    if ((version != kTrueTypeVersion && version != kAppleTrueTypeVersion) ||
        !holds(data, kHeaderSize, count * kRecordSize))
        return std::nullopt;
    Directory tables;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype record = kHeaderSize + i * kRecordSize;
        const Span span{u32(data, record + 8), u32(data, record + 12)};
        // A single table reaching past the file rejects the whole font.
        if (!holds(data, span.offset, span.length))
            return std::nullopt;
        // The first of a repeated tag counts.
        if (const quint32 tag = u32(data, record); !tables.contains(tag))
            tables.insert(tag, span);
    }
    return tables;
}

// The full-repertoire subtable first, as it alone reaches past U+FFFF; a subtable that maps
// nothing (a broken one) gives way to the next.
QList<TrueTypeFont::CodeRange> TrueTypeFont::unicodeRanges(QByteArrayView cmap)
{
    // The cmap header holds the subtable count at 2, followed by 8-byte encoding records.
    const qsizetype count = u16(cmap, 2);
    if (!holds(cmap, 4, count * 8))
        return {};
    // Every format 12 candidate is tried before any format 4 one.
    for (const quint16 wanted : {12, 4}) {
        for (qsizetype i = 0; i < count; ++i) {
            const qsizetype record = 4 + i * 8;
            const qsizetype offset = u32(cmap, record + 4);
            if (!holds(cmap, offset, 2) || u16(cmap, offset) != wanted ||
                !isUnicodeSubtable(wanted, u16(cmap, record), u16(cmap, record + 2)))
                continue;
            // The length fields of the subtables are often wrong: the table's end bounds them.
            const QByteArrayView subtable = cmap.sliced(offset);
            QList<CodeRange> ranges = wanted == 12 ? format12Ranges(subtable) : format4Ranges(subtable);
            if (!ranges.isEmpty())
                return ranges;
        }
    }
    return {};
}

// Segments overlapping an earlier one lose their shared code points, which keeps the ranges
// disjoint and bounds the work by the 65536 code points of the BMP.
QList<TrueTypeFont::CodeRange> TrueTypeFont::format4Ranges(QByteArrayView subtable)
{
    // segCountX2 is halved. After the end codes at 14 and a 2-byte pad come the start codes,
    // deltas and range offsets; with 4 segments these lie at 14, 24, 32 and 40.
    const qsizetype segments = u16(subtable, 6) / 2;
    const qsizetype ends = 14;
    const qsizetype starts = ends + 2 * segments + 2;
    const qsizetype deltas = starts + 2 * segments;
    const qsizetype rangeOffsets = deltas + 2 * segments;
    if (!holds(subtable, rangeOffsets, 2 * segments))
        return {};
    QList<CodeRange> ranges;
    char32_t next = 0;
    for (qsizetype i = 0; i < segments; ++i) {
        const char32_t start = u16(subtable, starts + 2 * i);
        const char32_t end = u16(subtable, ends + 2 * i);
        const quint16 delta = u16(subtable, deltas + 2 * i);
        const qsizetype rangeOffset = u16(subtable, rangeOffsets + 2 * i);
        // Starting at next skips code points already mapped by an earlier segment; a segment whose
        // start exceeds its end maps nothing.
        for (char32_t codePoint = std::max(start, next); codePoint <= end; ++codePoint) {
            quint16 glyph = 0;
            if (rangeOffset == 0) {
                // Adding delta wraps modulo 65536, so code 0x41 with delta 0xFFE3 gives glyph 36.
                glyph = quint16(codePoint + delta);
            } else {
                // idRangeOffset counts from its own position into glyphIdArray.
                glyph = u16(subtable, rangeOffsets + 2 * i + rangeOffset + 2 * qsizetype(codePoint - start));
                // A zero from the glyph array means no glyph and stays zero rather than taking the
                // delta.
                if (glyph != 0)
                    glyph = quint16(glyph + delta);
            }
            // appendMapping drops glyph 0 and merges consecutive mappings.
            appendMapping(ranges, codePoint, glyph);
        }
        next = std::max<char32_t>(next, end + 1);
    }
    return ranges;
}

QList<TrueTypeFont::CodeRange> TrueTypeFont::format12Ranges(QByteArrayView subtable)
{
    constexpr qsizetype kGroupsStart = 16;
    constexpr qsizetype kGroupSize = 12;
    // The group count sits at 12, and each 12-byte group, from 16 on, holds a start code, an end
    // code and a start glyph.
    const qsizetype count = u32(subtable, 12);
    if (!holds(subtable, kGroupsStart, count * kGroupSize))
        return {};
    QList<CodeRange> groups;
    groups.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype group = kGroupsStart + i * kGroupSize;
        groups.append({u32(subtable, group), std::min(u32(subtable, group + 4), quint32(kLastCodePoint)),
                       u32(subtable, group + 8)});
    }
    // The stable sort keeps file order among groups with the same start, so the first such group
    // wins.
    std::stable_sort(groups.begin(), groups.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    QList<CodeRange> ranges;
    char32_t next = 0;
    for (const CodeRange &group : std::as_const(groups)) {
        // An overlapping group is trimmed to start at next and its glyph is shifted by the trimmed
        // amount. For example, a group 0x41..0x5A at glyph 10, with next at 0x50, becomes
        // 0x50..0x5A at glyph 25.
        const char32_t first = std::max(group.first, next);
        const quint64 firstGlyph = quint64(group.firstGlyph) + (first - group.first);
        // Groups that are wholly covered, or whose first glyph would pass 0xFFFF, are skipped;
        // 64-bit arithmetic keeps that test from wrapping.
        if (first > group.last || firstGlyph > 0xFFFF)
            continue;
        ranges.append({first, group.last, quint32(firstGlyph)});
        next = group.last + 1;
    }
    return ranges;
}

void TrueTypeFont::appendMapping(QList<CodeRange> &ranges, char32_t codePoint, quint16 glyph)
{
    if (glyph == 0)
        return;
    if (!ranges.isEmpty()) {
        CodeRange &last = ranges.last();
        // A mapping that continues the last range in both code point and glyph extends it; for
        // example, 0x41 to 36 followed by 0x42 to 37.
        if (last.last + 1 == codePoint && last.firstGlyph + (codePoint - last.first) == glyph) {
            last.last = codePoint;
            return;
        }
    }
    ranges.append({codePoint, codePoint, glyph});
}

bool TrueTypeFont::readMetrics(const Directory &tables)
{
    m_head = tables.value(tagOf("head"));
    m_hhea = tables.value(tagOf("hhea"));
    m_maxp = tables.value(tagOf("maxp"));
    m_hmtx = tables.value(tagOf("hmtx"));
    const QByteArrayView head = bytes(m_head);
    const QByteArrayView hhea = bytes(m_hhea);
    const QByteArrayView hmtx = bytes(m_hmtx);
    const qsizetype glyphs = u16(bytes(m_maxp), Maxp::kNumGlyphs);
    // The long-metric count is capped at the glyph count, and a count of 0 rejects the font.
    const qsizetype metrics = std::min<qsizetype>(u16(hhea, Hhea::kNumberOfHMetrics), glyphs);
    m_unitsPerEm = u16(head, Head::kUnitsPerEm);
    if (head.size() < Head::kSize || hhea.size() < Hhea::kSize || m_maxp.length < Maxp::kSize || m_unitsPerEm == 0 ||
        metrics == 0 || !holds(hmtx, 0, metrics * 4))
        return false;

    m_boundingBox = {s16(head, Head::kXMin), s16(head, Head::kXMin + 2), s16(head, Head::kXMin + 4),
                     s16(head, Head::kXMin + 6)};
    // Bit 0 of macStyle marks bold.
    m_bold = u16(head, Head::kMacStyle) & 1;
    m_ascender = s16(hhea, Hhea::kAscender);
    m_descender = s16(hhea, Hhea::kDescender);
    m_lineGap = s16(hhea, Hhea::kLineGap);
    m_advances.resize(glyphs);
    for (qsizetype glyph = 0; glyph < glyphs; ++glyph)
        m_advances[glyph] = u16(hmtx, 4 * std::min(glyph, metrics - 1));
    return true;
}

bool TrueTypeFont::readOutlines(const Directory &tables)
{
    // Format 0 is short loca and 1 is long; any other value rejects the font.
    const qint16 locaFormat = s16(bytes(m_head), Head::kIndexToLocFormat);
    m_longLoca = locaFormat == 1;
    m_loca = tables.value(tagOf("loca"));
    m_glyf = tables.value(tagOf("glyf"));
    // glyphData reads entry glyph + 1, so loca must hold glyphCount() + 1 entries.
    if ((locaFormat != 0 && locaFormat != 1) || !tables.contains(tagOf("glyf")) ||
        m_loca.length < (glyphCount() + 1) * (m_longLoca ? 4 : 2))
        return false;
    // These tables are kept for subset, which copies them unchanged.
    for (const quint32 tag : {tagOf("cvt "), tagOf("fpgm"), tagOf("prep")}) {
        if (tables.contains(tag))
            m_hintingTables.append({tag, tables.value(tag)});
    }
    return true;
}

void TrueTypeFont::readStyle(const Directory &tables)
{
    const QByteArrayView os2 = bytes(tables.value(tagOf("OS/2")));
    const QByteArrayView post = bytes(tables.value(tagOf("post")));
    const quint16 os2Version = u16(os2, 0);
    // The cap height is read only from OS/2 version 2 or later; a missing, zero or negative value
    // falls back to the ascender.
    const int capHeight = os2Version >= 2 && os2.size() >= Os2::kCapHeightEnd ? s16(os2, Os2::kCapHeight) : 0;
    m_capHeight = capHeight > 0 ? capHeight : m_ascender;
    m_bold = m_bold || u16(os2, Os2::kWeightClass) >= kBoldWeight;
    if (post.size() >= Post::kSize) {
        m_italicAngle = qint32(u32(post, Post::kItalicAngle)) / 65536.0;
        m_fixedPitch = u32(post, Post::kIsFixedPitch) != 0;
    }
    m_postScriptName = postScriptNameOf(bytes(tables.value(tagOf("name"))));
}

QByteArrayView TrueTypeFont::bytes(Span span) const
{
    return QByteArrayView(m_data).sliced(span.offset, span.length);
}

QByteArrayView TrueTypeFont::glyphData(int glyph) const
{
    const QByteArrayView loca = bytes(m_loca);
    // Short loca entries store halved offsets, so they are doubled here.
    const qsizetype start = m_longLoca ? qsizetype(u32(loca, 4 * glyph)) : 2 * qsizetype(u16(loca, 2 * glyph));
    const qsizetype end = m_longLoca ? qsizetype(u32(loca, 4 * glyph + 4)) : 2 * qsizetype(u16(loca, 2 * glyph + 2));
    const QByteArrayView glyf = bytes(m_glyf);
    // An empty, reversed or out-of-range entry gives an empty view, treated as a glyph with no
    // outline.
    if (start >= end || !holds(glyf, start, end - start))
        return {};
    return glyf.sliced(start, end - start);
}

QList<bool> TrueTypeFont::glyphsToKeep(const QList<quint16> &glyphs) const
{
    QList<bool> keep(glyphCount(), false);
    // Glyph 0 is always kept, and requested glyphs past the glyph count are ignored.
    QList<int> pending{0};
    for (const quint16 glyph : glyphs) {
        if (glyph < glyphCount())
            pending.append(glyph);
    }
    // A depth-first walk that uses keep as its visited set, so a shared or cyclic component is
    // expanded once.
    while (!pending.isEmpty()) {
        const int glyph = pending.takeLast();
        if (keep[glyph])
            continue;
        keep[glyph] = true;
        for (const quint16 component : componentsOf(glyphData(glyph))) {
            if (component < glyphCount() && !keep[component])
                pending.append(component);
        }
    }
    return keep;
}
