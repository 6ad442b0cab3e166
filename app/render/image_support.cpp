#include "render/image_support.h"

#include "models/app_error.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

RenderImageSupport RenderImageSupport::load(const QString &programPath)
{
    // The module's folder relative to the program's is the same in the build tree and once
    // installed.
    QLibrary module(
        QFileInfo(programPath).dir().filePath(QStringLiteral(SCRIVELA_RENDER_MODULE_DIR "/scrivela-render-images")));
    if (!module.load())
        throw AppError(QStringLiteral("modulul de imagini nu poate fi încărcat: %1").arg(module.errorString()));
    RenderImageSupport support;
    support.m_createApplication =
        reinterpret_cast<CreateApplication>(module.resolve("scrivela_render_create_application"));
    support.m_isImage = reinterpret_cast<IsImage>(module.resolve("scrivela_render_is_image"));
    support.m_composeSignatureArea =
        reinterpret_cast<ComposeSignatureArea>(module.resolve("scrivela_render_compose_signature_area"));
    if (!support.m_createApplication || !support.m_isImage || !support.m_composeSignatureArea)
        throw AppError(QStringLiteral("modulul de imagini %1 nu este cel al acestui program").arg(module.fileName()));
    // The module stays loaded for the rest of the process: the application object lives in it.
    return support;
}

std::unique_ptr<QCoreApplication> RenderImageSupport::createApplication(int &argc, char **argv) const
{
    return std::unique_ptr<QCoreApplication>(m_createApplication(argc, argv));
}

bool RenderImageSupport::isImage(const QByteArray &bytes) const
{
    return m_isImage(bytes);
}

RasterImage RenderImageSupport::signatureArea(const SignatureImages &images, const SignatureBlock &block) const
{
    RasterImage area;
    m_composeSignatureArea(images, block, area);
    return area;
}
