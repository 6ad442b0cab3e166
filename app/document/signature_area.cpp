#include "document/signature_area.h"

#include <QImage>
#include <QPainter>

namespace {

constexpr qreal kPixelsPerPoint = 300 / 72.0;
const QRectF kStampBox(0, 0, 85, 85);
const QRectF kSignatureBox(30, 18, 100, 50);

QRectF inPixels(const QRectF &points)
{
    return {points.x() * kPixelsPerPoint, points.y() * kPixelsPerPoint, points.width() * kPixelsPerPoint,
            points.height() * kPixelsPerPoint};
}

// The image scaled to fit the box, its proportions kept, centred in it.
void drawFitted(QPainter &painter, const QImage &image, const QRectF &box)
{
    const QSizeF size = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
    const QPointF topLeft = box.center() - QPointF(size.width() / 2, size.height() / 2);
    painter.drawImage(QRectF(topLeft, size), image);
}

// The picture's samples row after row, without the padding that ends QImage's rows.
RasterImage rasterOf(const QImage &image)
{
    const qsizetype rowBytes = qsizetype(image.width()) * 3;
    QByteArray samples;
    samples.reserve(rowBytes * image.height());
    for (int y = 0; y < image.height(); ++y)
        samples.append(reinterpret_cast<const char *>(image.constScanLine(y)), rowBytes);
    return {image.size(), samples};
}

} // namespace

RasterImage SignatureArea::compose(const SignatureImages &images, const SignatureBlock &block)
{
    // Each image counts only when it is applied and can be decoded.
    const QImage stamp = block.aplicaStampila ? QImage::fromData(images.stampila) : QImage();
    const QImage signature = block.aplicaSemnatura ? QImage::fromData(images.semnatura) : QImage();
    if (stamp.isNull() && signature.isNull())
        return {};

    QImage area(inPixels(QRectF(QPointF(), kSizePoints)).size().toSize(), QImage::Format_RGB888);
    area.fill(Qt::white);
    QPainter painter(&area);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!stamp.isNull())
        drawFitted(painter, stamp, inPixels(kStampBox));
    if (!signature.isNull())
        drawFitted(painter, signature, inPixels(kSignatureBox));
    painter.end();
    return rasterOf(area);
}
