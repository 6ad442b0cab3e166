#pragma once

#include "document/pdf_writer.h"

#include <QByteArray>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <functional>
#include <memory>

// A text style of the PDF: its font, its size and the space added between its lines, in points.
struct TextStyle {
    std::shared_ptr<const PdfFont> font;
    qreal pointSize = 10;
    qreal lineSpacing = 0;
};

// Where a text goes in the document's structure: each of its paragraphs becomes an element of
// `type` (P, H1, H2...) under `parent`. Without a type the text is page furniture (a header, a
// footer), marked as an artifact.
struct TextTag {
    QByteArray type;
    int parent = PdfStructure::kDocument;
};

// One strip of a page that is never split: a line of text, a vertical space, a divider, or a
// row of columns. Heights are in device pixels.
struct FlowSlice {
    qreal height = 0;
    // Paints the strip inside `box` (its top-left corner and width). A slice without a painter
    // is blank space, which is dropped where a page ends.
    std::function<void(PdfWriter &, const QRectF &box)> paint;
};
using FlowSlices = QList<FlowSlice>;

// A column of a row: its left edge and width in device pixels, and its content from the top.
struct FlowColumn {
    qreal x = 0;
    qreal width = 0;
    FlowSlices slices;
};

// An A4 PDF laid out as one flow of slices that continues from page to page, with a header
// and a footer text for each page. Sizes are given in points; the flow measures and places in
// device pixels at print resolution, from the page's top-left corner.
class PdfPageFlow {
public:
    explicit PdfPageFlow(const QMarginsF &marginsPoints);
    ~PdfPageFlow();
    PdfPageFlow(const PdfPageFlow &) = delete;
    PdfPageFlow &operator=(const PdfPageFlow &) = delete;

    [[nodiscard]] qreal px(qreal points) const;
    // The width between the side margins, in device pixels.
    [[nodiscard]] qreal contentWidth() const;

    // Text with its own line breaks kept and long lines wrapped at word boundaries (inside a
    // word only when the word alone is too long), one slice per line.
    [[nodiscard]] FlowSlices text(const QString &text, const TextStyle &style, Qt::Alignment alignment, qreal width,
                                  const TextTag &tag);
    // The width the text takes on one line, in device pixels.
    [[nodiscard]] qreal naturalWidth(const QString &text, const TextStyle &style) const;
    [[nodiscard]] FlowSlice space(qreal points) const;
    // A structure element that texts and images go into (a table, its rows and cells).
    [[nodiscard]] int element(const QByteArray &type, int parent = PdfStructure::kDocument, const QString &alt = {});
    // A thin grey line across the box.
    [[nodiscard]] FlowSlice divider() const;
    // A black filled rectangle of the given size in points, placed by the alignment.
    [[nodiscard]] FlowSlice rule(QSizeF sizePoints, Qt::Alignment alignment) const;
    // An image drawn at the given size in points, placed by the alignment, as the content of a
    // Figure element (which carries its alternate text).
    [[nodiscard]] FlowSlice image(const RasterImage &image, QSizeF sizePoints, Qt::Alignment alignment,
                                  int figure) const;
    // Columns side by side as one strip as high as the highest, each aligned vertically.
    [[nodiscard]] static FlowSlice row(const QList<FlowColumn> &columns, Qt::Alignment vertical);

    void append(const FlowSlice &slice) { m_slices.append(slice); }
    void append(const FlowSlices &slices) { m_slices.append(slices); }

    // A header drawn at the top of the pages for which `textForPage` (page numbers from 1)
    // answers a text, with `gapPoints` beneath it.
    void setHeader(std::function<QString(int page)> textForPage, const TextStyle &style, qreal gapPoints);
    // A footer on every page, with `gapPoints` above it.
    void setFooter(std::function<QString(int page, int total)> textForPage, const TextStyle &style, qreal gapPoints);

    // Breaks the flow into pages, paints them and returns the PDF file's bytes. Once: the
    // slices are used up by painting.
    [[nodiscard]] QByteArray finish(const PdfMetadata &metadata);
    [[nodiscard]] int pageCount() const { return m_pageCount; }

private:
    struct PageBand {
        std::function<QString(int page, int total)> text;
        TextStyle style;
        qreal gap = 0;
    };
    struct PlacedSlice {
        qsizetype index = 0;
        qreal y = 0;
    };

    [[nodiscard]] qreal bandHeight(const PageBand &band, int page, int total);
    [[nodiscard]] QList<QList<PlacedSlice>> paginate();
    void paintBand(const PageBand &band, int page, int total, qreal y);

    QMarginsF m_margins;
    QSizeF m_contentSize;
    PdfWriter m_writer;
    QList<FlowSlice> m_slices;
    PageBand m_header;
    PageBand m_footer;
    int m_pageCount = 0;
};
