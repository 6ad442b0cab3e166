#pragma once

#include "document/document_content.h"
#include "document/document_fonts.h"

#include <QByteArray>

class DocumentSource;

// The subscriber's signature and stamp images as stored; empty bytes when not loaded.
struct SignatureImages {
    QByteArray semnatura;
    QByteArray stampila;
};

// The PDF of a contract, PV or letter: A4 pages with the kind's margins, heading, sections,
// signature block, and "Pagina {n} din {total}" at the foot of every page.
class PdfRenderer {
public:
    struct Result {
        QByteArray bytes;
        int pageCount = 0;
    };

    [[nodiscard]] static Result render(const DocumentSource &source, const DocumentContent &content,
                                       const SignatureImages &images, const DocumentFonts &fonts);
};
