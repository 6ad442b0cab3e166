/*
 * Builds an A4 PDF from a list of slices, each with a height in device pixels at 300 dpi and a
 * painter closure that draws it later. Callers turn text, spaces, rules, images and rows into
 * slices with the builder methods, append them, and may set a header and a footer. finish then
 * calls paginate, which stacks the slices on pages between the header and the footer. After that
 * it paints each page's header, slices and footer through the shared PdfWriter and returns the
 * file's bytes. Painters are used up along the way, so finish can run only once.
 */
#include "document/page_flow.h"

#include "document/text_layout.h"

#include <utility>

namespace {

// 72 points equal 300 pixels, so a 10 pt size becomes about 41.67 px.
constexpr int kResolution = 300;
// A4, in points.
const QSizeF kPageSize(210 / 25.4 * 72, 297 / 25.4 * 72);
// Tab stops every 36 points (half an inch), passed to the layout in pixels.
constexpr qreal kTabStopPoints = 36;

// The flow's text keeps the author's line breaks, whichever system typed them, and the
// Unicode line and paragraph separators.
QStringList paragraphsOf(const QString &text)
{
    // "\r\n" must go first: replacing lone '\r' first would make one Windows break two, adding an
    // empty paragraph.
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(u'\r', u'\n')
        .replace(QChar(0x2028), u'\n')
        .replace(QChar(0x2029), u'\n');
    // Empty parts are kept: "a\n\nb" gives "a", "" and "b", and an empty text gives one empty
    // paragraph.
    return normalised.split(u'\n');
}

// Right alignment wins over centring and anything else is left: in a 100 px box a 40 px item
// starts at 60 (right) or 30 (centred). An item wider than the box gets a negative offset.
qreal alignedX(Qt::Alignment alignment, qreal boxWidth, qreal itemWidth)
{
    if (alignment & Qt::AlignRight)
        return boxWidth - itemWidth;
    if (alignment & Qt::AlignHCenter)
        return (boxWidth - itemWidth) / 2;
    return 0;
}

} // namespace

// The margins are turned into pixels first, since the content size subtracts them from the page
// size in pixels.
PdfPageFlow::PdfPageFlow(const QMarginsF &marginsPoints)
    : m_margins(px(marginsPoints.left()), px(marginsPoints.top()), px(marginsPoints.right()),
                px(marginsPoints.bottom())),
      m_contentSize(px(kPageSize.width()) - m_margins.left() - m_margins.right(),
                    px(kPageSize.height()) - m_margins.top() - m_margins.bottom()),
      m_writer(kPageSize, kResolution)
{}

PdfPageFlow::~PdfPageFlow() = default;

qreal PdfPageFlow::px(qreal points) const
{
    return points * kResolution / 72.0;
}

qreal PdfPageFlow::contentWidth() const
{
    return m_contentSize.width();
}

FlowSlices PdfPageFlow::text(const QString &text, const TextStyle &style, Qt::Alignment alignment, qreal width,
                             const TextTag &tag)
{
    const qreal pixelSize = px(style.pointSize);
    const qreal spacing = px(style.lineSpacing);
    // Font metrics are per 1000 units of the em: an ascent of 800 at 41.67 px is about 33.3 px.
    const qreal ascent = style.font->ascent() * pixelSize / 1000;
    const qreal lineHeight = ascent + style.font->descent() * pixelSize / 1000;

    FlowSlices slices;
    for (const QString &paragraph : paragraphsOf(text)) {
        // A blank line is space, not a paragraph.
        const int element =
            tag.type.isEmpty() || paragraph.trimmed().isEmpty() ? -1 : m_writer.addElement(tag.type, tag.parent);
        for (LaidOutLine &line : TextLayout::breakLines(paragraph, style.font, pixelSize, width, px(kTabStopPoints))) {
            // The spacing goes above every line but the text's first one.
            const qreal above = slices.isEmpty() ? 0 : spacing;
            const qreal x = alignedX(alignment, width, line.width);
            // The line is moved into its painter, and the baseline sits below the spacing by the
            // ascent.
            slices.append({above + lineHeight, [line = std::move(line), style, x, baseline = above + ascent,
                                                element](PdfWriter &writer, const QRectF &box) {
                               // A line with no pieces still takes its height but draws nothing.
                               if (line.pieces.isEmpty())
                                   return;
                               if (element >= 0)
                                   writer.beginContent(element);
                               else
                                   writer.beginArtifact();
                               for (const LaidOutLine::Piece &piece : line.pieces)
                                   writer.drawGlyphs(piece.font, style.pointSize,
                                                     box.topLeft() + QPointF(x + piece.x, baseline), piece.glyphs);
                               writer.endMarked();
                           }});
        }
    }
    return slices;
}

qreal PdfPageFlow::naturalWidth(const QString &text, const TextStyle &style) const
{
    qreal widest = 0;
    for (const QString &paragraph : paragraphsOf(text))
        widest = qMax(widest, TextLayout::naturalWidth(paragraph, style.font, px(style.pointSize), px(kTabStopPoints)));
    return widest;
}

FlowSlice PdfPageFlow::space(qreal points) const
{
    // Having no painter makes this space droppable at a page break.
    return {px(points), {}};
}

int PdfPageFlow::element(const QByteArray &type, int parent, const QString &alt)
{
    return m_writer.addElement(type, parent, alt);
}

// Lines and rules only decorate the page: artifacts.
FlowSlice PdfPageFlow::divider() const
{
    // One point, about 4.17 px, is both the slice's height and the bar's thickness.
    const qreal thickness = px(1);
    return {thickness, [thickness](PdfWriter &writer, const QRectF &box) {
                writer.beginArtifact();
                writer.fillRect(QRectF(box.left(), box.top(), box.width(), thickness), RgbColour{158, 158, 158});
                writer.endMarked();
            }};
}

FlowSlice PdfPageFlow::rule(QSizeF sizePoints, Qt::Alignment alignment) const
{
    const QSizeF size(px(sizePoints.width()), px(sizePoints.height()));
    return {size.height(), [size, alignment](PdfWriter &writer, const QRectF &box) {
                const qreal x = box.left() + alignedX(alignment, box.width(), size.width());
                writer.beginArtifact();
                writer.fillRect(QRectF(QPointF(x, box.top()), size), RgbColour{});
                writer.endMarked();
            }};
}

FlowSlice PdfPageFlow::image(const RasterImage &image, QSizeF sizePoints, Qt::Alignment alignment, int figure) const
{
    const QSizeF size(px(sizePoints.width()), px(sizePoints.height()));
    return {size.height(), [image, size, alignment, figure](PdfWriter &writer, const QRectF &box) {
                const qreal x = box.left() + alignedX(alignment, box.width(), size.width());
                writer.beginContent(figure);
                writer.drawImage(QRectF(QPointF(x, box.top()), size), image);
                writer.endMarked();
            }};
}

FlowSlice PdfPageFlow::row(const QList<FlowColumn> &columns, Qt::Alignment vertical)
{
    // The row is as high as its tallest column: with columns of 100 and 60 px it is 100 px, and a
    // vertically centred 60 px column starts 20 px lower.
    QList<qreal> heights;
    qreal rowHeight = 0;
    for (const FlowColumn &column : columns) {
        qreal height = 0;
        for (const FlowSlice &slice : column.slices)
            height += slice.height;
        heights.append(height);
        rowHeight = qMax(rowHeight, height);
    }
    return {rowHeight, [columns, heights, rowHeight, vertical](PdfWriter &writer, const QRectF &box) {
                for (qsizetype c = 0; c < columns.size(); ++c) {
                    const FlowColumn &column = columns[c];
                    qreal y = box.top();
                    if (vertical & Qt::AlignVCenter)
                        y += (rowHeight - heights[c]) / 2;
                    for (const FlowSlice &slice : column.slices) {
                        if (slice.paint)
                            slice.paint(writer, QRectF(box.left() + column.x, y, column.width, slice.height));
                        y += slice.height;
                    }
                }
            }};
}

void PdfPageFlow::setHeader(std::function<QString(int page)> textForPage, const TextStyle &style, qreal gapPoints)
{
    // The header text depends only on the page number, so the total is dropped; paginate measures
    // headers with a total of 0.
    m_header = {[textForPage = std::move(textForPage)](int page, int) { return textForPage(page); }, style,
                px(gapPoints)};
}

void PdfPageFlow::setFooter(std::function<QString(int page, int total)> textForPage, const TextStyle &style,
                            qreal gapPoints)
{
    m_footer = {std::move(textForPage), style, px(gapPoints)};
}

qreal PdfPageFlow::bandHeight(const PageBand &band, int page, int total)
{
    // A band with no callback or no text takes no space, not even its gap.
    if (!band.text)
        return 0;
    const QString text = band.text(page, total);
    if (text.isEmpty())
        return 0;
    qreal height = band.gap;
    // The band is laid out right-aligned across the content width just to add up its line heights.
    for (const FlowSlice &slice : this->text(text, band.style, Qt::AlignRight, contentWidth(), {}))
        height += slice.height;
    return height;
}

QList<QList<PdfPageFlow::PlacedSlice>> PdfPageFlow::paginate()
{
    const qreal pageHeight = m_contentSize.height();
    // The footer's height does not depend on the page count's digits: measure it with a
    // generous count.
    const qreal bottom = pageHeight - bandHeight(m_footer, 1, 99999);

    // The list starts with one empty page, so even an empty flow yields a page.
    QList<QList<PlacedSlice>> pages(1);
    qreal y = bandHeight(m_header, 1, 0);
    for (qsizetype i = 0; i < m_slices.size(); ++i) {
        const FlowSlice &slice = m_slices[i];
        // A break happens only when the page already holds something, so a slice taller than the
        // page goes onto a page by itself.
        if (y + slice.height > bottom && !pages.last().isEmpty()) {
            pages.append(QList<PlacedSlice>());
            // pages.size() is now the new page's number from 1, and its header decides where the
            // content starts.
            y = bandHeight(m_header, int(pages.size()), 0);
            // A space that ends a page is not carried over to the next one.
            if (!slice.paint)
                continue;
        }
        // y is measured from the top of the content area, below the top margin.
        pages.last().append({i, y});
        y += slice.height;
    }
    return pages;
}

void PdfPageFlow::paintBand(const PageBand &band, int page, int total, qreal y)
{
    const QString bandText = band.text ? band.text(page, total) : QString();
    if (bandText.isEmpty())
        return;
    for (const FlowSlice &slice : text(bandText, band.style, Qt::AlignRight, contentWidth(), {})) {
        // The band is placed from the top margin, like the slices.
        slice.paint(m_writer, QRectF(m_margins.left(), m_margins.top() + y, contentWidth(), slice.height));
        y += slice.height;
    }
}

QByteArray PdfPageFlow::finish(const PdfMetadata &metadata)
{
    const QList<QList<PlacedSlice>> pages = paginate();
    // pageCount() answers 0 until finish has run.
    m_pageCount = int(pages.size());
    const qreal pageHeight = m_contentSize.height();
    for (int p = 0; p < m_pageCount; ++p) {
        // The writer starts on its first page, so only later pages need a new one.
        if (p > 0)
            m_writer.newPage();
        const int page = p + 1;
        paintBand(m_header, page, m_pageCount, 0);
        for (const PlacedSlice &placed : pages[p]) {
            // A slice is painted once and its painter let go, and with it the glyphs of its
            // line, so that a long document never holds all of them twice.
            FlowSlice &slice = m_slices[placed.index];
            if (const auto paint = std::exchange(slice.paint, {}))
                paint(m_writer, QRectF(m_margins.left(), m_margins.top() + placed.y, contentWidth(), slice.height));
        }
        const qreal footerHeight = bandHeight(m_footer, page, m_pageCount);
        // The footer's gap lies above its text, so the text ends at the content's bottom: with a
        // 3000 px content height and a 150 px footer whose gap is 50, the text starts at 2900.
        paintBand(m_footer, page, m_pageCount, pageHeight - footerHeight + m_footer.gap);
    }
    return m_writer.finish(metadata);
}
