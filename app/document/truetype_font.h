#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <optional>

// A TrueType (glyf-outlined) font file: its metrics, its character map and the glyph subset
// that a PDF embeds. Reads only; every offset of the file is checked.
class TrueTypeFont {
public:
    struct Box {
        int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    };

    // The font in `data`, or nullopt when it is not a TrueType font with outlines
    // (missing head/hhea/maxp/hmtx/loca/glyf/cmap, a table out of bounds, no usable Unicode cmap).
    [[nodiscard]] static std::optional<TrueTypeFont> fromData(const QByteArray &data);

    [[nodiscard]] quint16 glyphIndex(char32_t codePoint) const; // 0 (.notdef) when unmapped
    // Font units; glyphs past numberOfHMetrics take the last advance; out of range -> advance of glyph 0.
    [[nodiscard]] int advanceWidth(quint16 glyph) const;
    [[nodiscard]] int glyphCount() const;     // maxp.numGlyphs
    [[nodiscard]] int unitsPerEm() const;     // head
    [[nodiscard]] int ascender() const;       // hhea, positive
    [[nodiscard]] int descender() const;      // hhea, negative
    [[nodiscard]] int lineGap() const;        // hhea
    [[nodiscard]] Box boundingBox() const;    // head
    [[nodiscard]] int capHeight() const;      // OS/2 v2+ sCapHeight when positive, else ascender
    [[nodiscard]] double italicAngle() const; // post, 16.16 fixed
    [[nodiscard]] bool isBold() const;        // head.macStyle bit 0, or OS/2 usWeightClass >= 600
    [[nodiscard]] bool isFixedPitch() const;  // post.isFixedPitch != 0
    // The PostScript name (name ID 6; Windows Unicode or Mac Roman record), reduced to the
    // printable ASCII characters a PDF name may hold without escaping (drop space ()<>[]{}/%# and
    // anything outside 0x21..0x7E); falls back to "Font" when empty.
    [[nodiscard]] QByteArray postScriptName() const;

    // A font file with the same glyph numbering in which only the given glyphs (plus glyph 0
    // and every component that a composite glyph among them refers to, transitively) keep
    // their outlines; every other glyph is empty. Holds the tables a PDF viewer needs for a
    // CIDFontType2 with an identity CID-to-glyph map: head (checkSumAdjustment recomputed,
    // indexToLocFormat as written), hhea, maxp, hmtx, loca, glyf, and cvt/fpgm/prep when present
    // (copied as they are). Table directory sorted by tag, each table 4-byte aligned and
    // zero-padded, checksums correct. Glyph ids out of range are ignored.
    [[nodiscard]] QByteArray subset(const QList<quint16> &glyphs) const;

private:
    // Where a table lies in m_data.
    struct Span {
        qsizetype offset = 0;
        qsizetype length = 0;
    };
    using Directory = QHash<quint32, Span>; // by tag
    // The code points `first` to `last` map to consecutive glyphs from `firstGlyph` on.
    struct CodeRange {
        char32_t first = 0;
        char32_t last = 0;
        quint32 firstGlyph = 0;
    };

    [[nodiscard]] static std::optional<Directory> directoryOf(QByteArrayView data);
    [[nodiscard]] static QList<CodeRange> unicodeRanges(QByteArrayView cmap);
    [[nodiscard]] static QList<CodeRange> format4Ranges(QByteArrayView subtable);
    [[nodiscard]] static QList<CodeRange> format12Ranges(QByteArrayView subtable);
    static void appendMapping(QList<CodeRange> &ranges, char32_t codePoint, quint16 glyph);

    [[nodiscard]] bool readMetrics(const Directory &tables);
    [[nodiscard]] bool readOutlines(const Directory &tables);
    void readStyle(const Directory &tables);
    [[nodiscard]] QByteArrayView bytes(Span span) const;
    // The outline of `glyph` as the file holds it; empty when the glyph has none or loca is broken.
    [[nodiscard]] QByteArrayView glyphData(int glyph) const;
    [[nodiscard]] QList<bool> glyphsToKeep(const QList<quint16> &glyphs) const;

    QByteArray m_data;
    Span m_head, m_hhea, m_maxp, m_hmtx, m_loca, m_glyf;
    QList<std::pair<quint32, Span>> m_hintingTables; // cvt, fpgm, prep: whichever the font has
    bool m_longLoca = false;
    QList<CodeRange> m_codes;  // sorted by code point, disjoint
    QList<quint16> m_advances; // one per glyph
    int m_unitsPerEm = 0;
    int m_ascender = 0;
    int m_descender = 0;
    int m_lineGap = 0;
    int m_capHeight = 0;
    Box m_boundingBox;
    double m_italicAngle = 0;
    bool m_bold = false;
    bool m_fixedPitch = false;
    QByteArray m_postScriptName;
};
