#pragma once

#include "document/font_face.h"
#include "document/pdf_objects.h"

#include <QByteArray>
#include <QList>
#include <QStringView>
#include <array>
#include <map>
#include <memory>
#include <vector>

// One glyph as the PDF draws it: the code written in the text string, the character it stands
// for (what a reader copies out of the file), and its advance and offsets in thousandths of the
// size, kerning and mark positions applied.
struct ShapedGlyph {
    char32_t codePoint = 0;
    quint16 code = 0;
    float advance = 0;
    float xOffset = 0;
    float yOffset = 0;
};

// A shaped glyph and the index, in the text shaped, of the character it stands for.
struct PlacedGlyph {
    qsizetype at = 0;
    ShapedGlyph glyph;
};

// The codes a document drew with one font, each with the character it stands for.
using UsedCodes = std::map<quint16, char32_t>;

// A face the PDF can draw text with: its metrics for laying text out and the objects that
// describe it in the file.
class PdfFont {
public:
    virtual ~PdfFont() = default;
    PdfFont() = default;
    PdfFont(const PdfFont &) = delete;
    PdfFont &operator=(const PdfFont &) = delete;

    // The face draws the character with a glyph of its own.
    [[nodiscard]] virtual bool hasGlyph(char32_t codePoint) const = 0;
    // The character's glyph alone, unshaped.
    [[nodiscard]] virtual ShapedGlyph glyph(char32_t codePoint) const = 0;
    // Shapes text[from, to) (the rest of the text is context) and appends the glyphs in order.
    virtual void shape(QStringView text, qsizetype from, qsizetype to, std::vector<PlacedGlyph> &out) const = 0;
    // The advance of a code as the file's width table gives it, in thousandths of the size.
    [[nodiscard]] virtual double width(quint16 code) const = 0;
    [[nodiscard]] virtual bool isBold() const = 0;
    // Above and below the baseline, in thousandths of the size.
    [[nodiscard]] virtual double ascent() const = 0;
    [[nodiscard]] virtual double descent() const = 0;
    // Text strings hold two bytes per code rather than one.
    [[nodiscard]] virtual bool hasWideCodes() const = 0;
    // Writes the font dictionary as object `number`, for the codes the document drew.
    virtual void write(PdfObjectWriter &writer, int number, const UsedCodes &used) const = 0;
};

// An OpenType face embedded as the subset of the glyphs drawn, with the map back to the
// characters so that a reader copies the text as it was written.
class EmbeddedFont final : public PdfFont {
public:
    // The face in the bytes or in face `index` of a file; null when they hold no usable font.
    [[nodiscard]] static std::shared_ptr<const EmbeddedFont> fromData(const QByteArray &data);
    [[nodiscard]] static std::shared_ptr<const EmbeddedFont> fromFile(const QString &path, unsigned index);

    [[nodiscard]] bool hasGlyph(char32_t codePoint) const override;
    [[nodiscard]] ShapedGlyph glyph(char32_t codePoint) const override;
    void shape(QStringView text, qsizetype from, qsizetype to, std::vector<PlacedGlyph> &out) const override;
    [[nodiscard]] double width(quint16 code) const override;
    [[nodiscard]] bool isBold() const override { return m_bold; }
    [[nodiscard]] double ascent() const override;
    [[nodiscard]] double descent() const override;
    [[nodiscard]] bool hasWideCodes() const override { return true; }
    void write(PdfObjectWriter &writer, int number, const UsedCodes &used) const override;

    explicit EmbeddedFont(std::unique_ptr<FontFace> face);

private:
    [[nodiscard]] ShapedGlyph lookUp(char32_t codePoint) const;
    [[nodiscard]] double thousandths(int fontUnits) const;

    std::unique_ptr<FontFace> m_face;
    bool m_bold;
    double m_thousandthsPerUnit;
    // Each glyph's width from the face's metrics, in thousandths.
    std::vector<float> m_widths;
    // The Latin letters, Romanian's among them, looked up once.
    std::array<ShapedGlyph, 0x250> m_latin{};
};

// Helvetica or Helvetica-Bold, which every PDF reader has: nothing is embedded, and only the
// Windows Latin characters can be shown. A letter outside them is drawn without its accent
// (ș as s), any other character as a question mark (the layout takes such characters from a
// fallback face).
class StandardFont final : public PdfFont {
public:
    [[nodiscard]] static std::shared_ptr<const StandardFont> helvetica(bool bold);

    [[nodiscard]] bool hasGlyph(char32_t codePoint) const override;
    [[nodiscard]] ShapedGlyph glyph(char32_t codePoint) const override;
    void shape(QStringView text, qsizetype from, qsizetype to, std::vector<PlacedGlyph> &out) const override;
    [[nodiscard]] double width(quint16 code) const override { return advance(quint8(code)); }
    [[nodiscard]] bool isBold() const override { return m_bold; }
    [[nodiscard]] double ascent() const override { return 718; }
    [[nodiscard]] double descent() const override { return 207; }
    [[nodiscard]] bool hasWideCodes() const override { return false; }
    void write(PdfObjectWriter &writer, int number, const UsedCodes &used) const override;

    explicit StandardFont(bool bold) : m_bold(bold) {}

private:
    [[nodiscard]] float advance(quint8 code) const;

    bool m_bold;
};
