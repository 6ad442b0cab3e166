#include "platform/document_exports.h"

#include "document/document_source.h"
#include "document/docx_generator.h"
#include "document/pdf_renderer.h"
#include "platform/platform_paths.h"

namespace DocumentExports {

QString writePdf(const DesktopPlatform &platform, const DocumentSource &source, const DocumentContent &content,
                 const SignatureImages &images, const DocumentFonts &fonts)
{
    const QByteArray pdf =
        PdfRenderer::render(source, content, SignatureArea::compose(images, content.semnatari), fonts).bytes;
    return platform.saveOnDesktop(source.exportFileName(QStringLiteral("pdf")), pdf);
}

QString writeWord(const DesktopPlatform &platform, const DocumentSource &source, const ContentSections &sections)
{
    QString fileName = source.exportFileName(QStringLiteral("docx"));
    platform.saveOnDesktop(
        fileName, DocxGenerator::genereaza(source.wordClientName(), source.headingDate(), sections, source.number()));
    return fileName;
}

} // namespace DocumentExports
