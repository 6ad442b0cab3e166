/*
 * Assembles a whole PDF in one PdfObjectWriter. The catalog, page tree and shared resources
 * objects are reserved in the constructor, but written only in finish, once all pages, fonts and
 * images are known. Drawing calls append operators to one content buffer for the current page,
 * converting pixel positions to points with the y axis flipped. endPage turns that buffer into a
 * content stream and writes the page object. beginContent or beginArtifact, closed by endMarked,
 * wraps drawing in marked content tied to the PdfStructure. finish must come last, once: it closes
 * the final page and writes the page tree, structure tree, metadata, font subsets and resources.
 */
#include "document/pdf_writer.h"

#include <cmath>

using PdfSyntax::appendNumber;
using PdfSyntax::appendOperand;

// The first page's object is reserved here, so drawing can begin without newPage. At resolution
// 300, one pixel is 72/300 = 0.24 points.
PdfWriter::PdfWriter(QSizeF pageSizePoints, int resolution)
    : m_pageSize(pageSizePoints), m_pointsPerPixel(72.0 / resolution), m_catalog(m_objects.reserve()),
      m_pageTree(m_objects.reserve()), m_resources(m_objects.reserve()), m_pages{m_objects.reserve()}
{}

void PdfWriter::appendX(qreal x)
{
    appendOperand(m_content, x * m_pointsPerPixel);
}

// The PDF measures from the page's bottom edge upwards.
void PdfWriter::appendY(qreal y)
{
    // At resolution 300 on a page 842 points tall, pixel row 1000 lands at 842 − 240 = 602.
    appendOperand(m_content, m_pageSize.height() - y * m_pointsPerPixel);
}

PdfWriter::FontUse &PdfWriter::use(const std::shared_ptr<const PdfFont> &font)
{
    // Fonts are matched by pointer, so two separate font objects become two resources even for the
    // same face.
    for (FontUse &known : m_fonts) {
        if (known.font == font)
            return known;
    }
    // The character table spans the whole code space, with 65536 entries for two-byte codes and
    // 256 for one-byte codes, so any glyph code indexes it directly.
    m_fonts.append({font, m_objects.reserve(), std::vector<char32_t>(font->hasWideCodes() ? 0x10000 : 0x100)});
    return m_fonts.last();
}

void PdfWriter::drawGlyphs(const std::shared_ptr<const PdfFont> &font, qreal pointSize, QPointF baseline,
                           const QList<ShapedGlyph> &glyphs)
{
    if (glyphs.isEmpty())
        return;
    FontUse &fontUse = use(font);
    // Room for the codes and for an adjustment between any two of them, so that the string
    // grows once.
    m_content.reserve(m_content.size() + glyphs.size() * 16 + 64);
    // The resource name is the font's object number (object 12 becomes /F12), matching the names
    // finish puts in the Font dictionary.
    m_content += "BT /F" + QByteArray::number(fontUse.object) + ' ';
    appendOperand(m_content, pointSize);
    m_content += "Tf ";
    appendX(baseline.x());
    appendY(baseline.y());
    m_content += "Td [<";
    static constexpr char digits[] = "0123456789ABCDEF";
    const int hexDigits = font->hasWideCodes() ? 4 : 2;
    // A reader moves on by each glyph's width in the file; where shaping placed the next glyph
    // elsewhere (a kerned pair, an offset mark) the string is interrupted by the difference, in
    // thousandths of the size, as a positioned run.
    double shift = glyphs.constFirst().xOffset;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        const ShapedGlyph &glyph = glyphs[i];
        // Differences below half a thousandth of the size are not written.
        if (std::abs(shift) >= 0.0005) {
            m_content += "> ";
            // A TJ number moves the next glyph left, hence the sign: with advance 520, width 500
            // and no offsets, shift is 20 and "-20" moves the next glyph 20/1000 of the size to
            // the right.
            appendOperand(m_content, -shift);
            m_content += '<';
        }
        if (glyph.yOffset != 0) {
            // Raised or lowered (a mark placed on its letter): with the text rise, for this glyph alone.
            m_content += ">] TJ ";
            // yOffset is in thousandths of the size: 250 at 10 points gives a rise of 2.5.
            appendOperand(m_content, glyph.yOffset * pointSize / 1000);
            m_content += "Ts [<";
        }
        // A character no installed face has is drawn as the missing-glyph box; the box stands for
        // many characters, so each one's text goes with it as the text to copy.
        const bool missing = glyph.code == 0 && font->hasWideCodes();
        // Code 0 counts as the missing glyph only in fonts with two-byte codes; in one-byte fonts
        // it is an ordinary code.
        if (missing)
            m_content += ">] TJ /Span << /ActualText " + PdfSyntax::textString(QString::fromUcs4(&glyph.codePoint, 1)) +
                         " >> BDC [<";
        char hex[4];
        // Writes the code as fixed-width hex, most significant digit first: code 0x1A3 in a
        // two-byte font gives "01A3".
        for (int d = 0, shiftBits = (hexDigits - 1) * 4; d < hexDigits; ++d, shiftBits -= 4)
            hex[d] = digits[(glyph.code >> shiftBits) & 0xF];
        m_content.append(hex, hexDigits);
        if (glyph.yOffset != 0)
            m_content += ">] TJ 0 Ts [<";
        if (missing)
            m_content += ">] TJ EMC [<";
        // The first character drawn with a code is the one a reader copies for it.
        if (fontUse.characters[glyph.code] == 0)
            fontUse.characters[glyph.code] = glyph.codePoint;
        const float nextOffset = i + 1 < glyphs.size() ? glyphs[i + 1].xOffset : 0;
        // Carries what shaping wants beyond the file's width, plus the next glyph's own offset,
        // into the next loop step.
        shift = glyph.advance - font->width(glyph.code) - glyph.xOffset + nextOffset;
    }
    m_content += ">] TJ ET\n";
}

QRectF PdfWriter::pageRect(const QRectF &rect) const
{
    // The rectangle's bottom edge becomes the PDF's lower y, since PDF y grows upwards.
    return {rect.left() * m_pointsPerPixel, m_pageSize.height() - rect.bottom() * m_pointsPerPixel,
            rect.width() * m_pointsPerPixel, rect.height() * m_pointsPerPixel};
}

void PdfWriter::fillRect(const QRectF &rect, RgbColour colour)
{
    // q and Q save and restore the graphics state, so the fill colour does not carry over to later
    // drawing.
    m_content += "q ";
    // Channels of 0–255 become the 0–1 operands that rg takes: 255 gives 1.
    for (const int channel : {colour.red, colour.green, colour.blue})
        appendOperand(m_content, channel / 255.0);
    m_content += "rg ";
    appendX(rect.left());
    // re takes the lower-left corner, which is the rectangle's bottom in pixel coordinates.
    appendY(rect.bottom());
    appendOperand(m_content, rect.width() * m_pointsPerPixel);
    appendOperand(m_content, rect.height() * m_pointsPerPixel);
    m_content += "re f Q\n";
}

void PdfWriter::drawImage(const QRectF &rect, const RasterImage &image)
{
    if (image.isNull())
        return;
    // Each call writes a new image object, even when the same picture is drawn again.
    const int object = m_objects.reserve();
    m_objects.writeStream(object,
                          "/Type /XObject /Subtype /Image /Width " + QByteArray::number(image.size.width()) +
                              " /Height " + QByteArray::number(image.size.height()) +
                              " /ColorSpace /DeviceRGB /BitsPerComponent 8",
                          image.rgb);
    m_images.append(object);
    m_content += "q ";
    // An image fills the unit square; this matrix scales it to the rectangle's size in points and
    // moves it to the lower-left corner.
    appendOperand(m_content, rect.width() * m_pointsPerPixel);
    m_content += "0 0 ";
    appendOperand(m_content, rect.height() * m_pointsPerPixel);
    appendX(rect.left());
    appendY(rect.bottom());
    m_content += "cm /Im" + QByteArray::number(object) + " Do Q\n";
}

void PdfWriter::endPage()
{
    const int content = m_objects.reserve();
    m_objects.writeStream(content, {}, m_content);
    // The next page's content reuses the buffer.
    m_content.truncate(0);
    // The StructParents number is the page index, which is the key PdfStructure::write uses for
    // this page in the parent tree.
    m_objects.write(m_pages.last(), "<< /Type /Page /Parent " + QByteArray::number(m_pageTree) + " 0 R /Resources " +
                                        QByteArray::number(m_resources) + " 0 R /Contents " +
                                        QByteArray::number(content) + " 0 R /StructParents " +
                                        QByteArray::number(m_pages.size() - 1) + " >>");
}

void PdfWriter::newPage()
{
    endPage();
    // Reserved before anything is drawn, so marks made on this page can refer to its object.
    m_pages.append(m_objects.reserve());
}

int PdfWriter::addElement(const QByteArray &type, int parent, const QString &alt)
{
    return m_structure.addElement(type, parent, alt);
}

void PdfWriter::beginContent(int element)
{
    const int markId = m_structure.mark(element, int(m_pages.size() - 1));
    m_content += '/' + m_structure.typeOf(element) + " << /MCID " + QByteArray::number(markId) + " >> BDC\n";
}

void PdfWriter::beginArtifact()
{
    m_content += "/Artifact BMC\n";
}

void PdfWriter::endMarked()
{
    m_content += "EMC\n";
}

namespace {

QString xmlText(const QString &text)
{
    return text.toHtmlEscaped();
}

// The same information as the Info dictionary, in the XML form that archiving and
// accessibility checkers read.
QByteArray xmpMetadata(const PdfMetadata &metadata)
{
    // arg() fills the placeholders by number, not by position in the text, so the fourth value,
    // the language, goes into %4.
    return QStringLiteral("<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                          "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                          "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                          "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                          "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
                          "<dc:format>application/pdf</dc:format>\n"
                          "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n"
                          "<dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>\n"
                          "<dc:language><rdf:Bag><rdf:li>%4</rdf:li></rdf:Bag></dc:language>\n"
                          "<xmp:CreatorTool>%3</xmp:CreatorTool>\n"
                          "<pdf:Producer>%3</pdf:Producer>\n"
                          "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"r\"?>")
        .arg(xmlText(metadata.title), xmlText(metadata.author), xmlText(metadata.creator), xmlText(metadata.language))
        .toUtf8();
}

} // namespace

QByteArray PdfWriter::finish(const PdfMetadata &metadata)
{
    // Closes the last page; every page object, including this one, is now written.
    endPage();

    QByteArray kids;
    for (const int page : std::as_const(m_pages))
        kids += QByteArray::number(page) + " 0 R ";
    QByteArray mediaBox = "[0 0 ";
    appendOperand(mediaBox, m_pageSize.width());
    appendNumber(mediaBox, m_pageSize.height());
    m_objects.write(m_pageTree, "<< /Type /Pages /MediaBox " + mediaBox + "] /Count " +
                                    QByteArray::number(m_pages.size()) + " /Kids [" + kids + "] >>");
    // Written after all pages, since the structure needs every page's object number.
    const int structure = m_structure.write(m_objects, m_pages);
    const int xmp = m_objects.reserve();
    m_objects.writeStream(xmp, "/Type /Metadata /Subtype /XML", xmpMetadata(metadata));
    m_objects.write(m_catalog, "<< /Type /Catalog /Pages " + QByteArray::number(m_pageTree) + " 0 R /Lang " +
                                   PdfSyntax::textString(metadata.language) + " /MarkInfo << /Marked true >> " +
                                   "/StructTreeRoot " + QByteArray::number(structure) + " 0 R /Metadata " +
                                   QByteArray::number(xmp) + " 0 R /ViewerPreferences << /DisplayDocTitle true >> >>");

    // One set of resources serves every page.
    QByteArray fonts;
    for (const FontUse &fontUse : std::as_const(m_fonts)) {
        fonts += "/F" + QByteArray::number(fontUse.object) + ' ' + QByteArray::number(fontUse.object) + " 0 R ";
        UsedCodes used;
        // Codes are visited in rising order, so each one is inserted with a hint at the end; codes
        // that were never drawn are skipped.
        for (std::size_t code = 0; code < fontUse.characters.size(); ++code) {
            if (fontUse.characters[code] != 0)
                used.emplace_hint(used.end(), quint16(code), fontUse.characters[code]);
        }
        fontUse.font->write(m_objects, fontUse.object, used);
    }
    QByteArray images;
    for (const int image : std::as_const(m_images))
        images += "/Im" + QByteArray::number(image) + ' ' + QByteArray::number(image) + " 0 R ";
    m_objects.write(m_resources,
                    "<< /ProcSet [/PDF /Text /ImageC] /Font << " + fonts + ">> /XObject << " + images + ">> >>");

    // Creator and Producer share one value; an empty title or author is left out of the Info
    // dictionary.
    const int info = m_objects.reserve();
    const QByteArray creator = PdfSyntax::textString(metadata.creator);
    QByteArray entries = "<< /Creator " + creator + " /Producer " + creator;
    if (!metadata.title.isEmpty())
        entries += " /Title " + PdfSyntax::textString(metadata.title);
    if (!metadata.author.isEmpty())
        entries += " /Author " + PdfSyntax::textString(metadata.author);
    m_objects.write(info, entries + " >>");
    return m_objects.finish(m_catalog, info);
}
