#pragma once

#include "document/pdf_objects.h"
#include "document/truetype_font.h"

#include <QByteArray>
#include <QList>
#include <array>
#include <map>
#include <memory>

// One character as the PDF draws it: the code written in the text string, the character it
// stands for (what a reader copies out of the file), and its advance in thousandths of the size.
struct ShapedGlyph {
    char32_t codePoint = 0;
    quint16 code = 0;
    float advance = 0;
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

    [[nodiscard]] virtual ShapedGlyph glyph(char32_t codePoint) const = 0;
    // Above and below the baseline, in thousandths of the size.
    [[nodiscard]] virtual double ascent() const = 0;
    [[nodiscard]] virtual double descent() const = 0;
    // Text strings hold two bytes per code rather than one.
    [[nodiscard]] virtual bool hasWideCodes() const = 0;
    // Writes the font dictionary as object `number`, for the codes the document drew.
    virtual void write(PdfObjectWriter &writer, int number, const UsedCodes &used) const = 0;
};

// A TrueType face embedded as the subset of the glyphs drawn, with the map back to the
// characters so that a reader copies the text as it was written.
class EmbeddedFont final : public PdfFont {
public:
    explicit EmbeddedFont(TrueTypeFont font);

    [[nodiscard]] ShapedGlyph glyph(char32_t codePoint) const override;
    [[nodiscard]] double ascent() const override;
    [[nodiscard]] double descent() const override;
    [[nodiscard]] bool hasWideCodes() const override { return true; }
    void write(PdfObjectWriter &writer, int number, const UsedCodes &used) const override;

private:
    [[nodiscard]] ShapedGlyph lookUp(char32_t codePoint) const;
    [[nodiscard]] double thousandths(int fontUnits) const;

    TrueTypeFont m_font;
    // The Latin letters, Romanian's among them, looked up once.
    std::array<ShapedGlyph, 0x250> m_latin{};
};

// Helvetica or Helvetica-Bold, which every PDF reader has: nothing is embedded, and only the
// Windows Latin characters can be shown. A letter outside them is drawn without its accent
// (ș as s), any other character as a question mark.
class StandardFont final : public PdfFont {
public:
    [[nodiscard]] static std::shared_ptr<const StandardFont> helvetica(bool bold);

    [[nodiscard]] ShapedGlyph glyph(char32_t codePoint) const override;
    [[nodiscard]] double ascent() const override { return 718; }
    [[nodiscard]] double descent() const override { return 207; }
    [[nodiscard]] bool hasWideCodes() const override { return false; }
    void write(PdfObjectWriter &writer, int number, const UsedCodes &used) const override;

    explicit StandardFont(bool bold) : m_bold(bold) {}

private:
    [[nodiscard]] float advance(quint8 code) const;

    bool m_bold;
};
