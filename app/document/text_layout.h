#pragma once

#include "document/pdf_font.h"

#include <QList>
#include <QStringView>
#include <memory>

// One line of laid-out text: its pieces, each drawn with its face from its own left edge (a tab
// starts a new piece at the next tab stop, a character from a fallback face one where it stands), and the width its
// characters take without the spaces at its end. Positions and widths are in the units of the pixel size given to the
// layout.
struct LaidOutLine {
    struct Piece {
        qreal x = 0;
        std::shared_ptr<const PdfFont> font;
        QList<ShapedGlyph> glyphs;
    };
    QList<Piece> pieces;
    qreal width = 0;
};

// Breaks text into lines the way a reader expects: at the places the Unicode line-breaking
// rules allow (after spaces and hyphens, never inside a word), and inside a word only when the
// word alone is wider than the line. Spaces that end a line hang past it and are not drawn.
// Glyphs are shaped (kerned, marks placed); a character the face lacks is drawn with an
// installed face that has it. Control characters other than the tab, and invisible ones such as
// the soft hyphen, take no space and are not drawn; a line broken at a soft hyphen ends with a
// hyphen.
class TextLayout {
public:
    // The lines of a paragraph (text without line breaks), at least one; `tabStop` is the
    // distance between tab stops.
    [[nodiscard]] static QList<LaidOutLine> breakLines(QStringView paragraph,
                                                       const std::shared_ptr<const PdfFont> &font, qreal pixelSize,
                                                       qreal width, qreal tabStop);
    // The width of the paragraph set on one line.
    [[nodiscard]] static qreal naturalWidth(QStringView paragraph, const std::shared_ptr<const PdfFont> &font,
                                            qreal pixelSize, qreal tabStop);
};
