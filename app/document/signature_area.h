#pragma once

#include "document/document_content.h"
#include "document/pdf_writer.h"

#include <QByteArray>
#include <QSizeF>

// The subscriber's signature and stamp images as stored; empty bytes when not loaded.
struct SignatureImages {
    QByteArray semnatura;
    QByteArray stampila;
};

// The picture above a signature line: the stamp, with the signature over it.
namespace SignatureArea {

// Its size on the page, in points.
inline constexpr QSizeF kSizePoints(170, 85);

// The images the block applies, composed on white at print resolution as one picture, so that
// the signature's smooth edges blend with the stamp beneath. Null when no applied image can be
// decoded: the document then leaves a plain space above the line.
[[nodiscard]] RasterImage compose(const SignatureImages &images, const SignatureBlock &block);

} // namespace SignatureArea
