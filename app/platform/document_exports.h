#pragma once

#include "document/document_content.h"
#include "document/document_fonts.h"
#include "document/signature_area.h"

#include <QString>

class DesktopPlatform;
class DocumentSource;

// The two exports of a preview: the PDF and the Word file of the current content, written on
// the Desktop under the document's file name, replacing an earlier export of the same name.
// Every failure (Desktop folder, layout, writing) is an AppError that names its cause.
namespace DocumentExports {

// Answers the path of the PDF written, for opening it.
QString writePdf(const DesktopPlatform &platform, const DocumentSource &source, const DocumentContent &content,
                 const SignatureImages &images, const DocumentFonts &fonts);

// Answers the file name written, for "Word salvat pe Desktop: {name}". The Word file takes the
// number as typed, the kind's heading date and the client's name (a letter without a client
// takes its recipient).
QString writeWord(const DesktopPlatform &platform, const DocumentSource &source, const ContentSections &sections);

} // namespace DocumentExports
