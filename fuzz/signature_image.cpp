// The subscriber's signature or stamp as the app receives it, up to the picture the documents
// print: the backend's answer to get_semnatura / get_stampila is read as an envelope, its Base64
// decoded (Endpoint::image) and both images composed as the signature area (Qt Gui's decoders).
// The first byte chooses what the rest is: the answer's body as sent (even), or image bytes that
// a well-behaved backend sends as Base64 (odd). Bytes decoded read back from their own Base64,
// the bytes a backend sent come back unchanged, and the composed area is either nothing (no
// image could be decoded) or the area's full size.
#include "fuzz_check.h"

#include "document/signature_area.h"
#include "models/json_fields.h"
#include "services/endpoint.h"
#include "services/envelope.h"

#include <QGuiApplication>
#include <QImage>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

Envelope imageAnswer(const QString &imagine)
{
    return Envelope(QJsonObject{{QStringLiteral("success"), true},
                                {QStringLiteral("message"), QString()},
                                {QStringLiteral("data"), QJsonObject{{QStringLiteral("imagine"), imagine}}}});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_signature_image";
    static char *argv[] = {name, nullptr};
    static const bool offscreen = qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(argc, argv);
    (void)offscreen;
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const bool sentAsImage = data[0] % 2 == 1;

    const Envelope envelope = sentAsImage ? imageAnswer(QString::fromLatin1(rest.toBase64()))
                                          : Envelope::fromResponse(200, "application/json", rest);
    std::optional<QByteArray> image;
    try {
        image = Endpoint::image(envelope);
    } catch (const RecordError &) {
        FUZZ_CHECK(!sentAsImage);
        return 0;
    }
    if (sentAsImage)
        FUZZ_CHECK(image == rest);
    if (!image)
        return 0;
    FUZZ_CHECK(envelope.success());
    FUZZ_CHECK(Endpoint::image(imageAnswer(QString::fromLatin1(image->toBase64()))) == image);

    const SignatureImages images{.semnatura = *image, .stampila = *image};
    const RasterImage area =
        SignatureArea::compose(images, SignatureBlock{.aplicaSemnatura = true, .aplicaStampila = true});
    if (QImage::fromData(*image).isNull()) {
        FUZZ_CHECK(area.isNull());
    } else {
        FUZZ_CHECK(area.size == QSize(708, 354));
        FUZZ_CHECK(area.rgb.size() == qsizetype(708) * 354 * 3);
    }
    return 0;
}
