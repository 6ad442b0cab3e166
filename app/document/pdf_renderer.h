#pragma once

#include "document/document_content.h"
#include "document/document_fonts.h"
#include "document/pdf_writer.h"

#include <QByteArray>

class DocumentSource;

// The PDF of a contract, PV or letter: A4 pages with the kind's margins, heading, sections,
// signature block, and "Pagina {n} din {total}" at the foot of every page. `signatureArea` is the
// picture above the supplier's or signatory's line (SignatureArea::compose); null leaves a space.
class PdfRenderer {
public:
    struct Result {
        QByteArray bytes;
        int pageCount = 0;
        // Where the supplier's (a letter's signatory's) signature goes: the place a digital
        // signature shows on.
        PdfPagePlace signaturePlace;
    };

    [[nodiscard]] static Result render(const DocumentSource &source, const DocumentContent &content,
                                       const RasterImage &signatureArea, const DocumentFonts &fonts);
};
