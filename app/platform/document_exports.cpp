/*
 * Writes the exports of a document preview on the Desktop through DesktopPlatform. Both PDF paths
 * render the content with a signature area composed from the images and the content's signatories.
 * The signed path opens the key before rendering, so a key failure stops it before anything is
 * written, and it signs at the place the renderer reports. Word goes through DocxGenerator.
 */
#include "platform/document_exports.h"

#include "document/document_source.h"
#include "document/docx_generator.h"
#include "document/pdf_renderer.h"
#include "models/app_error.h"
#include "platform/platform_paths.h"
#include "signing/pdf_signer.h"
#include "signing/signing_key.h"

namespace DocumentExports {

QByteArray renderPdf(const DocumentSource &source, const DocumentContent &content, const SignatureImages &images,
                     const DocumentFonts &fonts)
{
    return PdfRenderer::render(source, content, SignatureArea::compose(images, content.semnatari), fonts).bytes;
}

QString writePdf(const DesktopPlatform &platform, const DocumentSource &source, const DocumentContent &content,
                 const SignatureImages &images, const DocumentFonts &fonts)
{
    return platform.saveOnDesktop(source.exportFileName(QStringLiteral("pdf")),
                                  renderPdf(source, content, images, fonts));
}

namespace {

SigningKey openKey(const DesktopPlatform &platform, const SigningChoice &choice)
{
    // A token is opened from its module path and PIN. Otherwise the PKCS#12 file is read from disk
    // first, and an unreadable file is an AppError naming its path.
    if (choice.source == SigningChoice::Source::Pkcs11Token)
        return SigningKey::fromToken(choice.path, choice.secret);
    const std::optional<QByteArray> file = platform.system().readFile(choice.path);
    if (!file)
        throw AppError(QStringLiteral("fișierul certificatului %1 nu poate fi citit").arg(choice.path));
    return SigningKey::fromPkcs12(*file, choice.secret);
}

} // namespace

SignedExport writeSignedPdf(const DesktopPlatform &platform, const DocumentSource &source,
                            const DocumentContent &content, const SignatureImages &images, const DocumentFonts &fonts,
                            const SigningChoice &choice)
{
    const SigningKey key = openKey(platform, choice);
    const PdfRenderer::Result pdf =
        PdfRenderer::render(source, content, SignatureArea::compose(images, content.semnatari), fonts);
    const QByteArray signedPdf = PdfSigner::sign(pdf.bytes, key, pdf.signaturePlace, choice.timeStampUrl);
    QString fileName = source.exportFileName(QStringLiteral("pdf"));
    // The suffix goes four characters before the end, ahead of a ".pdf" ending, so "PV 12.pdf"
    // becomes "PV 12 (semnat).pdf".
    fileName.insert(fileName.size() - 4, QStringLiteral(" (semnat)"));
    return {platform.saveOnDesktop(fileName, signedPdf), key.signerName()};
}

QString writeWord(const DesktopPlatform &platform, const DocumentSource &source, const ContentSections &sections)
{
    QString fileName = source.exportFileName(QStringLiteral("docx"));
    // The path saveOnDesktop answers is dropped, and only the file name is returned for the
    // message.
    platform.saveOnDesktop(
        fileName, DocxGenerator::genereaza(source.wordClientName(), source.headingDate(), sections, source.number()));
    return fileName;
}

} // namespace DocumentExports
