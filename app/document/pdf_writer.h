#pragma once

#include "document/pdf_font.h"
#include "document/pdf_objects.h"
#include "document/pdf_structure.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <memory>
#include <vector>

// A picture as the PDF holds it: 8-bit red, green and blue samples, row after row from the top.
struct RasterImage {
    QSize size;
    QByteArray rgb;

    [[nodiscard]] bool isNull() const { return size.isEmpty(); }
};

// A rectangle on one page (from 0), in points from the page's bottom-left corner.
struct PdfPagePlace {
    int page = 0;
    QRectF rect;
};

// A colour as red, green and blue, each from 0 to 255.
struct RgbColour {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// What the file says about itself: its Info dictionary and XMP metadata, and the catalog's
// language.
struct PdfMetadata {
    QString title;
    QString author;
    QString creator;
    QString language = QStringLiteral("ro-RO");
};

// Writes a tagged PDF file page by page: text with the given fonts, filled rectangles and
// images, each inside a structure element or marked as an artifact (page furniture a screen
// reader skips). Drawing positions are in device pixels at the given resolution, from a page's
// top-left corner.
class PdfWriter {
public:
    PdfWriter(QSizeF pageSizePoints, int resolution);

    // Ends the current page and starts the next one; the first page needs no call.
    void newPage();
    // Draws the glyphs one after another from the baseline point.
    void drawGlyphs(const std::shared_ptr<const PdfFont> &font, qreal pointSize, QPointF baseline,
                    const QList<ShapedGlyph> &glyphs);
    void fillRect(const QRectF &rect, RgbColour colour);
    void drawImage(const QRectF &rect, const RasterImage &image);

    // A structure element, the last child of `parent` (the document by default).
    [[nodiscard]] int addElement(const QByteArray &type, int parent = PdfStructure::kDocument, const QString &alt = {});
    // What is drawn until endMarked() shows the element's content, or is an artifact.
    void beginContent(int element);
    void beginArtifact();
    void endMarked();

    // The page being drawn, from 0.
    [[nodiscard]] int pageIndex() const { return int(m_pages.size()) - 1; }
    // A drawing rectangle in the page's own coordinates: points from the bottom-left corner.
    [[nodiscard]] QRectF pageRect(const QRectF &rect) const;

    // The file's bytes. Once: the writer is used up.
    [[nodiscard]] QByteArray finish(const PdfMetadata &metadata);

private:
    struct FontUse {
        std::shared_ptr<const PdfFont> font;
        int object = 0;
        // By code, the character first drawn with it; 0 for a code not drawn.
        std::vector<char32_t> characters;
    };

    void endPage();
    void appendX(qreal x);
    void appendY(qreal y);
    FontUse &use(const std::shared_ptr<const PdfFont> &font);

    QSizeF m_pageSize;
    qreal m_pointsPerPixel;
    PdfObjectWriter m_objects;
    int m_catalog;
    int m_pageTree;
    int m_resources;
    // The pages' objects, the current one's last: reserved when the page starts, for the
    // structure elements that point at it.
    QList<int> m_pages;
    PdfStructure m_structure;
    QByteArray m_content;
    QList<FontUse> m_fonts;
    QList<int> m_images;
};
