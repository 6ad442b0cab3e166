#include "document/page_flow.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <utility>

namespace {

constexpr int kResolution = 300;

// The flow's text keeps the author's line breaks, whichever system typed them.
QStringList paragraphsOf(const QString &text)
{
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return normalised.split(u'\n');
}

qreal alignedX(Qt::Alignment alignment, qreal boxWidth, qreal itemWidth)
{
    if (alignment & Qt::AlignRight)
        return boxWidth - itemWidth;
    if (alignment & Qt::AlignHCenter)
        return (boxWidth - itemWidth) / 2;
    return 0;
}

} // namespace

PdfPageFlow::PdfPageFlow(const QMarginsF &marginsPoints)
{
    m_buffer.open(QIODevice::WriteOnly);
    m_writer = std::make_unique<QPdfWriter>(&m_buffer);
    m_writer->setResolution(kResolution);
    m_writer->setCreator(QStringLiteral("Scrivela"));
    m_writer->setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, marginsPoints, QPageLayout::Point));
}

PdfPageFlow::~PdfPageFlow() = default;

qreal PdfPageFlow::px(qreal points) const
{
    return points * kResolution / 72.0;
}

qreal PdfPageFlow::contentWidth() const
{
    return m_writer->pageLayout().paintRectPixels(kResolution).width();
}

FlowSlices PdfPageFlow::text(const QString &text, const TextStyle &style, Qt::Alignment alignment, qreal width) const
{
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(px(36));
    const qreal spacing = px(style.lineSpacing);

    FlowSlices slices;
    for (const QString &paragraph : paragraphsOf(text)) {
        auto layout = std::make_shared<QTextLayout>(paragraph, style.font, m_writer.get());
        layout->setTextOption(option);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, 0));
        }
        layout->endLayout();

        for (int i = 0; i < layout->lineCount(); ++i) {
            // The spacing goes above every line but the text's first one.
            const qreal above = slices.isEmpty() ? 0 : spacing;
            slices.append(
                {above + layout->lineAt(i).height(), [layout, i, above](QPainter &painter, const QRectF &box) {
                     layout->lineAt(i).draw(&painter, box.topLeft() + QPointF(0, above));
                 }});
        }
    }
    return slices;
}

qreal PdfPageFlow::naturalWidth(const QString &text, const TextStyle &style) const
{
    qreal widest = 0;
    for (const QString &paragraph : paragraphsOf(text)) {
        QTextLayout layout(paragraph, style.font, m_writer.get());
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid())
            line.setLineWidth(1e6);
        layout.endLayout();
        if (line.isValid())
            widest = qMax(widest, line.naturalTextWidth());
    }
    return widest;
}

FlowSlice PdfPageFlow::space(qreal points) const
{
    return {px(points), {}};
}

FlowSlice PdfPageFlow::divider() const
{
    const qreal thickness = px(1);
    return {thickness, [thickness](QPainter &painter, const QRectF &box) {
                painter.fillRect(QRectF(box.left(), box.top(), box.width(), thickness), QColor(158, 158, 158));
            }};
}

FlowSlice PdfPageFlow::rule(QSizeF sizePoints, Qt::Alignment alignment) const
{
    const QSizeF size(px(sizePoints.width()), px(sizePoints.height()));
    return {size.height(), [size, alignment](QPainter &painter, const QRectF &box) {
                const qreal x = box.left() + alignedX(alignment, box.width(), size.width());
                painter.fillRect(QRectF(QPointF(x, box.top()), size), Qt::black);
            }};
}

FlowSlice PdfPageFlow::image(const QImage &image, QSizeF sizePoints, Qt::Alignment alignment) const
{
    const QSizeF size(px(sizePoints.width()), px(sizePoints.height()));
    return {size.height(), [image, size, alignment](QPainter &painter, const QRectF &box) {
                const qreal x = box.left() + alignedX(alignment, box.width(), size.width());
                painter.drawImage(QRectF(QPointF(x, box.top()), size), image);
            }};
}

FlowSlice PdfPageFlow::row(const QList<FlowColumn> &columns, Qt::Alignment vertical)
{
    QList<qreal> heights;
    qreal rowHeight = 0;
    for (const FlowColumn &column : columns) {
        qreal height = 0;
        for (const FlowSlice &slice : column.slices)
            height += slice.height;
        heights.append(height);
        rowHeight = qMax(rowHeight, height);
    }
    return {rowHeight, [columns, heights, rowHeight, vertical](QPainter &painter, const QRectF &box) {
                for (qsizetype c = 0; c < columns.size(); ++c) {
                    const FlowColumn &column = columns[c];
                    qreal y = box.top();
                    if (vertical & Qt::AlignVCenter)
                        y += (rowHeight - heights[c]) / 2;
                    for (const FlowSlice &slice : column.slices) {
                        if (slice.paint)
                            slice.paint(painter, QRectF(box.left() + column.x, y, column.width, slice.height));
                        y += slice.height;
                    }
                }
            }};
}

void PdfPageFlow::setHeader(std::function<QString(int page)> textForPage, const TextStyle &style, qreal gapPoints)
{
    m_header = {[textForPage = std::move(textForPage)](int page, int) { return textForPage(page); }, style,
                px(gapPoints)};
}

void PdfPageFlow::setFooter(std::function<QString(int page, int total)> textForPage, const TextStyle &style,
                            qreal gapPoints)
{
    m_footer = {std::move(textForPage), style, px(gapPoints)};
}

qreal PdfPageFlow::bandHeight(const PageBand &band, int page, int total) const
{
    if (!band.text)
        return 0;
    const QString text = band.text(page, total);
    if (text.isEmpty())
        return 0;
    qreal height = band.gap;
    for (const FlowSlice &slice : this->text(text, band.style, Qt::AlignRight, contentWidth()))
        height += slice.height;
    return height;
}

QList<QList<PdfPageFlow::PlacedSlice>> PdfPageFlow::paginate() const
{
    const qreal pageHeight = m_writer->pageLayout().paintRectPixels(kResolution).height();
    // The footer's height does not depend on the page count's digits: measure it with a
    // generous count.
    const qreal bottom = pageHeight - bandHeight(m_footer, 1, 99999);

    QList<QList<PlacedSlice>> pages(1);
    qreal y = bandHeight(m_header, 1, 0);
    for (qsizetype i = 0; i < m_slices.size(); ++i) {
        const FlowSlice &slice = m_slices[i];
        if (y + slice.height > bottom && !pages.last().isEmpty()) {
            pages.append(QList<PlacedSlice>());
            y = bandHeight(m_header, int(pages.size()), 0);
            // A space that ends a page is not carried over to the next one.
            if (!slice.paint)
                continue;
        }
        pages.last().append({i, y});
        y += slice.height;
    }
    return pages;
}

void PdfPageFlow::paintBand(QPainter &painter, const PageBand &band, int page, int total, qreal y) const
{
    const QString bandText = band.text ? band.text(page, total) : QString();
    if (bandText.isEmpty())
        return;
    for (const FlowSlice &slice : text(bandText, band.style, Qt::AlignRight, contentWidth())) {
        slice.paint(painter, QRectF(0, y, contentWidth(), slice.height));
        y += slice.height;
    }
}

QByteArray PdfPageFlow::finish()
{
    const QList<QList<PlacedSlice>> pages = paginate();
    m_pageCount = int(pages.size());
    const qreal pageHeight = m_writer->pageLayout().paintRectPixels(kResolution).height();

    QPainter painter(m_writer.get());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Images go in deflated rather than as JPEG: the white around a stamp stays exactly white
    // instead of showing the outline of the picture.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    painter.setPen(Qt::black);
    for (int p = 0; p < m_pageCount; ++p) {
        if (p > 0)
            m_writer->newPage();
        const int page = p + 1;
        paintBand(painter, m_header, page, m_pageCount, 0);
        for (const PlacedSlice &placed : pages[p]) {
            // A slice is painted once and its painter let go: with a paragraph's last line goes
            // its layout, and the glyphs shaped to draw it, so that a long document never holds
            // all of them at once.
            FlowSlice &slice = m_slices[placed.index];
            if (const auto paint = std::exchange(slice.paint, {}))
                paint(painter, QRectF(0, placed.y, contentWidth(), slice.height));
        }
        const qreal footerHeight = bandHeight(m_footer, page, m_pageCount);
        paintBand(painter, m_footer, page, m_pageCount, pageHeight - footerHeight + m_footer.gap);
    }
    painter.end();
    return m_buffer.data();
}
