#include "document/pdf_writer.h"

using PdfSyntax::appendNumber;
using PdfSyntax::appendOperand;

PdfWriter::PdfWriter(QSizeF pageSizePoints, int resolution)
    : m_pageSize(pageSizePoints), m_pointsPerPixel(72.0 / resolution), m_catalog(m_objects.reserve()),
      m_pageTree(m_objects.reserve()), m_resources(m_objects.reserve())
{}

void PdfWriter::appendX(qreal x)
{
    appendOperand(m_content, x * m_pointsPerPixel);
}

// The PDF measures from the page's bottom edge upwards.
void PdfWriter::appendY(qreal y)
{
    appendOperand(m_content, m_pageSize.height() - y * m_pointsPerPixel);
}

PdfWriter::FontUse &PdfWriter::use(const std::shared_ptr<const PdfFont> &font)
{
    for (FontUse &known : m_fonts) {
        if (known.font == font)
            return known;
    }
    m_fonts.append({font, m_objects.reserve(), std::vector<char32_t>(font->hasWideCodes() ? 0x10000 : 0x100)});
    return m_fonts.last();
}

void PdfWriter::drawGlyphs(const std::shared_ptr<const PdfFont> &font, qreal pointSize, QPointF baseline,
                           const QList<ShapedGlyph> &glyphs)
{
    if (glyphs.isEmpty())
        return;
    FontUse &fontUse = use(font);
    m_content += "BT /F" + QByteArray::number(fontUse.object) + ' ';
    appendOperand(m_content, pointSize);
    m_content += "Tf ";
    appendX(baseline.x());
    appendY(baseline.y());
    m_content += "Td <";
    // The codes in hexadecimal, written straight into the content's buffer.
    static constexpr char digits[] = "0123456789ABCDEF";
    const int hexDigits = font->hasWideCodes() ? 4 : 2;
    const qsizetype start = m_content.size();
    m_content.resize(start + glyphs.size() * hexDigits);
    char *out = m_content.data() + start;
    for (const ShapedGlyph &glyph : glyphs) {
        for (int shift = (hexDigits - 1) * 4; shift >= 0; shift -= 4)
            *out++ = digits[(glyph.code >> shift) & 0xF];
        // The first character drawn with a code is the one a reader copies for it.
        if (fontUse.characters[glyph.code] == 0)
            fontUse.characters[glyph.code] = glyph.codePoint;
    }
    m_content += "> Tj ET\n";
}

void PdfWriter::fillRect(const QRectF &rect, RgbColour colour)
{
    m_content += "q ";
    for (const int channel : {colour.red, colour.green, colour.blue})
        appendOperand(m_content, channel / 255.0);
    m_content += "rg ";
    appendX(rect.left());
    appendY(rect.bottom());
    appendOperand(m_content, rect.width() * m_pointsPerPixel);
    appendOperand(m_content, rect.height() * m_pointsPerPixel);
    m_content += "re f Q\n";
}

void PdfWriter::drawImage(const QRectF &rect, const RasterImage &image)
{
    if (image.isNull())
        return;
    const int object = m_objects.reserve();
    m_objects.writeStream(object,
                          "/Type /XObject /Subtype /Image /Width " + QByteArray::number(image.size.width()) +
                              " /Height " + QByteArray::number(image.size.height()) +
                              " /ColorSpace /DeviceRGB /BitsPerComponent 8",
                          image.rgb);
    m_images.append(object);
    m_content += "q ";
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
    m_content.clear();
    const int page = m_objects.reserve();
    m_objects.write(page, "<< /Type /Page /Parent " + QByteArray::number(m_pageTree) + " 0 R /Resources " +
                              QByteArray::number(m_resources) + " 0 R /Contents " + QByteArray::number(content) +
                              " 0 R >>");
    m_pages.append(page);
}

void PdfWriter::newPage()
{
    endPage();
}

QByteArray PdfWriter::finish(const QString &creator)
{
    endPage();

    QByteArray kids;
    for (const int page : std::as_const(m_pages))
        kids += QByteArray::number(page) + " 0 R ";
    QByteArray mediaBox = "[0 0 ";
    appendOperand(mediaBox, m_pageSize.width());
    appendNumber(mediaBox, m_pageSize.height());
    m_objects.write(m_pageTree, "<< /Type /Pages /MediaBox " + mediaBox + "] /Count " +
                                    QByteArray::number(m_pages.size()) + " /Kids [" + kids + "] >>");
    m_objects.write(m_catalog, "<< /Type /Catalog /Pages " + QByteArray::number(m_pageTree) + " 0 R >>");

    // One set of resources serves every page.
    QByteArray fonts;
    for (const FontUse &fontUse : std::as_const(m_fonts)) {
        fonts += "/F" + QByteArray::number(fontUse.object) + ' ' + QByteArray::number(fontUse.object) + " 0 R ";
        UsedCodes used;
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

    const int info = m_objects.reserve();
    const QByteArray creatorText = PdfSyntax::textString(creator);
    m_objects.write(info, "<< /Creator " + creatorText + " /Producer " + creatorText + " >>");
    return m_objects.finish(m_catalog, info);
}
