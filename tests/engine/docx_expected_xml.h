#pragma once

#include <QString>

// The XML the Word file's parts must hold, exactly as written.
namespace DocxExpectedXml {
// The four fixed parts, without their XML declaration line.
QString contentTypes();
QString packageRelationships();
QString documentRelationships();
QString styles();
// Paragraphs: plain; bold, size 24, 200 before; centred at size 26 one level deep.
QString plainParagraph();
QString boldParagraph();
QString centredParagraph();
// The start of the signature table inside the body, up to the first cell's properties.
QString signatureTableStart();
// A whole document part (one section), without its XML declaration line.
QString wholeDocument();
} // namespace DocxExpectedXml
