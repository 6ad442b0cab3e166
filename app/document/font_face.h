#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringView>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;

// One glyph as HarfBuzz set it: the glyph, the index in the shaped text of the character it
// stands for, and its advance and offsets in font units (kerning and mark positions applied).
struct FaceGlyph {
    quint32 glyph = 0;
    qsizetype at = 0;
    int advance = 0;
    int xOffset = 0;
    int yOffset = 0;
};

// An OpenType face (TrueType or CFF outlines) read through HarfBuzz: the character map, the
// metrics a PDF font descriptor needs, shaping and the subset a PDF embeds.
class FontFace {
public:
    struct Box {
        int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    };

    // The face in the bytes (shared, not copied); null when they hold no font with glyphs.
    [[nodiscard]] static std::unique_ptr<FontFace> fromData(const QByteArray &data);
    // Face `index` of a font file, mapped rather than read; null when it is not a usable font.
    [[nodiscard]] static std::unique_ptr<FontFace> fromFile(const QString &path, unsigned index);
    ~FontFace();
    FontFace(const FontFace &) = delete;
    FontFace &operator=(const FontFace &) = delete;

    // 0 when the face has no glyph for the character.
    [[nodiscard]] quint32 glyphIndex(char32_t codePoint) const;
    [[nodiscard]] int advanceWidth(quint32 glyph) const;
    // Shapes text[from, to) with the whole text as context: kerning and mark positioning on,
    // ligatures off (every letter stays its own glyph and copies out as itself), characters that
    // are invisible by nature (soft hyphen, joiners) left out. Appends the glyphs in order.
    void shape(QStringView text, qsizetype from, qsizetype to, std::vector<FaceGlyph> &out) const;

    [[nodiscard]] int glyphCount() const;
    [[nodiscard]] int unitsPerEm() const { return m_unitsPerEm; }
    [[nodiscard]] int ascender() const;
    [[nodiscard]] int descender() const; // negative
    [[nodiscard]] int capHeight() const;
    [[nodiscard]] Box boundingBox() const;
    [[nodiscard]] double italicAngle() const;
    [[nodiscard]] bool isBold() const;
    [[nodiscard]] bool isFixedPitch() const;
    // Outlines in a CFF table rather than glyf: embedded as an OpenType font file.
    [[nodiscard]] bool hasCffOutlines() const;
    // The PostScript name reduced to what a PDF name holds without escaping; "Font" when empty.
    [[nodiscard]] QByteArray postScriptName() const;

    // A font file with the same glyph numbering in which only the given glyphs (and .notdef)
    // keep their outlines, without the tables a PDF reader never uses; empty on failure.
    [[nodiscard]] QByteArray subset(const QList<quint16> &glyphs) const;

private:
    FontFace(hb_blob_t *blob, unsigned index, QByteArray data);
    [[nodiscard]] bool isUsable() const;
    // Appends the glyphs of the text's first `length` characters (the rest is context), placed
    // as if the text began at `at`; shaped once per process.
    void appendWord(QStringView textWithContext, qsizetype length, qsizetype at, std::vector<FaceGlyph> &out) const;
    [[nodiscard]] std::vector<FaceGlyph> shapeWord(QStringView textWithContext, qsizetype length) const;
    [[nodiscard]] QByteArray table(const char tag[4]) const;

    // The bytes HarfBuzz reads, when they are in memory rather than mapped from a file.
    QByteArray m_data;
    hb_face_t *m_face = nullptr;
    hb_font_t *m_font = nullptr;
    int m_unitsPerEm = 1000;
    // The words shaped so far, by their text with its context.
    struct ShapedWord {
        qsizetype length = 0;
        std::vector<FaceGlyph> glyphs;
    };
    struct WordHash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>{}(text); }
    };
    mutable QMutex m_wordsMutex;
    mutable std::unordered_map<std::u16string, ShapedWord, WordHash, std::equal_to<>> m_words;
};
