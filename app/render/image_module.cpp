// The module scrivela-render loads for a document with images (see image_support.h).

#include "render/image_support.h"

#include <QGuiApplication>
#include <QImage>

extern "C" {

Q_DECL_EXPORT QCoreApplication *scrivela_render_create_application(int &argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
}

Q_DECL_EXPORT bool scrivela_render_is_image(const QByteArray &bytes)
{
    return !QImage::fromData(bytes).isNull();
}

Q_DECL_EXPORT void scrivela_render_compose_signature_area(const SignatureImages &images, const SignatureBlock &block,
                                                          RasterImage &area)
{
    area = SignatureArea::compose(images, block);
}

} // extern "C"

// The module's functions match the types the program calls them through.
static_assert(std::is_same_v<decltype(&scrivela_render_create_application), RenderImageSupport::CreateApplication>);
static_assert(std::is_same_v<decltype(&scrivela_render_is_image), RenderImageSupport::IsImage>);
static_assert(
    std::is_same_v<decltype(&scrivela_render_compose_signature_area), RenderImageSupport::ComposeSignatureArea>);
