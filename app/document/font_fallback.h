#pragma once

#include "document/pdf_font.h"

#include <memory>

// The installed faces that draw what a document's own face lacks, found through fontconfig as
// the desktop finds them: the best outline face with a glyph for the character, bold where the
// text is bold. Each character is looked up once per process; each face is read once.
namespace FontFallback {

// Null when no installed face has the character.
[[nodiscard]] std::shared_ptr<const PdfFont> faceFor(char32_t codePoint, bool bold);

} // namespace FontFallback
