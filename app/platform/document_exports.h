#pragma once

#include "document/document_content.h"
#include "document/document_fonts.h"
#include "document/signature_area.h"

#include <QByteArray>
#include <QString>

class DesktopPlatform;
class DocumentSource;

// What signs a PDF export, as the user gave it: a PKCS#12 file or the PKCS#11 module of a
// token, the password or PIN that opens it (used once, never kept), and the time-stamp
// authority that dates the signature (none: the signature carries only the signer's clock).
struct SigningChoice {
    enum class Source { Pkcs12File, Pkcs11Token };
    Source source = Source::Pkcs12File;
    QString path;
    QByteArray secret;
    QString timeStampUrl;
};

// A signed PDF written: its path and the signer as the certificate names them.
struct SignedExport {
    QString path;
    QString signer;
};

// The two exports of a preview: the PDF and the Word file of the current content, written on
// the Desktop under the document's file name, replacing an earlier export of the same name.
// Every failure (Desktop folder, layout, writing) is an AppError that names its cause.
namespace DocumentExports {

// The PDF of the content with its signature area, as every PDF export writes it.
[[nodiscard]] QByteArray renderPdf(const DocumentSource &source, const DocumentContent &content,
                                   const SignatureImages &images, const DocumentFonts &fonts);

// Answers the path of the PDF written, for opening it.
QString writePdf(const DesktopPlatform &platform, const DocumentSource &source, const DocumentContent &content,
                 const SignatureImages &images, const DocumentFonts &fonts);

// The PDF signed digitally (PAdES, visible on the supplier's signature) beside the plain one,
// under its name with " (semnat)". The key is opened first: a wrong password, an expired
// certificate or a missing token is an AppError in words for the user and nothing is written.
SignedExport writeSignedPdf(const DesktopPlatform &platform, const DocumentSource &source,
                            const DocumentContent &content, const SignatureImages &images, const DocumentFonts &fonts,
                            const SigningChoice &choice);

// Answers the file name written, for "Word salvat pe Desktop: {name}". The Word file takes the
// number as typed, the kind's heading date and the client's name (a letter without a client
// takes its recipient).
QString writeWord(const DesktopPlatform &platform, const DocumentSource &source, const ContentSections &sections);

} // namespace DocumentExports
