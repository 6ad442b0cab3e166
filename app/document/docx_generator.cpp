#include "document/docx_generator.h"

#include "document/zip_writer.h"

#include <array>
#include <cstring>
#include <ctime>
#include <utility>

namespace {

// Every part is written as UTF-8 by appending to one buffer: no line, paragraph or escaped text
// is made as a string of its own. The document part goes into the archive in chunks as it is
// written, so a long document is never held whole.

constexpr QByteArrayView kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
constexpr QByteArrayView kArialFonts = "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Arial\"/>";
constexpr QByteArrayView kSignatureBlank = "_________________________";                                // 25 underscores
constexpr QByteArrayView kSpaces = "                                                                "; // 64

static_assert(kSignatureBlank.size() == 25 && kSpaces.size() == 64);

// Deflate level of the parts: zlib's fastest. Our XML repeats the same markup around every
// paragraph; on it, level 1 deflates more than twice as fast as the default level 6 and the file
// even comes out smaller. On prose that repeats little it is about a fifth larger, a few
// kilobytes for a long contract.
constexpr int kDeflateLevel = Z_BEST_SPEED;

// How much of the document part is gathered before it goes into the archive: large enough for
// deflate to work on long runs, small enough to stay in the processor's cache.
constexpr qsizetype kHandOverSize = 64 * 1024;

void appendNumber(QByteArray &out, int value)
{
    std::array<char, 12> digits{};
    auto magnitude = value < 0 ? -static_cast<long long>(value) : static_cast<long long>(value);
    std::size_t at = digits.size();
    do {
        digits[--at] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (value < 0)
        digits[--at] = '-';
    out.append(digits.data() + at, qsizetype(digits.size() - at));
}

// Appends `text` as UTF-8 escaped for XML: the five markup characters become entities,
// characters XML 1.0 does not allow are left out, an unpaired surrogate becomes U+FFFD.
void appendEscaped(QByteArray &out, QStringView text)
{
    // No UTF-16 unit takes more than six bytes ("&quot;"); the excess is cut off at the end.
    const qsizetype start = out.size();
    out.resize(start + text.size() * 6);
    char *to = out.data() + start;
    const auto put = [&to](QByteArrayView bytes) {
        std::memcpy(to, bytes.data(), std::size_t(bytes.size()));
        to += bytes.size();
    };
    const char16_t *const data = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        if (c < 0x80) {
            switch (c) {
            case u'&':
                put("&amp;");
                break;
            case u'<':
                put("&lt;");
                break;
            case u'>':
                put("&gt;");
                break;
            case u'"':
                put("&quot;");
                break;
            case u'\'':
                put("&apos;");
                break;
            default:
                if (c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r')
                    *to++ = char(c);
            }
        } else if (c < 0x800) {
            *to++ = char(0xC0 | (c >> 6));
            *to++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(data[i + 1])) {
            const char32_t code = QChar::surrogateToUcs4(c, data[++i]); // beyond the first plane
            *to++ = char(0xF0 | (code >> 18));
            *to++ = char(0x80 | ((code >> 12) & 0x3F));
            *to++ = char(0x80 | ((code >> 6) & 0x3F));
            *to++ = char(0x80 | (code & 0x3F));
        } else if (c >= 0xFFFE) {
            // U+FFFE and U+FFFF are not XML characters: left out.
        } else {
            const char16_t unit = QChar::isSurrogate(c) ? char16_t(0xFFFD) : c;
            *to++ = char(0xE0 | (unit >> 12));
            *to++ = char(0x80 | ((unit >> 6) & 0x3F));
            *to++ = char(0x80 | (unit & 0x3F));
        }
    }
    out.resize(to - out.constData());
}

// Writes an XML part one element per line, two spaces per level, the lines separated by a line
// feed (none after the last). Given an archive, the text goes into the archive's open file in
// chunks, handed over between paragraphs.
class XmlWriter {
public:
    explicit XmlWriter(int depth = 0, ZipWriter *archive = nullptr) : m_depth(depth), m_archive(archive) {}

    // Starts a line at the current depth; the caller appends its text to the returned buffer.
    QByteArray &begin()
    {
        if (m_started)
            m_out.append('\n');
        m_started = true;
        qsizetype indent = qsizetype(m_depth) * 2;
        for (; indent > kSpaces.size(); indent -= kSpaces.size())
            m_out.append(kSpaces);
        m_out.append(kSpaces.first(qMax<qsizetype>(indent, 0)));
        return m_out;
    }
    XmlWriter &line(QByteArrayView text)
    {
        begin().append(text);
        return *this;
    }
    XmlWriter &open(QByteArrayView tag)
    {
        begin().append('<').append(tag).append('>');
        ++m_depth;
        return *this;
    }
    XmlWriter &close(QByteArrayView name)
    {
        --m_depth;
        begin().append("</").append(name).append('>');
        return *this;
    }
    // Between paragraphs: a large enough text goes into the archive, the buffer is used again.
    void paragraphDone()
    {
        if (m_archive && m_out.size() >= kHandOverSize) {
            m_archive->write(m_out);
            m_out.resize(0);
        }
    }
    // The text written: all of it, or with an archive, nothing (the rest goes into the archive).
    QByteArray finish()
    {
        if (m_archive) {
            m_archive->write(m_out);
            m_out.clear();
        }
        return std::move(m_out);
    }

private:
    QByteArray m_out;
    int m_depth;
    bool m_started = false;
    ZipWriter *m_archive;
};

// The run properties shared by a paragraph's mark and its one run.
void runProperties(XmlWriter &xml, const DocxGenerator::ParaOptions &options)
{
    xml.open("w:rPr").line(kArialFonts);
    if (options.bold)
        xml.line("<w:b/>");
    QByteArray &out = xml.begin();
    out.append("<w:sz w:val=\"");
    appendNumber(out, options.size);
    out.append("\"/>");
    xml.close("w:rPr");
}

// One paragraph; `writeText` appends its escaped text. Centred paragraphs carry no space before.
template<typename WriteText>
void paragraph(XmlWriter &xml, const DocxGenerator::ParaOptions &options, bool centred, WriteText &&writeText)
{
    xml.open("w:p").open("w:pPr");
    if (centred) {
        xml.line("<w:jc w:val=\"center\"/>");
    } else if (options.spacingBefore >= 1) {
        QByteArray &out = xml.begin();
        out.append("<w:spacing w:before=\"");
        appendNumber(out, options.spacingBefore);
        out.append("\"/>");
    }
    runProperties(xml, options);
    xml.close("w:pPr").open("w:r");
    runProperties(xml, options);
    QByteArray &out = xml.begin();
    out.append("<w:t xml:space=\"preserve\">");
    writeText(out);
    out.append("</w:t>");
    xml.close("w:r").close("w:p");
    xml.paragraphDone();
}

void plainParagraph(XmlWriter &xml, QByteArrayView escapedText, const DocxGenerator::ParaOptions &options = {})
{
    paragraph(xml, options, false, [escapedText](QByteArray &out) { out.append(escapedText); });
}

void escapedParagraph(XmlWriter &xml, QStringView text, const DocxGenerator::ParaOptions &options = {})
{
    paragraph(xml, options, false, [text](QByteArray &out) { appendEscaped(out, text); });
}

void emptyParagraph(XmlWriter &xml)
{
    xml.open("w:p").line("<w:pPr/>").close("w:p");
    xml.paragraphDone();
}

void signatureTable(XmlWriter &xml, QStringView clientName)
{
    xml.open("w:tbl").open("w:tblPr").line("<w:tblW w:w=\"5000\" w:type=\"pct\"/>").open("w:tblBorders");
    for (const char *edge : {"top", "left", "bottom", "right", "insideH", "insideV"})
        xml.begin().append("<w:").append(edge).append(" w:val=\"none\" w:sz=\"0\" w:space=\"0\" w:color=\"auto\"/>");
    xml.close("w:tblBorders").close("w:tblPr").open("w:tr");

    const auto cell = [&xml](auto &&paragraphs) {
        xml.open("w:tc").open("w:tcPr").line("<w:tcW w:w=\"2500\" w:type=\"pct\"/>").close("w:tcPr");
        paragraphs();
        xml.close("w:tc");
    };
    const DocxGenerator::ParaOptions label{.bold = true, .size = 20};
    cell([&] {
        plainParagraph(xml, "PRESTATORUL DE SERVICII INFORMATICE,", label);
        emptyParagraph(xml);
        emptyParagraph(xml);
        plainParagraph(xml, kSignatureBlank);
    });
    cell([&] {
        plainParagraph(xml, "BENEFICIAR,", label);
        escapedParagraph(xml, clientName);
        plainParagraph(xml, "Director,");
        emptyParagraph(xml);
        plainParagraph(xml, kSignatureBlank);
    });
    xml.close("w:tr").close("w:tbl");
}

void writeDocument(XmlWriter &xml, const std::optional<QString> &clientName, const QString &dateText,
                   const ContentSections &sections, const QString &documentNumber)
{
    xml.line(kDeclaration)
        .open("w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"")
        .open("w:body");
    const DocxGenerator::ParaOptions title{.bold = true, .size = 32};
    const DocxGenerator::ParaOptions number{.bold = true, .size = 26};
    paragraph(xml, title, true, [](QByteArray &text) { text.append("Contract prestări servicii informatice"); });
    paragraph(xml, number, true, [&](QByteArray &text) {
        text.append("NR: ");
        appendEscaped(text, documentNumber);
        text.append(" din ");
        appendEscaped(text, dateText);
    });
    emptyParagraph(xml);
    const DocxGenerator::ParaOptions heading{.bold = true, .size = 24, .spacingBefore = 200};
    for (const ContentSection &section : sections) {
        escapedParagraph(xml, ContentSectionText::title(section), heading);
        // One paragraph per line of the text; the Unicode line and paragraph separators end a
        // line as well.
        const QString body = ContentSectionText::body(section);
        const QStringView rest(body);
        qsizetype from = 0;
        for (;;) {
            qsizetype end = from;
            while (end < rest.size() && rest[end] != u'\n' && rest[end] != QChar(0x2028) && rest[end] != QChar(0x2029))
                ++end;
            if (end == rest.size())
                end = -1;
            escapedParagraph(xml, rest.mid(from, end < 0 ? rest.size() - from : end - from));
            if (end < 0)
                break;
            from = end + 1;
        }
    }
    emptyParagraph(xml);
    emptyParagraph(xml);
    signatureTable(xml, clientName ? QStringView(*clientName) : QStringView());
    xml.close("w:body").close("w:document");
}

} // namespace

QByteArray DocxGenerator::genereaza(const std::optional<QString> &clientName, const QString &dateText,
                                    const ContentSections &sections, const QString &documentNumber)
{
    // The fixed parts are the same bytes every time.
    static const QByteArray contentTypes = contentTypesXml();
    static const QByteArray packageRelationships = packageRelationshipsXml();
    static const QByteArray documentRelationships = documentRelationshipsXml();
    static const QByteArray styles = stylesXml();
    ZipWriter archive(kDeflateLevel, std::time(nullptr));
    archive.addFile("[Content_Types].xml", contentTypes);
    archive.addFile("_rels/.rels", packageRelationships);
    archive.addFile("word/_rels/document.xml.rels", documentRelationships);
    archive.addFile("word/styles.xml", styles);
    archive.addFile("docProps/core.xml", corePropertiesXml(documentNumber));
    archive.beginFile("word/document.xml");
    XmlWriter xml(0, &archive);
    writeDocument(xml, clientName, dateText, sections, documentNumber);
    xml.finish();
    archive.endFile();
    return archive.finish();
}

QByteArray DocxGenerator::_document(const std::optional<QString> &clientName, const QString &dateText,
                                    const ContentSections &sections, const QString &documentNumber)
{
    XmlWriter xml;
    writeDocument(xml, clientName, dateText, sections, documentNumber);
    return xml.finish();
}

QString DocxGenerator::_para(const QString &escapedText, ParaOptions options, int depth)
{
    XmlWriter xml(depth);
    plainParagraph(xml, escapedText.toUtf8(), options);
    return QString::fromUtf8(xml.finish());
}

QString DocxGenerator::_paraCenter(const QString &escapedText, int size, int depth)
{
    XmlWriter xml(depth);
    const QByteArray text = escapedText.toUtf8();
    paragraph(xml, {.bold = true, .size = size}, true, [&text](QByteArray &out) { out.append(text); });
    return QString::fromUtf8(xml.finish());
}

QString DocxGenerator::_paraEmpty(int depth)
{
    XmlWriter xml(depth);
    emptyParagraph(xml);
    return QString::fromUtf8(xml.finish());
}

QString DocxGenerator::_esc(const QString &text)
{
    QByteArray escaped;
    appendEscaped(escaped, text);
    return QString::fromUtf8(escaped);
}

QByteArray DocxGenerator::contentTypesXml()
{
    XmlWriter xml;
    xml.line(kDeclaration)
        .open("Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"")
        .line("<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>")
        .line("<Default Extension=\"xml\" ContentType=\"application/xml\"/>")
        .line("<Override PartName=\"/word/document.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>")
        .line("<Override PartName=\"/word/styles.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>")
        .line("<Override PartName=\"/docProps/core.xml\" "
              "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>")
        .close("Types");
    return xml.finish();
}

QByteArray DocxGenerator::packageRelationshipsXml()
{
    XmlWriter xml;
    xml.line(kDeclaration)
        .open("Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"")
        .line("<Relationship Id=\"rId1\" "
              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
              "Target=\"word/document.xml\"/>")
        .line("<Relationship Id=\"rId2\" "
              "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
              "Target=\"docProps/core.xml\"/>")
        .close("Relationships");
    return xml.finish();
}

QByteArray DocxGenerator::corePropertiesXml(const QString &documentNumber)
{
    XmlWriter xml;
    xml.line(kDeclaration)
        .open("cp:coreProperties "
              "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
              "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"");
    QByteArray &title = xml.begin();
    title.append("<dc:title>Contract prestări servicii informatice nr. ");
    appendEscaped(title, documentNumber);
    title.append("</dc:title>");
    xml.line("<dc:language>ro-RO</dc:language>").close("cp:coreProperties");
    return xml.finish();
}

QByteArray DocxGenerator::documentRelationshipsXml()
{
    XmlWriter xml;
    xml.line(kDeclaration)
        .open("Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"")
        .line("<Relationship Id=\"rId1\" "
              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
              "Target=\"styles.xml\"/>")
        .close("Relationships");
    return xml.finish();
}

QByteArray DocxGenerator::stylesXml()
{
    XmlWriter xml;
    xml.line(kDeclaration).open("w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"");
    // Every run is Romanian unless it says otherwise: spelling, hyphenation and screen readers
    // follow it.
    xml.open("w:docDefaults")
        .open("w:rPrDefault")
        .open("w:rPr")
        .line("<w:lang w:val=\"ro-RO\"/>")
        .close("w:rPr")
        .close("w:rPrDefault")
        .close("w:docDefaults");
    xml.open("w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"")
        .line("<w:name w:val=\"Normal\"/>")
        .open("w:rPr")
        .line(kArialFonts)
        .line("<w:sz w:val=\"22\"/>")
        .close("w:rPr")
        .open("w:pPr")
        .line("<w:spacing w:after=\"120\" w:line=\"276\" w:lineRule=\"auto\"/>")
        .close("w:pPr")
        .close("w:style");
    xml.open("w:style w:type=\"paragraph\" w:styleId=\"Heading1\"")
        .line("<w:name w:val=\"heading 1\"/>")
        .open("w:pPr")
        .line("<w:jc w:val=\"center\"/>")
        .line("<w:spacing w:before=\"240\" w:after=\"120\"/>")
        .close("w:pPr")
        .open("w:rPr")
        .line(kArialFonts)
        .line("<w:b/>")
        .line("<w:sz w:val=\"32\"/>")
        .close("w:rPr")
        .close("w:style");
    xml.open("w:style w:type=\"paragraph\" w:styleId=\"Heading2\"")
        .line("<w:name w:val=\"heading 2\"/>")
        .open("w:pPr")
        .line("<w:spacing w:before=\"200\" w:after=\"80\"/>")
        .close("w:pPr")
        .open("w:rPr")
        .line(kArialFonts)
        .line("<w:b/>")
        .line("<w:sz w:val=\"24\"/>")
        .close("w:rPr")
        .close("w:style");
    xml.close("w:styles");
    return xml.finish();
}
