// The faces the PDF reads and subsets through HarfBuzz, checked against FreeType on the two
// Roboto faces and an installed CFF face: every code point's glyph, every glyph's advance, the
// metrics, the subset's outlines and file layout; and fonts altered or broken on purpose: other
// cmap subtables, names, styles, tables missing, cut files, and glyph data that points where it
// must not.

#include "document/font_face.h"

#include <QFile>
#include <QMap>
#include <QPoint>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QtEndian>
#include <functional>

#include <ft2build.h>
#include FT_ADVANCES_H
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

namespace {

// Fonts in the Qt resource system; initTestCase reads them once into m_regular and m_bold.
const QString kRegular = QStringLiteral(":/assets/fonts/Roboto-Regular.ttf");
const QString kBold = QStringLiteral(":/assets/fonts/Roboto-Bold.ttf");
// The sum a complete font file must reach once head's checkSumAdjustment is set, as
// subsetFileLayout checks.
constexpr quint32 kChecksumMagic = 0xB1B0AFBA;

// Empty when the file cannot be opened, which initTestCase then fails on.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Big-endian, as every integer in a TrueType file is stored.
QByteArray be16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// No bounds check: at + 2 must lie inside bytes, and the same holds for the 32-bit reader and both
// writers.
quint16 read16(const QByteArray &bytes, qsizetype at)
{
    return qFromBigEndian<quint16>(bytes.constData() + at);
}

quint32 read32(const QByteArray &bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

void put16(QByteArray &bytes, qsizetype at, quint16 value)
{
    qToBigEndian(value, bytes.data() + at);
}

void put32(QByteArray &bytes, qsizetype at, quint32 value)
{
    qToBigEndian(value, bytes.data() + at);
}

// UTF-16BE, as Windows name records store text. Each QChar is one unit, so a character outside the
// BMP comes out as its surrogate pair.
QByteArray utf16(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text)
        bytes += be16(c.unicode());
    return bytes;
}

// The table checksum: pad with zeros to a multiple of 4, then add the big-endian 32-bit words,
// wrapping at 2^32. Five bytes 01 02 03 04 05 give 0x01020304 + 0x05000000 = 0x06020304.
quint32 checksumOf(QByteArray bytes)
{
    // (4 - size % 4) % 4 pads 5 bytes with 3 zeros and leaves 8 bytes as they are.
    bytes.append((4 - bytes.size() % 4) % 4, '\0');
    quint32 sum = 0;
    for (qsizetype at = 0; at < bytes.size(); at += 4)
        sum += read32(bytes, at);
    return sum;
}

// A font file taken apart into its tables and put back together, so that one table can be
// changed. The checksums are left 0: neither reader checks them.
using Tables = QMap<QByteArray, QByteArray>;

// Reads numTables at offset 4 and the 16-byte records from offset 12, with the offset at +8 and
// the length at +12 of each. Keyed by tag, so a tag that repeats keeps its later record, and
// iteration follows tag byte order.
Tables tablesOf(const QByteArray &font)
{
    Tables tables;
    for (int i = 0; i < read16(font, 4); ++i) {
        const qsizetype record = 12 + 16 * i;
        tables.insert(font.mid(record, 4), font.mid(read32(font, record + 8), read32(font, record + 12)));
    }
    return tables;
}

// Writes an sfnt header with version 0x00010000 and the table count, leaving searchRange,
// entrySelector and rangeShift 0. Then comes one record per table in tag order, with offsets
// counted past the whole directory, and each table padded to 4 bytes so the next starts aligned.
QByteArray fontOf(const Tables &tables)
{
    QByteArray directory = be32(0x00010000) + be16(quint16(tables.size())) + QByteArray(6, '\0');
    QByteArray data;
    const qsizetype start = 12 + 16 * tables.size();
    for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
        // Offset is 12 + 16 × count plus the bytes already written, so with 10 tables the first
        // sits at 172.
        directory += it.key() + be32(0) + be32(quint32(start + data.size())) + be32(quint32(it.value().size()));
        data += it.value();
        // With table lengths 6 and 5, the following offsets step by 8 each.
        data.append((4 - data.size() % 4) % 4, '\0');
    }
    return directory + data;
}

// Every altered font in these tests is built this way. Both FontFace and FreeType then read the
// rebuilt file.
QByteArray changed(const QByteArray &font, const std::function<void(Tables &)> &change)
{
    Tables tables = tablesOf(font);
    change(tables);
    return fontOf(tables);
}

// Where a glyph's outline starts and ends in glyf.
std::pair<quint32, quint32> glyphRange(const Tables &tables, int glyph)
{
    const QByteArray &loca = tables["loca"];
    // indexToLocFormat sits at head offset 50. 1 means 32-bit loca entries holding byte offsets;
    // otherwise entries are 16-bit and hold half the offset, so 100 means byte 200.
    if (read16(tables["head"], 50) == 1)
        return {read32(loca, 4 * glyph), read32(loca, 4 * glyph + 4)};
    return {2u * read16(loca, 2 * glyph), 2u * read16(loca, 2 * glyph + 2)};
}

// Writes the entry in whichever form head names. A short loca stores offset / 2, so the offset
// must be even and at most 131070.
void setLocaEntry(Tables &tables, int entry, quint32 offset)
{
    if (read16(tables["head"], 50) == 1)
        put32(tables["loca"], 4 * entry, offset);
    else
        put16(tables["loca"], 2 * entry, quint16(offset / 2));
}

// cmap tables built from their parts.
struct Subtable {
    // Defaults to platform 3, encoding 1: Windows Unicode BMP.
    quint16 platform = 3;
    quint16 encoding = 1;
    QByteArray bytes;
};

// Writes cmap version 0 and the record count, then 8-byte records of platform, encoding and
// offset, then the subtables in order. Offsets count from the cmap's start past all records, so
// with two subtables the first sits at 4 + 16 = 20.
QByteArray cmapOf(const QList<Subtable> &subtables)
{
    QByteArray records = be16(0) + be16(quint16(subtables.size()));
    QByteArray data;
    for (const Subtable &subtable : subtables) {
        records +=
            be16(subtable.platform) + be16(subtable.encoding) + be32(quint32(4 + 8 * subtables.size() + data.size()));
        data += subtable.bytes;
    }
    return records + data;
}

// One format 4 segment: codes start..end map to code + delta mod 65536, or through glyphIds, with
// delta added to each nonzero id.
struct Segment {
    quint16 start = 0;
    quint16 end = 0;
    quint16 delta = 0;
    QList<quint16> glyphIds = {}; // read through idRangeOffset when not empty
    quint16 rangeOffset = 0;      // written as it is when there are no glyphIds
};

// A format 4 subtable of `segments` and the closing 0xFFFF segment.
QByteArray format4Of(QList<Segment> segments)
{
    // The closing segment maps 0xFFFF with delta 1, which wraps to glyph 0; format 4 requires
    // every table to end with it.
    segments.append({0xFFFF, 0xFFFF, 1});
    const auto count = quint16(segments.size());
    QByteArray ends, starts, deltas, rangeOffsets, glyphIds;
    for (int i = 0; i < count; ++i) {
        const Segment &segment = segments[i];
        ends += be16(segment.end);
        starts += be16(segment.start);
        deltas += be16(segment.delta);
        quint16 rangeOffset = segment.rangeOffset;
        if (!segment.glyphIds.isEmpty()) {
            // idRangeOffset counts bytes from its own slot. 2 × (count − i) reaches the start of
            // the glyph array past the remaining slots, and the bytes already written add earlier
            // segments' ids; with two segments, segment 0 gets 4.
            rangeOffset = quint16(2 * (count - i) + glyphIds.size());
            for (const quint16 glyph : segment.glyphIds)
                glyphIds += be16(glyph);
        }
        rangeOffsets += be16(rangeOffset);
    }
    const QByteArray body = ends + be16(0) + starts + deltas + rangeOffsets + glyphIds;
    // The header holds format 4, length, language 0 and segCountX2, with searchRange,
    // entrySelector and rangeShift left 0. 14 is those header bytes.
    return be16(4) + be16(quint16(14 + body.size())) + be16(0) + be16(2 * count) + QByteArray(6, '\0') + body;
}

struct Group {
    quint32 first = 0;
    quint32 last = 0;
    quint32 glyph = 0;
};

// declaredCount, when not 0, replaces the real group count so a table can claim more groups than
// it holds.
QByteArray format12Of(const QList<Group> &groups, quint32 declaredCount = 0)
{
    QByteArray body;
    for (const Group &group : groups)
        body += be32(group.first) + be32(group.last) + be32(group.glyph);
    const quint32 count = declaredCount != 0 ? declaredCount : quint32(groups.size());
    // The header holds format 12, reserved 0, length, language 0 and numGroups. 16 is those bytes,
    // and each group adds 12.
    return be16(12) + be16(0) + be32(quint32(16 + body.size())) + be32(0) + be32(count) + body;
}

// The subtable that a cmap's record for `platform`/`encoding` points to, as long as it says it is.
QByteArray subtableOf(const QByteArray &cmap, quint16 platform, quint16 encoding)
{
    for (int i = 0; i < read16(cmap, 2); ++i) {
        const qsizetype record = 4 + 8 * i;
        if (read16(cmap, record) != platform || read16(cmap, record + 2) != encoding)
            continue;
        const qsizetype offset = read32(cmap, record + 4);
        // Format 12 keeps a 32-bit length at +4 and format 4 a 16-bit one at +2, so the copy is
        // exactly the subtable's bytes.
        const quint32 length = read16(cmap, offset) == 12 ? read32(cmap, offset + 4) : read16(cmap, offset + 2);
        return cmap.mid(offset, length);
    }
    return {};
}

// Defaults to a Windows Unicode record of name ID 6, the PostScript name.
struct NameRecord {
    quint16 platform = 3;
    quint16 encoding = 1;
    quint16 nameId = 6;
    QByteArray text;
};

QByteArray nameTableOf(const QList<NameRecord> &records)
{
    // Writes name format 0, the record count and the storage offset: 6 header bytes plus 12 per
    // record.
    QByteArray table = be16(0) + be16(quint16(records.size())) + be16(quint16(6 + 12 * records.size()));
    QByteArray storage;
    for (const NameRecord &record : records) {
        // In English, as fonts name themselves: US English on Windows, English on the Mac.
        table += be16(record.platform) + be16(record.encoding) + be16(record.platform == 3 ? 0x0409 : 0) +
                 be16(record.nameId) + be16(quint16(record.text.size())) + be16(quint16(storage.size()));
        storage += record.text;
    }
    return table + storage;
}

// Narrows to quint16, the glyph type FontFace::subset takes.
QList<quint16> glyphIds(const QList<int> &glyphs)
{
    QList<quint16> ids;
    for (const int glyph : glyphs)
        ids.append(quint16(glyph));
    return ids;
}

// One glyph per code point, read from the cmap alone without shaping; an unmapped character gives
// glyph 0.
QList<int> glyphsOf(const FontFace &font, const QString &text)
{
    QList<int> glyphs;
    for (const char32_t c : text.toUcs4())
        glyphs.append(font.glyphIndex(c));
    return glyphs;
}

// A face that FreeType reads from the bytes it keeps.
class FreeTypeFace {
public:
    FreeTypeFace(FT_Library library, QByteArray bytes) : m_bytes(std::move(bytes))
    {
        if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte *>(m_bytes.constData()), FT_Long(m_bytes.size()),
                               0, &m_face) != 0)
            m_face = nullptr;
    }
    ~FreeTypeFace()
    {
        if (m_face)
            FT_Done_Face(m_face);
    }
    // Not copyable: two copies would both call FT_Done_Face on one face.
    FreeTypeFace(const FreeTypeFace &) = delete;
    FreeTypeFace &operator=(const FreeTypeFace &) = delete;

    [[nodiscard]] FT_Face get() const { return m_face; }
    FT_Face operator->() const { return m_face; }

private:
    QByteArray m_bytes;
    FT_Face m_face = nullptr;
};

// A glyph's outline in font units as the file holds it, components put in place.
struct Outline {
    // The defaulted == compares points, tags and contour ends whole, so any moved point or changed
    // on/off-curve tag makes two outlines differ.
    QList<QPoint> points;
    QByteArray tags;
    QList<int> contourEnds;
    bool operator==(const Outline &) const = default;
};

// Loads unscaled and unhinted, so points are font units as stored. nullopt when FreeType cannot
// load the glyph; an empty glyph gives an outline with no points.
std::optional<Outline> outlineOf(FT_Face face, int glyph)
{
    if (FT_Load_Glyph(face, FT_UInt(glyph), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
        return std::nullopt;
    const FT_Outline &outline = face->glyph->outline;
    Outline found;
    for (int i = 0; i < outline.n_points; ++i) {
        found.points.append(QPoint(int(outline.points[i].x), int(outline.points[i].y)));
        found.tags.append(outline.tags[i]);
    }
    for (int i = 0; i < outline.n_contours; ++i)
        found.contourEnds.append(outline.contours[i]);
    return found;
}

// The glyphs a composite glyph names, as FreeType reads them; none for other glyphs.
QList<int> componentsOf(FT_Face face, int glyph)
{
    QList<int> components;
    // NO_RECURSE leaves a composite unexpanded so its subglyphs can be listed. A simple glyph, or
    // one that fails to load, gives an empty list.
    if (FT_Load_Glyph(face, FT_UInt(glyph), FT_LOAD_NO_RECURSE) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_COMPOSITE)
        return components;
    for (FT_UInt i = 0; i < face->glyph->num_subglyphs; ++i) {
        FT_Int index = 0;
        FT_UInt flags = 0;
        FT_Int x = 0;
        FT_Int y = 0;
        FT_Matrix transform{};
        if (FT_Get_SubGlyph_Info(face->glyph, i, &index, &flags, &x, &y, &transform) == 0)
            components.append(index);
    }
    return components;
}

// The glyphs that a subset of `glyphs` must keep: glyph 0, them, and their components.
QSet<int> closureOf(FT_Face face, QList<int> glyphs)
{
    // A worklist that always starts with glyph 0. A glyph's components are pushed the first time
    // it is seen, and the contains check ends cycles, so a composite naming itself still finishes.
    glyphs.append(0);
    QSet<int> closure;
    while (!glyphs.isEmpty()) {
        const int glyph = glyphs.takeLast();
        if (closure.contains(glyph))
            continue;
        closure.insert(glyph);
        glyphs.append(componentsOf(face, glyph));
    }
    return closure;
}

// Unscaled advance in font units, or -1 when FreeType fails.
int advanceOf(FT_Face face, int glyph)
{
    FT_Fixed advance = 0;
    return FT_Get_Advance(face, FT_UInt(glyph), FT_LOAD_NO_SCALE, &advance) == 0 ? int(advance) : -1;
}

} // namespace

class FontFaceTest : public QObject {
    Q_OBJECT

private:
    // Created in initTestCase and released in cleanupTestCase; every FreeTypeFace in the tests
    // uses it.
    FT_Library m_library = nullptr;
    QByteArray m_regular;
    QByteArray m_bold;

    // Any path other than kBold gives Regular's bytes.
    [[nodiscard]] QByteArray bytesOf(const QString &path) const { return path == kBold ? m_bold : m_regular; }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(FT_Init_FreeType(&m_library), 0);
        m_regular = fileBytes(kRegular);
        m_bold = fileBytes(kBold);
        QVERIFY(!m_regular.isEmpty() && !m_bold.isEmpty());
    }

    void cleanupTestCase() { FT_Done_FreeType(m_library); }

    // Both faces as shipped, and Roboto reduced to each kind of Unicode subtable it carries
    // (the format 4 ones reach the BMP only).
    void everyCodePointMapsAsInFreeType_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("platform");
        QTest::addColumn<int>("encoding");
        // -1 keeps the cmap as shipped. Otherwise the cmap is rebuilt holding only the subtable of
        // that platform and encoding.
        QTest::newRow("Regular as shipped") << kRegular << -1 << -1;
        QTest::newRow("Bold as shipped") << kBold << -1 << -1;
        QTest::newRow("Regular, Windows format 4 only") << kRegular << 3 << 1;
        QTest::newRow("Regular, Unicode-platform format 4 only") << kRegular << 0 << 3;
        QTest::newRow("Regular, Windows format 12 only") << kRegular << 3 << 10;
        QTest::newRow("Regular, Unicode-platform format 12 only") << kRegular << 0 << 4;
    }
    // Every code point from 0 to 0x10FFFF, surrogates included, must map to the glyph FreeType
    // picks from the same bytes. The first difference fails with both glyph numbers.
    void everyCodePointMapsAsInFreeType()
    {
        QFETCH(QString, path);
        QFETCH(int, platform);
        QFETCH(int, encoding);
        QByteArray bytes = bytesOf(path);
        if (platform >= 0) {
            bytes = changed(bytes, [&](Tables &tables) {
                const QByteArray subtable = subtableOf(tables["cmap"], quint16(platform), quint16(encoding));
                QVERIFY(!subtable.isEmpty());
                tables["cmap"] = cmapOf({{quint16(platform), quint16(encoding), subtable}});
            });
        }
        const auto font = FontFace::fromData(bytes);
        QVERIFY(font);
        const FreeTypeFace face(m_library, bytes);
        QVERIFY(face.get() && face->charmap);
        // ș must be mapped, so a row whose rebuilt cmap lost it cannot pass by both readers
        // answering 0 everywhere.
        QVERIFY(font->glyphIndex(U'ș') != 0);
        for (char32_t c = 0; c <= 0x10FFFF; ++c) {
            if (font->glyphIndex(c) != FT_Get_Char_Index(face.get(), c))
                QFAIL(qPrintable(QStringLiteral("U+%1: %2 against FreeType's %3")
                                     .arg(uint(c), 4, 16, QChar(u'0'))
                                     .arg(font->glyphIndex(c))
                                     .arg(FT_Get_Char_Index(face.get(), c))));
        }
    }

    // Romanian letters in both comma-below and cedilla forms, space, tab, no-break space, the euro
    // and U+FFFD must map in both faces. Private use, an unassigned code point, a surrogate, an
    // emoji, U+10FFFF and one past Unicode must not.
    void namedCharacters_data()
    {
        QTest::addColumn<uint>("codePoint");
        QTest::addColumn<bool>("mapped");
        const QList<std::pair<const char *, char32_t>> mapped{
            {"A", U'A'},
            {"z", U'z'},
            {"0", U'0'},
            {"9", U'9'},
            {"space", U' '},
            {"tab", U'\t'},
            {"ă", U'ă'},
            {"â", U'â'},
            {"î", U'î'},
            {"ș", U'ș'},
            {"ț", U'ț'},
            {"Ă", U'Ă'},
            {"Â", U'Â'},
            {"Î", U'Î'},
            {"Ș", U'Ș'},
            {"Ț", U'Ț'},
            {"ş (cedilla)", U'ş'},
            {"ţ (cedilla)", U'ţ'},
            {"no-break space", 0xA0},
            {"euro", U'€'},
            {"replacement character", 0xFFFD},
        };
        for (const auto &[name, c] : mapped)
            QTest::newRow(name) << uint(c) << true;
        const QList<std::pair<const char *, char32_t>> unmapped{
            {"private use", 0xE000}, {"unassigned Greek", 0x0378},  {"surrogate", 0xD800},
            {"emoji", 0x1F600},      {"last code point", 0x10FFFF}, {"past Unicode", 0x110000},
        };
        for (const auto &[name, c] : unmapped)
            QTest::newRow(name) << uint(c) << false;
    }
    // In each face the glyph must equal FreeType's, be nonzero exactly when the row says mapped,
    // and have FreeType's advance, which is glyph 0's when unmapped.
    void namedCharacters()
    {
        QFETCH(uint, codePoint);
        QFETCH(bool, mapped);
        for (const QString &path : {kRegular, kBold}) {
            const auto font = FontFace::fromData(bytesOf(path));
            QVERIFY(font);
            const FreeTypeFace face(m_library, bytesOf(path));
            const quint16 glyph = font->glyphIndex(codePoint);
            QCOMPARE(glyph, FT_Get_Char_Index(face.get(), codePoint));
            QCOMPARE(glyph != 0, mapped);
            QCOMPARE(font->advanceWidth(glyph), advanceOf(face.get(), glyph));
        }
    }

    void everyGlyphAdvanceAsInFreeType_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("Regular") << kRegular;
        QTest::newRow("Bold") << kBold;
    }
    // Covers all glyphCount() glyphs. The QVERIFY below makes sure at least one glyph lies past
    // the long metrics, so that rule is exercised.
    void everyGlyphAdvanceAsInFreeType()
    {
        QFETCH(QString, path);
        const auto font = FontFace::fromData(bytesOf(path));
        QVERIFY(font);
        const FreeTypeFace face(m_library, bytesOf(path));
        // Roboto's last glyph lies past numberOfHMetrics and takes the last advance.
        const auto *hhea = static_cast<const TT_HoriHeader *>(FT_Get_Sfnt_Table(face.get(), FT_SFNT_HHEA));
        QVERIFY(hhea->number_Of_HMetrics < face->num_glyphs);
        for (int glyph = 0; glyph < font->glyphCount(); ++glyph)
            QCOMPARE(font->advanceWidth(quint16(glyph)), advanceOf(face.get(), glyph));
    }

    void metrics_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("postScriptName");
        QTest::addColumn<bool>("bold");
        QTest::newRow("Regular") << kRegular << QByteArray("Roboto-Regular") << false;
        QTest::newRow("Bold") << kBold << QByteArray("Roboto-Bold") << true;
    }
    // Each metric must equal the matching FreeType field. italicAngle is 16.16 fixed point in
    // post, hence the division by 65536, and boldness and the PostScript name are also checked
    // against the row.
    void metrics()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, postScriptName);
        QFETCH(bool, bold);
        const auto font = FontFace::fromData(bytesOf(path));
        QVERIFY(font);
        const FreeTypeFace face(m_library, bytesOf(path));
        const auto *head = static_cast<const TT_Header *>(FT_Get_Sfnt_Table(face.get(), FT_SFNT_HEAD));
        const auto *hhea = static_cast<const TT_HoriHeader *>(FT_Get_Sfnt_Table(face.get(), FT_SFNT_HHEA));
        const auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(face.get(), FT_SFNT_OS2));
        const auto *post = static_cast<const TT_Postscript *>(FT_Get_Sfnt_Table(face.get(), FT_SFNT_POST));
        QVERIFY(head && hhea && os2 && post);

        QCOMPARE(font->unitsPerEm(), head->Units_Per_EM);
        QCOMPARE(font->glyphCount(), face->num_glyphs);
        QCOMPARE(font->ascender(), hhea->Ascender);
        QCOMPARE(font->descender(), hhea->Descender);
        QVERIFY(font->ascender() > 0 && font->descender() < 0);
        const FontFace::Box box = font->boundingBox();
        QCOMPARE(QList<int>({box.xMin, box.yMin, box.xMax, box.yMax}),
                 QList<int>({int(head->xMin), int(head->yMin), int(head->xMax), int(head->yMax)}));
        QCOMPARE(font->capHeight(), os2->sCapHeight);
        QCOMPARE(font->italicAngle(), double(post->italicAngle) / 65536.0);
        QCOMPARE(font->isFixedPitch(), bool(FT_IS_FIXED_WIDTH(face.get())));
        QCOMPARE(font->isBold(), bool(face->style_flags & FT_STYLE_FLAG_BOLD));
        QCOMPARE(font->isBold(), bold);
        QCOMPARE(font->postScriptName(), QByteArray(FT_Get_Postscript_Name(face.get())));
        QCOMPARE(font->postScriptName(), postScriptName);
    }

    // Regular with a cmap built for the row; the glyphs expected are the ones its subtables name.
    void builtCmaps_data()
    {
        QTest::addColumn<QByteArray>("cmap");
        QTest::addColumn<QList<uint>>("codePoints");
        QTest::addColumn<QList<int>>("glyphs");
        // format4A maps 'A' to 36 and format12A maps it to 37, so the glyph found shows which
        // subtable was read.
        const QByteArray format4A = format4Of({{0x41, 0x41, quint16(36 - 0x41)}});
        const QByteArray format12A = format12Of({{0x41, 0x41, 37}});

        // Delta 36 − 0x41 mod 65536 maps 'A' to 36 and 'C' to 38. '@' and 'D' lie outside the
        // segment and give 0.
        QTest::newRow("format 4 deltas") << cmapOf({{3, 1, format4Of({{0x41, 0x43, quint16(36 - 0x41)}})}})
                                         << QList<uint>{0x40, 0x41, 0x43, 0x44} << QList<int>{0, 36, 38, 0};
        // 0xFFF0 + 0x20 = 0x10010, which wraps to glyph 0x10.
        QTest::newRow("format 4 delta wraps at 65536") << cmapOf({{3, 1, format4Of({{0xFFF0, 0xFFF2, 0x20}})}})
                                                       << QList<uint>{0xFFF0, 0xFFF2} << QList<int>{0x10, 0x12};
        // The array {50, 0, 52} with delta 1 gives 51, then 0 (delta is not added to a missing
        // glyph), then 53.
        QTest::newRow("format 4 glyph array") << cmapOf({{3, 1, format4Of({{0x61, 0x63, 1, {50, 0, 52}}})}})
                                              << QList<uint>{0x61, 0x62, 0x63} << QList<int>{51, 0, 53};
        // rangeOffset 0x7FFE points far past the table, so 'a' must come out 0 while 'A' in the
        // segment before it still maps.
        QTest::newRow("format 4 glyph array past the table")
            << cmapOf({{3, 1, format4Of({{0x41, 0x41, quint16(36 - 0x41)}, {0x61, 0x61, 0, {}, 0x7FFE}})}})
            << QList<uint>{0x41, 0x61} << QList<int>{36, 0};
        QTest::newRow("format 12 groups")
            << cmapOf({{3, 10, format12Of({{0x41, 0x43, 36}, {0x1F600, 0x1F601, 200}})}})
            << QList<uint>{0x41, 0x43, 0x44, 0x1F601, 0x1F602} << QList<int>{36, 38, 0, 201, 0};
        // With both Windows subtables present, format 12 wins whichever record comes first.
        QTest::newRow("format 12 before format 4")
            << cmapOf({{3, 1, format4A}, {3, 10, format12A}}) << QList<uint>{0x41} << QList<int>{37};
        QTest::newRow("format 12 before format 4 in any order")
            << cmapOf({{3, 10, format12A}, {3, 1, format4A}}) << QList<uint>{0x41} << QList<int>{37};
        QTest::newRow("format 4 on the Unicode platform")
            << cmapOf({{0, 3, format4A}}) << QList<uint>{0x41} << QList<int>{36};
        QTest::newRow("format 12 on the Unicode platform")
            << cmapOf({{0, 4, format12A}}) << QList<uint>{0x41} << QList<int>{37};
    }
    void builtCmaps()
    {
        QFETCH(QByteArray, cmap);
        QFETCH(QList<uint>, codePoints);
        QFETCH(QList<int>, glyphs);
        const auto font = FontFace::fromData(changed(m_regular, [&](Tables &tables) { tables["cmap"] = cmap; }));
        QVERIFY(font);
        QList<int> found;
        for (const uint c : codePoints)
            found.append(font->glyphIndex(c));
        QCOMPARE(found, glyphs);
    }

    // Removing any of the first seven tables makes the font refused. OS/2, post, name and the
    // layout tables may be missing.
    void tablesNeeded_data()
    {
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<bool>("loads");
        for (const char *tag : {"head", "hhea", "maxp", "hmtx", "loca", "glyf", "cmap"})
            QTest::newRow(tag) << QByteArray(tag) << false;
        for (const char *tag : {"OS/2", "post", "name", "GPOS", "GSUB", "GDEF"})
            QTest::newRow(tag) << QByteArray(tag) << true;
    }
    void tablesNeeded()
    {
        QFETCH(QByteArray, tag);
        QFETCH(bool, loads);
        QVERIFY(FontFace::fromData(m_regular));
        QCOMPARE(FontFace::fromData(changed(m_regular, [&](Tables &tables) { tables.remove(tag); })) != nullptr, loads);
    }

    void postScriptNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("expected");
        // The rows use name ID 6 records in Windows UTF-16 or Mac Roman bytes, then broken or
        // unusable ones. "Font" is what postScriptName answers when nothing usable is found.
        const QByteArray windows = nameTableOf({{3, 1, 6, utf16("Win-Name")}});
        QTest::newRow("Windows record") << windows << QByteArray("Win-Name");
        QTest::newRow("Mac Roman record") << nameTableOf({{1, 0, 6, "Mac-Name"}}) << QByteArray("Mac-Name");
        QTest::newRow("Windows before Mac")
            << nameTableOf({{1, 0, 6, "Mac-Name"}, {3, 1, 6, utf16("Win-Name")}}) << QByteArray("Win-Name");
        QTest::newRow("other names passed over")
            << nameTableOf({{3, 1, 4, utf16("Full")}, {3, 1, 6, utf16("PS")}}) << QByteArray("PS");
        // Spaces and the delimiters ( ) [ ] { } < > / % # are left out, while letters and '-'
        // stay.
        QTest::newRow("spaces and delimiters dropped")
            << nameTableOf({{3, 1, 6, utf16("My Font (Bold)[x]{y}<z>/a%b#c")}}) << QByteArray("MyFontBoldxyzabc");
        // Non-ASCII characters go: Ș and € drop out, leaving tefan-Sans.
        QTest::newRow("non-ASCII dropped")
            << nameTableOf({{3, 1, 6, utf16("Ștefan-Sans€")}}) << QByteArray("tefan-Sans");
        // Bytes above 0x7F are dropped in Mac Roman text as well.
        QTest::newRow("Mac Roman accents dropped")
            << nameTableOf({{1, 0, 6, "Caf\x8e-Sans"}}) << QByteArray("Caf-Sans");
        // Tab and DEL go as control characters. The literal is split because \x7f followed
        // directly by C would be read as one longer hex escape.
        QTest::newRow("control characters dropped") << nameTableOf({{3, 1, 6,
                                                                     utf16("A\tB\x7f"
                                                                           "C")}})
                                                    << QByteArray("ABC");
        QTest::newRow("nothing usable") << nameTableOf({{3, 1, 6, utf16("  ()")}}) << QByteArray("Font");
        QTest::newRow("other platforms passed over")
            << nameTableOf({{3, 2, 6, utf16("X")}, {1, 1, 6, "Y"}}) << QByteArray("Font");
        QByteArray longRecord = windows;
        // Records start at 6 and keep their length at +8; 0xFFFF there runs far past the storage.
        put16(longRecord, 6 + 8, 0xFFFF);
        QTest::newRow("record past the table") << longRecord << QByteArray("Font");
        QByteArray manyRecords = windows;
        // Offset 2 holds the record count; claiming 0xFFFF records puts their array far past the
        // table.
        put16(manyRecords, 2, 0xFFFF);
        // HarfBuzz sets such a table aside as a whole.
        QTest::newRow("more records counted than held") << manyRecords << QByteArray("Font");
        // An empty value makes postScriptNames remove the name table instead.
        QTest::newRow("no name table") << QByteArray() << QByteArray("Font");
    }
    void postScriptNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, expected);
        const auto font = FontFace::fromData(changed(m_regular, [&](Tables &tables) {
            if (name.isEmpty())
                tables.remove("name");
            else
                tables["name"] = name;
        }));
        QVERIFY(font);
        QCOMPARE(font->postScriptName(), expected);
    }

    // macStyle's bit 0 is bold, bit 1 italic; weight -1 stands for a font without OS/2.
    void boldness_data()
    {
        QTest::addColumn<int>("macStyle");
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("bold");
        QTest::newRow("regular") << 0 << 400 << false;
        QTest::newRow("both say bold") << 1 << 700 << true;
        // Weight 600 and above counts as bold without macStyle; 599 does not.
        QTest::newRow("weight 600 alone") << 0 << 600 << true;
        QTest::newRow("weight 599 alone") << 0 << 599 << false;
        QTest::newRow("macStyle alone") << 1 << 400 << true;
        QTest::newRow("italic is not bold") << 2 << 400 << false;
        QTest::newRow("macStyle without OS/2") << 1 << -1 << true;
        QTest::newRow("nothing without OS/2") << 0 << -1 << false;
    }
    void boldness()
    {
        QFETCH(int, macStyle);
        QFETCH(int, weight);
        QFETCH(bool, bold);
        const auto font = FontFace::fromData(changed(m_regular, [&](Tables &tables) {
            // macStyle is at head offset 44 and usWeightClass at OS/2 offset 4.
            put16(tables["head"], 44, quint16(macStyle));
            if (weight < 0)
                tables.remove("OS/2");
            else
                put16(tables["OS/2"], 4, quint16(weight));
        }));
        QVERIFY(font);
        QCOMPARE(font->isBold(), bold);
    }

    // version -1 stands for a font without OS/2; `length` cuts the table when not 0.
    void capHeight_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("capHeight");
        QTest::addColumn<bool>("fromAscender");
        // sCapHeight is read from OS/2 version 2 on. Version 1, a zero value, a table cut before
        // the field, or no OS/2 at all make capHeight fall back to the ascender.
        QTest::newRow("version 4") << 4 << 0 << 1500 << false;
        QTest::newRow("version 2") << 2 << 0 << 1400 << false;
        QTest::newRow("version 1 has none") << 1 << 0 << 1500 << true;
        QTest::newRow("zero") << 4 << 0 << 0 << true;
        // 78 bytes end before sCapHeight at 88, so the value written there is cut away.
        QTest::newRow("cut before it") << 4 << 78 << 1500 << true;
        QTest::newRow("no OS/2") << -1 << 0 << 0 << true;
    }
    void capHeight()
    {
        QFETCH(int, version);
        QFETCH(int, length);
        QFETCH(int, capHeight);
        QFETCH(bool, fromAscender);
        const auto font = FontFace::fromData(changed(m_regular, [&](Tables &tables) {
            QByteArray &os2 = tables["OS/2"];
            put16(os2, 0, quint16(version));
            // Written before the cut, so only the truncation hides it.
            put16(os2, 88, quint16(capHeight));
            if (length > 0)
                os2.truncate(length);
            if (version < 0)
                tables.remove("OS/2");
        }));
        QVERIFY(font);
        QCOMPARE(font->capHeight(), fromAscender ? font->ascender() : capHeight);
        // Whatever the source, capHeight must not be 0; a zero field falls back as well.
        QVERIFY(font->capHeight() != 0);
    }

    // `length` cuts post when not 0; -1 removes it.
    void postTable_data()
    {
        QTest::addColumn<uint>("italicAngle");
        QTest::addColumn<uint>("fixedPitch");
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("angle");
        QTest::addColumn<bool>("fixed");
        QTest::newRow("upright, proportional") << 0u << 0u << 0 << 0.0 << false;
        // italicAngle is 16.16 fixed point: 0xFFF38000 is −13 + 0.5 = −12.5, and 0x000B4000 is 11
        // + 0.25 = 11.25.
        QTest::newRow("leaning right") << 0xFFF38000u << 0u << 0 << -12.5 << false;
        QTest::newRow("leaning left, fixed pitch") << 0x000B4000u << 1u << 0 << 11.25 << true;
        QTest::newRow("any nonzero pitch is fixed") << 0u << 0x12345678u << 0 << 0.0 << true;
        // 12 bytes still hold italicAngle at 4..7 but not isFixedPitch at 12. The row expects
        // angle 0 and no fixed pitch, so a post table too short for both is ignored as a whole.
        QTest::newRow("cut before isFixedPitch") << 0xFFF38000u << 1u << 12 << 0.0 << false;
        QTest::newRow("no post") << 0xFFF38000u << 1u << -1 << 0.0 << false;
    }
    void postTable()
    {
        QFETCH(uint, italicAngle);
        QFETCH(uint, fixedPitch);
        QFETCH(int, length);
        QFETCH(double, angle);
        QFETCH(bool, fixed);
        const auto font = FontFace::fromData(changed(m_regular, [&](Tables &tables) {
            QByteArray &post = tables["post"];
            // italicAngle sits at post offset 4 and isFixedPitch at offset 12.
            put32(post, 4, italicAngle);
            put32(post, 12, fixedPitch);
            if (length > 0)
                post.truncate(length);
            if (length < 0)
                tables.remove("post");
        }));
        QVERIFY(font);
        QCOMPARE(font->italicAngle(), angle);
        QCOMPARE(font->isFixedPitch(), fixed);
    }

    // Every glyph the subset keeps has the original's outline; every other one is empty.
    void subsetKeepsOutlines_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QList<int>>("glyphs");
        const auto regular = FontFace::fromData(m_regular);
        const auto bold = FontFace::fromData(m_bold);
        QTest::newRow("Regular, Romanian sentence")
            << kRegular << glyphsOf(*regular, "Înțelegerea părților, ședința din 12.03.2025");
        QTest::newRow("Bold, capitals") << kBold << glyphsOf(*bold, "ȘTAMPILĂ ȚARĂ ÎNSCRIS");
        // No glyphs asked for: the subset still holds glyph 0.
        QTest::newRow("only .notdef") << kRegular << QList<int>();
        // All of them at once: a component read from the wrong place leaves a glyph out.
        const FreeTypeFace face(m_library, m_regular);
        QList<int> composites;
        for (int glyph = 0; glyph < face->num_glyphs; ++glyph) {
            if (!componentsOf(face.get(), glyph).isEmpty())
                composites.append(glyph);
        }
        QTest::newRow("every composite glyph of Regular") << kRegular << composites;
    }
    void subsetKeepsOutlines()
    {
        QFETCH(QString, path);
        QFETCH(QList<int>, glyphs);
        const QByteArray original = bytesOf(path);
        const auto font = FontFace::fromData(original);
        QVERIFY(font);
        const QByteArray subset = font->subset(glyphIds(glyphs));

        const FreeTypeFace before(m_library, original);
        const FreeTypeFace after(m_library, subset);
        QVERIFY(after.get());
        // Glyphs keep their numbers; the subset ends with the last glyph it keeps.
        const QSet<int> kept = closureOf(before.get(), glyphs);
        QCOMPARE(int(after->num_glyphs), *std::max_element(kept.cbegin(), kept.cend()) + 1);
        for (int glyph = 0; glyph < after->num_glyphs; ++glyph) {
            const std::optional<Outline> outline = outlineOf(after.get(), glyph);
            QVERIFY2(outline, qPrintable(QStringLiteral("glyph %1").arg(glyph)));
            if (kept.contains(glyph))
                QVERIFY2(outline == outlineOf(before.get(), glyph), qPrintable(QStringLiteral("glyph %1").arg(glyph)));
            else
                QVERIFY2(outline->points.isEmpty() && outline->contourEnds.isEmpty(),
                         qPrintable(QStringLiteral("glyph %1").arg(glyph)));
        }
    }

    // What a text embeds is far smaller than the face: glyf keeps only its glyphs, and the
    // layout tables (GPOS, GSUB, GDEF), cmap, name and post stay out.
    void subsetOfATextIsSmall()
    {
        const auto font = FontFace::fromData(m_regular);
        QVERIFY(font);
        const QByteArray subset = font->subset(glyphIds(glyphsOf(*font, "Contractul nr. 12 încheiat astăzi")));
        // The subset of this text must stay under a quarter of the face's size.
        QVERIFY2(subset.size() * 4 < m_regular.size(), qPrintable(QString::number(subset.size())));
    }

    // The subset of every glyph is the whole font again, outlines and advances; its glyf is too
    // large for short loca offsets.
    void subsetOfEveryGlyph()
    {
        const auto font = FontFace::fromData(m_bold);
        QVERIFY(font);
        QList<quint16> all;
        for (int glyph = 0; glyph < font->glyphCount(); ++glyph)
            all.append(quint16(glyph));
        const FreeTypeFace before(m_library, m_bold);
        const FreeTypeFace after(m_library, font->subset(all));
        QVERIFY(after.get());
        for (int glyph = 0; glyph < font->glyphCount(); ++glyph) {
            QVERIFY2(outlineOf(after.get(), glyph) == outlineOf(before.get(), glyph),
                     qPrintable(QStringLiteral("glyph %1").arg(glyph)));
            // Advances must match as well, so hmtx carries every glyph's metric through.
            QCOMPARE(advanceOf(after.get(), glyph), advanceOf(before.get(), glyph));
        }
    }

    // A composite asked for alone brings its components (and theirs) along, and stays composite.
    void compositesKeepTheirComponents_data()
    {
        QTest::addColumn<QByteArray>("font");
        QTest::addColumn<int>("glyph");
        const FreeTypeFace face(m_library, m_regular);
        // Romanian letters with diacritics, which the test then requires to be composites in
        // Roboto.
        for (const char *letter : {"ă", "â", "î", "ș", "ț", "Ș", "Ț"})
            QTest::newRow(letter) << m_regular
                                  << int(FT_Get_Char_Index(face.get(), QString::fromUtf8(letter).toUcs4().first()));
        int nested = -1;
        // Finds the first composite with a component that is itself composite. If none existed, -1
        // would remain and the glyph > 0 check would fail the row.
        for (int glyph = 0; glyph < face->num_glyphs && nested < 0; ++glyph) {
            const QList<int> components = componentsOf(face.get(), glyph);
            if (std::any_of(components.cbegin(), components.cend(),
                            [&](int component) { return !componentsOf(face.get(), component).isEmpty(); }))
                nested = glyph;
        }
        QTest::newRow("composite of composites") << m_regular << nested;

        // Roboto has no two-by-two transform: the last glyph becomes a composite with one
        // component of each layout, each followed by another.
        const QList<quint16> parts{
            quint16(FT_Get_Char_Index(face.get(), U'A')), quint16(FT_Get_Char_Index(face.get(), U'B')),
            quint16(FT_Get_Char_Index(face.get(), U'C')), quint16(FT_Get_Char_Index(face.get(), U'D'))};
        // Composite flags from the glyf format: ARG_1_AND_2_ARE_WORDS, ARGS_ARE_XY_VALUES,
        // WE_HAVE_A_SCALE, MORE_COMPONENTS, WE_HAVE_AN_X_AND_Y_SCALE and WE_HAVE_A_TWO_BY_TWO.
        constexpr quint16 kWords = 0x0001, kXY = 0x0002, kScale = 0x0008, kMore = 0x0020, kXYScale = 0x0040,
                          kTwoByTwo = 0x0080;
        const QByteArray one = be16(0x4000); // 1.0 in 2.14 fixed point
        // numberOfContours −1 (0xFFFF) marks a composite, followed by a zeroed bounding box. A has
        // word offsets (300, 0) and one scale; B has byte offsets with x and y scales; C has a 2×2
        // identity matrix; D has only offsets and no MORE flag, ending the list.
        const QByteArray composite = be16(0xFFFF) + QByteArray(8, '\0') + be16(kMore | kXY | kWords | kScale) +
                                     be16(parts[0]) + be16(300) + be16(0) + one + be16(kMore | kXY | kXYScale) +
                                     be16(parts[1]) + be16(0) + one + one + be16(kMore | kXY | kTwoByTwo) +
                                     be16(parts[2]) + be16(0) + one + be32(0) + one + be16(kXY) + be16(parts[3]) +
                                     be16(0);
        // The last glyph's loca entry is pointed at the composite's start at the old end of glyf,
        // and the entry after it at the new end, so the composite becomes that glyph's outline.
        const int last = int(face->num_glyphs) - 1;
        QTest::newRow("components of every layout") << changed(m_regular, [&](Tables &tables) {
            setLocaEntry(tables, last, quint32(tables["glyf"].size()));
            tables["glyf"] += composite;
            setLocaEntry(tables, last + 1, quint32(tables["glyf"].size()));
        }) << last;
    }
    void compositesKeepTheirComponents()
    {
        QFETCH(QByteArray, font);
        QFETCH(int, glyph);
        // Glyph 0 or −1 would mean the row found no glyph to test.
        QVERIFY(glyph > 0);
        const auto parsed = FontFace::fromData(font);
        QVERIFY(parsed);
        const FreeTypeFace before(m_library, font);
        const FreeTypeFace after(m_library, parsed->subset({quint16(glyph)}));
        QVERIFY(after.get());
        const QList<int> components = componentsOf(before.get(), glyph);
        QVERIFY(!components.isEmpty());
        // The subset keeps the composite's component list exactly, in the same order.
        QCOMPARE(componentsOf(after.get(), glyph), components);

        // Every glyph reached through the composite, except glyph 0 and the composite itself, must
        // keep a non-empty outline equal to the original's.
        const QSet<int> needed = closureOf(before.get(), {glyph}) - QSet<int>{0, glyph};
        QVERIFY(!needed.isEmpty());
        for (const int component : needed) {
            const std::optional<Outline> outline = outlineOf(after.get(), component);
            QVERIFY(outline && !outline->points.isEmpty());
            QVERIFY(outline == outlineOf(before.get(), component));
        }
        // The composite's own assembled outline must match too, so its offsets, scales and
        // matrices came through unchanged.
        QVERIFY(outlineOf(after.get(), glyph) == outlineOf(before.get(), glyph));
    }

    // The file's own structure, read without FreeType: which tables, in what order, aligned
    // and padded, with their checksums; the tables not rebuilt are copied.
    void subsetFileLayout_data()
    {
        QTest::addColumn<QByteArray>("font");
        QTest::addColumn<QList<int>>("glyphs");
        const auto regular = FontFace::fromData(m_regular);
        const QList<int> letters = glyphsOf(*regular, "Contract ăâîșț");
        QList<int> all;
        for (int glyph = 0; glyph < regular->glyphCount(); ++glyph)
            all.append(glyph);
        QTest::newRow("a few letters") << m_regular << letters;
        QTest::newRow("every glyph") << m_regular << all;
        // Odd lengths, so that the padding shows.
        QTest::newRow("with hinting tables") << changed(m_regular, [](Tables &tables) {
            tables["cvt "] = QByteArray("\x00\x10\x00\x20\x00\x30", 6);
            tables["fpgm"] = QByteArray("\xB0\x01\x2C\x2D\x01", 5);
            tables["prep"] = QByteArray("\xB8\x01\xFF", 3);
        }) << letters;
    }
    void subsetFileLayout()
    {
        QFETCH(QByteArray, font);
        QFETCH(QList<int>, glyphs);
        const Tables original = tablesOf(font);
        const auto parsed = FontFace::fromData(font);
        QVERIFY(parsed);
        const QByteArray subset = parsed->subset(glyphIds(glyphs));

        // The file length is a multiple of 4 because every table is padded.
        QCOMPARE(subset.size() % 4, 0);
        QCOMPARE(read32(subset, 0), quint32(0x00010000));
        const int count = read16(subset, 4);
        // searchRange, entrySelector and rangeShift come from the largest power of two ≤ count.
        // With 11 tables the power is 8, giving 128, 3 and 176 − 128 = 48.
        int power = 1;
        while (power * 2 <= count)
            power *= 2;
        QCOMPARE(read16(subset, 6), power * 16);
        QCOMPARE(1 << read16(subset, 8), power);
        QCOMPARE(read16(subset, 10), count * 16 - power * 16);

        // The tables TrueType outlines need, plus the hinting tables when the source has them.
        QByteArrayList neededTags{"glyf", "head", "hhea", "hmtx", "loca", "maxp"};
        for (const QByteArray &tag : {QByteArray("cvt "), QByteArray("fpgm"), QByteArray("prep")}) {
            if (original.contains(tag))
                neededTags.append(tag);
        }
        QByteArrayList tags;
        Tables tables;
        QList<std::pair<quint32, quint32>> spans;
        for (int i = 0; i < count; ++i) {
            const qsizetype record = 12 + 16 * i;
            const QByteArray tag = subset.mid(record, 4);
            const quint32 offset = read32(subset, record + 8);
            const quint32 length = read32(subset, record + 12);
            tags.append(tag);
            QCOMPARE(offset % 4, 0u);
            QVERIFY(offset + length <= quint32(subset.size()));
            // Each table starts on a 4-byte boundary and is padded with zeros, which the checksum
            // sums over.
            const quint32 padding = (4 - length % 4) % 4;
            QCOMPARE(subset.mid(offset + length, padding), QByteArray(padding, '\0'));
            QByteArray table = subset.mid(offset, length);
            tables.insert(tag, table);
            // head's checkSumAdjustment at offset 8 is left out of head's own checksum, so it is
            // zeroed in this copy before summing.
            if (tag == "head")
                put32(table, 8, 0);
            QCOMPARE(read32(subset, record + 4), checksumOf(table));
            spans.append({offset, offset + length + padding});
        }
        // What a PDF reader needs, and none of the layout tables the PDF does without.
        for (const QByteArray &tag : neededTags)
            QVERIFY2(tags.contains(tag), tag.constData());
        for (const QByteArray &tag : {QByteArray("GSUB"), QByteArray("GPOS"), QByteArray("GDEF"), QByteArray("name")})
            QVERIFY2(!tags.contains(tag), tag.constData());
        // Sorted by offset, each table span with its padding must end before the next begins, and
        // the first must lie past the directory, so no two tables overlap.
        std::sort(spans.begin(), spans.end());
        for (int i = 1; i < spans.size(); ++i)
            QVERIFY(spans[i].first >= spans[i - 1].second);
        QVERIFY(spans.first().first >= quint32(12 + 16 * count));
        // The whole file reaches the constant only when checkSumAdjustment was set from all the
        // other bytes.
        QCOMPARE(checksumOf(subset), kChecksumMagic);

        // Hinting tables are copied byte for byte; one the source lacks compares as empty on both
        // sides.
        for (const char *tag : {"cvt ", "fpgm", "prep"})
            QCOMPARE(tables.value(tag), original.value(tag));
        QByteArray head = tables["head"];
        QByteArray originalHead = original["head"];
        // Besides checkSumAdjustment, only indexToLocFormat at offset 50 may change, since the
        // subset picks its own loca width.
        for (QByteArray *bytes : {&head, &originalHead}) {
            put32(*bytes, 8, 0);
            put16(*bytes, 50, 0);
        }
        QCOMPARE(head, originalHead);

        const bool longLoca = read16(tables["head"], 50) == 1;
        const int glyphCount = read16(tables["maxp"], 4);
        // loca holds one entry per glyph plus one, 2 or 4 bytes each: 100 glyphs with short
        // offsets take 202 bytes.
        QCOMPARE(tables["loca"].size(), (glyphCount + 1) * (longLoca ? 4 : 2));
        // The last glyph ends exactly at glyf's end, with nothing left over after it.
        QCOMPARE(glyphRange(tables, glyphCount - 1).second, quint32(tables["glyf"].size()));
    }

    // A face with CFF outlines, as the fallback for CJK text is: a subset keeps the outlines of
    // its glyphs under their numbers.
    void cffSubsetKeepsOutlines()
    {
        const QString path = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
        // A .ttc collection, opened at face 0.
        const auto font = FontFace::fromFile(path, 0);
        QVERIFY2(font, "fonts-noto-cjk is not installed (scripts/setup)");
        QVERIFY(font->hasCffOutlines());
        const QList<quint16> glyphs{quint16(font->glyphIndex(U'日')), quint16(font->glyphIndex(U'本'))};
        QVERIFY(glyphs[0] != 0 && glyphs[1] != 0);

        FT_Face original = nullptr;
        // FreeType reads the same collection's face 0 from the file for comparison.
        QCOMPARE(FT_New_Face(m_library, QFile::encodeName(path).constData(), 0, &original), 0);
        const FreeTypeFace after(m_library, font->subset(glyphs));
        QVERIFY(after.get());
        for (const quint16 glyph : glyphs) {
            const std::optional<Outline> outline = outlineOf(after.get(), glyph);
            QVERIFY(outline && !outline->points.isEmpty());
            QVERIFY(outline == outlineOf(original, glyph));
        }
        FT_Done_Face(original);
    }

    // Glyph numbers at glyphCount or beyond, up to 0xFFFF, leave the subset byte for byte as if
    // never asked for, while a real glyph still changes it.
    void glyphsOutOfRangeAreIgnored()
    {
        const auto font = FontFace::fromData(m_regular);
        QVERIFY(font);
        const quint16 a = font->glyphIndex(U'a');
        const auto past = quint16(font->glyphCount());
        QCOMPARE(font->subset({a, past, 0xFFFF}), font->subset({a}));
        QCOMPARE(font->subset({past}), font->subset({}));
        QVERIFY(font->subset({a}) != font->subset({}));
    }

    // Rows whose tag starts with "unusable" must be refused; the others may be refused or read.
    // Seed 7 gives every run the same noise.
    void brokenFilesAreRefusedOrReadSafely_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("unusable: empty") << QByteArray();
        QTest::newRow("unusable: header only") << m_regular.left(12);
        QRandomGenerator random(7);
        QByteArray noise(4096, '\0');
        // 4096 / 4 words of 32 bits fill the whole buffer.
        random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        QTest::newRow("unusable: random bytes") << noise;
        QTest::newRow("unusable: random bytes after a TrueType header") << m_regular.left(6) + noise;
        for (const qsizetype length :
             {qsizetype(100), qsizetype(300), qsizetype(20000), m_regular.size() / 2, m_regular.size() - 1})
            QTest::addRow("cut to %lld bytes", qlonglong(length)) << m_regular.left(length);
        // Claims 40 tables but holds no records.
        QTest::newRow("unusable: directory past the end") << be32(0x00010000) + be16(40) + QByteArray(6, '\0');

        // The first table record's offset and length are at 20 and 24.
        QByteArray offsetPast = m_regular;
        put32(offsetPast, 20, quint32(m_regular.size() + 16));
        QTest::newRow("table offset past the end") << offsetPast;
        QByteArray lengthPast = m_regular;
        put32(lengthPast, 24, 0xFFFFFFFF);
        QTest::newRow("table length past the end") << lengthPast;
        QByteArray wrapping = m_regular;
        // 0xFFFFFFF0 + 0x20 wraps in 32 bits to 0x10, a sum that lands inside the file.
        put32(wrapping, 20, 0xFFFFFFF0);
        put32(wrapping, 24, 0x20);
        QTest::newRow("table offset and length wrapping around") << wrapping;
        // Only the 4-byte tag changes: a collection header, or the tag of CFF outlines, in front
        // of TrueType tables.
        QTest::newRow("font collection") << "ttcf" + m_regular.mid(4);
        QTest::newRow("PostScript outlines") << "OTTO" + m_regular.mid(4);

        const auto with = [this](const std::function<void(Tables &)> &change) { return changed(m_regular, change); };
        // Cut to 50 bytes, head loses indexToLocFormat at offset 50.
        QTest::newRow("head cut short") << with([](Tables &t) { t["head"].truncate(50); });
        QTest::newRow("unknown loca format") << with([](Tables &t) { put16(t["head"], 50, 2); });
        // unitsPerEm sits at head offset 18.
        QTest::newRow("zero units per em") << with([](Tables &t) { put16(t["head"], 18, 0); });
        // numGlyphs sits at maxp offset 4.
        QTest::newRow("unusable: no glyphs") << with([](Tables &t) { put16(t["maxp"], 4, 0); });
        // numberOfHMetrics sits at hhea offset 34.
        QTest::newRow("no horizontal metrics") << with([](Tables &t) { put16(t["hhea"], 34, 0); });
        QTest::newRow("hmtx shorter than its metrics") << with([](Tables &t) { t["hmtx"].truncate(100); });
        // Dropping 4 bytes leaves fewer loca entries than glyphs + 1.
        QTest::newRow("loca shorter than the glyphs") << with([](Tables &t) { t["loca"].chop(4); });
        // A format 0 subtable: format, length 262 and language, then 256 one-byte glyph ids, all
        // 1.
        const QByteArray macRoman = be16(0) + be16(262) + be16(0) + QByteArray(256, '\x01');
        QTest::newRow("cmap without Unicode") << with([&](Tables &t) { t["cmap"] = cmapOf({{1, 0, macRoman}}); });
        QTest::newRow("cmap symbol encoding only") << with([](Tables &t) {
            // Platform 3, encoding 0 is the symbol encoding, not Unicode.
            t["cmap"] = cmapOf({{3, 0, format4Of({{0x41, 0x41, 1}})}});
        });
        QTest::newRow("cmap record past its end")
            << with([](Tables &t) { t["cmap"] = be16(0) + be16(1) + be16(3) + be16(1) + be32(0xFFFF); });
        QTest::newRow("cmap records counted past its end") << with([](Tables &t) { t["cmap"] = be16(0) + be16(500); });
        QTest::newRow("format 4 segments past the table") << with([](Tables &t) {
            // A format 4 header claiming length 32 and segCountX2 4000, far more segments than the
            // 24 bytes after it hold.
            t["cmap"] = cmapOf({{3, 1, be16(4) + be16(32) + be16(0) + be16(4000) + QByteArray(24, '\0')}});
        });
        QTest::newRow("format 12 counting more groups than held") << with([](Tables &t) {
            t["cmap"] = cmapOf({{3, 10, format12Of({{0x41, 0x41, 37}}, 0x7FFFFFFF)}});
        });
        QTest::newRow("cmap mapping only to .notdef") << with([](Tables &t) {
            // Every code here is mapped explicitly to glyph 0.
            t["cmap"] = cmapOf({{3, 1, format4Of({{0x41, 0x43, 0, {0, 0, 0}}})}});
        });
    }
    // A file that is no usable font is refused; one whose damage HarfBuzz reads past gives a
    // face that shapes and subsets without harm, its subset still a font.
    void brokenFilesAreRefusedOrReadSafely()
    {
        QFETCH(QByteArray, bytes);
        const auto font = FontFace::fromData(bytes);
        if (!font)
            return;
        // A font was accepted, so this row must not be one marked unusable.
        QVERIFY2(!QByteArray(QTest::currentDataTag()).startsWith("unusable"), "a face without glyphs was read");
        std::vector<FaceGlyph> glyphs;
        const QString text = QStringLiteral("Contract ăâîșț AVATAR");
        // Shaping and subsetting must both complete on the damaged face, and any subset produced
        // must load in FreeType.
        font->shape(text, 0, text.size(), glyphs);
        QList<quint16> used;
        for (const FaceGlyph &glyph : glyphs)
            used.append(quint16(glyph.glyph));
        const QByteArray subset = font->subset(used);
        QVERIFY(subset.isEmpty() || FreeTypeFace(m_library, subset).get());
    }

    // Glyph data that points outside glyf or that loops: the font still loads, its subset comes
    // back whole and readable, and the glyph next to the broken one keeps its outline.
    void brokenGlyphsSubsetSafely_data()
    {
        QTest::addColumn<QByteArray>("font");
        QTest::addColumn<int>("broken");
        QTest::addColumn<bool>("emptied");
        const auto font = FontFace::fromData(m_regular);
        const int breve = font->glyphIndex(U'ă');
        const int circumflex = font->glyphIndex(U'â');
        const int plain = font->glyphIndex(U'A');
        const auto with = [this](const std::function<void(Tables &)> &change) { return changed(m_regular, change); };
        // A composite's first component index follows its 10-byte header and 2-byte flags.
        const auto setFirstComponent = [](Tables &t, int glyph, quint16 component) {
            put16(t["glyf"], glyphRange(t, glyph).first + 12, component);
        };

        // Glyph A's end offset is moved far past glyf, and the row expects A to come out empty.
        QTest::newRow("loca past glyf") << with([&](Tables &t) { setLocaEntry(t, plain + 1, 0x7FFFFFF0); }) << plain
                                        << true;
        // A's end is set 4 bytes before its start, giving a negative length.
        QTest::newRow("loca going backwards")
            << with([&](Tables &t) { setLocaEntry(t, plain + 1, glyphRange(t, plain).first - 4); }) << plain << true;
        // A composite whose first component is itself: the subset must still be produced and load.
        QTest::newRow("composite naming itself")
            << with([&](Tables &t) { setFirstComponent(t, breve, quint16(breve)); }) << breve << false;
        QTest::newRow("composites naming each other") << with([&](Tables &t) {
            setFirstComponent(t, breve, quint16(circumflex));
            setFirstComponent(t, circumflex, quint16(breve));
        }) << breve << false;
        QTest::newRow("composite naming a glyph past the font")
            << with([&](Tables &t) { setFirstComponent(t, breve, 0xFFFF); }) << breve << false;
        // The entry after ă ends 12 bytes into ă, right where the index of its first component
        // would start.
        QTest::newRow("composite cut inside its first component")
            << with([&](Tables &t) { setLocaEntry(t, breve + 1, glyphRange(t, breve).first + 12); }) << breve << false;
    }
    void brokenGlyphsSubsetSafely()
    {
        QFETCH(QByteArray, font);
        QFETCH(int, broken);
        QFETCH(bool, emptied);
        const auto parsed = FontFace::fromData(font);
        QVERIFY(parsed);
        // No row alters Z, so it must keep the outline FreeType reads from the unaltered font.
        const quint16 sound = parsed->glyphIndex(U'Z');
        const FreeTypeFace before(m_library, m_regular);
        const FreeTypeFace after(m_library, parsed->subset({quint16(broken), sound}));
        QVERIFY(after.get());
        QVERIFY(outlineOf(after.get(), sound) == outlineOf(before.get(), sound));
        // Rows marked emptied expect the broken glyph with no points, tags or contours.
        if (emptied)
            QVERIFY(outlineOf(after.get(), broken) == Outline());
    }
};

QTEST_GUILESS_MAIN(FontFaceTest)
#include "font_face_test.moc"
