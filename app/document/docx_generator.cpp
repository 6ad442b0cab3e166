#include "document/docx_generator.h"

#include "models/app_error.h"

#include <QList>
#include <array>
#include <ctime>
#include <memory>
#include <utility>
#include <zip.h>

namespace {

// Every part is built by appending to one string reserved ahead: no line, paragraph or escaped
// text is made as a string of its own.

constexpr QStringView kDeclaration = u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
constexpr QStringView kArialFonts = u"<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Arial\"/>";
constexpr QStringView kSignatureBlank = u"_________________________";                                // 25 underscores
constexpr QStringView kSpaces = u"                                                                "; // 64

static_assert(kSignatureBlank.size() == 25 && kSpaces.size() == 64);

// Deflate level of the parts. Our XML is highly repetitive: level 6 compresses it within a few
// per cent of level 9 at a fraction of the time.
constexpr int kDeflateLevel = 6;

void appendNumber(QString &out, int value)
{
    std::array<char16_t, 12> digits{};
    auto magnitude = value < 0 ? -static_cast<long long>(value) : static_cast<long long>(value);
    qsizetype at = qsizetype(digits.size());
    do {
        digits[std::size_t(--at)] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (value < 0)
        digits[std::size_t(--at)] = u'-';
    out.append(QStringView(digits.data() + at, qsizetype(digits.size()) - at));
}

// Appends `text` escaped for XML: the five markup characters become entities, characters XML
// 1.0 does not allow are left out, an unpaired surrogate becomes U+FFFD. Runs of ordinary
// characters are copied whole.
void appendEscaped(QString &out, QStringView text)
{
    const char16_t *const data = text.utf16();
    const qsizetype size = text.size();
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        if ((c > u'>' && c < 0xD800) || (c >= 0xE000 && c < 0xFFFE))
            continue;
        QStringView replacement;
        if (c < 0x20) {
            if (c == u'\t' || c == u'\n' || c == u'\r')
                continue;
        } else if (c == u'&') {
            replacement = u"&amp;";
        } else if (c == u'<') {
            replacement = u"&lt;";
        } else if (c == u'>') {
            replacement = u"&gt;";
        } else if (c == u'"') {
            replacement = u"&quot;";
        } else if (c == u'\'') {
            replacement = u"&apos;";
        } else if (c < 0xD800) {
            continue;
        } else if (c >= 0xFFFE) {
            // U+FFFE and U+FFFF are not XML characters: left out.
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(data[i + 1])) {
            ++i; // a character beyond the first plane
            continue;
        } else {
            replacement = u"\uFFFD";
        }
        out.append(QStringView(data + runStart, i - runStart));
        out.append(replacement);
        runStart = i + 1;
    }
    out.append(QStringView(data + runStart, size - runStart));
}

// Writes an XML part one element per line, two spaces per level, the lines separated by a line
// feed (none after the last).
class XmlWriter {
public:
    XmlWriter(QString &out, int depth) : m_out(out), m_depth(depth), m_start(out.size()) {}

    // Starts a line at the current depth; the caller appends its text to out().
    QString &begin()
    {
        if (m_out.size() != m_start)
            m_out.append(u'\n');
        qsizetype indent = qsizetype(m_depth) * 2;
        for (; indent > kSpaces.size(); indent -= kSpaces.size())
            m_out.append(kSpaces);
        m_out.append(kSpaces.first(qMax<qsizetype>(indent, 0)));
        return m_out;
    }
    XmlWriter &line(QStringView text)
    {
        begin().append(text);
        return *this;
    }
    XmlWriter &open(QStringView tag)
    {
        begin().append(u'<').append(tag).append(u'>');
        ++m_depth;
        return *this;
    }
    XmlWriter &close(QStringView name)
    {
        --m_depth;
        begin().append(u"</").append(name).append(u'>');
        return *this;
    }

private:
    QString &m_out;
    int m_depth;
    qsizetype m_start;
};

// The run properties shared by a paragraph's mark and its one run.
void runProperties(XmlWriter &xml, const DocxGenerator::ParaOptions &options)
{
    xml.open(u"w:rPr").line(kArialFonts);
    if (options.bold)
        xml.line(u"<w:b/>");
    QString &out = xml.begin();
    out.append(u"<w:sz w:val=\"");
    appendNumber(out, options.size);
    out.append(u"\"/>");
    xml.close(u"w:rPr");
}

// One paragraph; `writeText` appends its escaped text. Centred paragraphs carry no space before.
template<typename WriteText>
void paragraph(XmlWriter &xml, const DocxGenerator::ParaOptions &options, bool centred, WriteText &&writeText)
{
    xml.open(u"w:p").open(u"w:pPr");
    if (centred) {
        xml.line(u"<w:jc w:val=\"center\"/>");
    } else if (options.spacingBefore >= 1) {
        QString &out = xml.begin();
        out.append(u"<w:spacing w:before=\"");
        appendNumber(out, options.spacingBefore);
        out.append(u"\"/>");
    }
    runProperties(xml, options);
    xml.close(u"w:pPr").open(u"w:r");
    runProperties(xml, options);
    QString &out = xml.begin();
    out.append(u"<w:t xml:space=\"preserve\">");
    writeText(out);
    out.append(u"</w:t>");
    xml.close(u"w:r").close(u"w:p");
}

void plainParagraph(XmlWriter &xml, QStringView escapedText, const DocxGenerator::ParaOptions &options = {})
{
    paragraph(xml, options, false, [escapedText](QString &out) { out.append(escapedText); });
}

void escapedParagraph(XmlWriter &xml, QStringView text, const DocxGenerator::ParaOptions &options = {})
{
    paragraph(xml, options, false, [text](QString &out) { appendEscaped(out, text); });
}

void emptyParagraph(XmlWriter &xml)
{
    xml.open(u"w:p").line(u"<w:pPr/>").close(u"w:p");
}

void signatureTable(XmlWriter &xml, QStringView clientName)
{
    xml.open(u"w:tbl").open(u"w:tblPr").line(u"<w:tblW w:w=\"5000\" w:type=\"pct\"/>").open(u"w:tblBorders");
    for (const QStringView edge : {u"top", u"left", u"bottom", u"right", u"insideH", u"insideV"})
        xml.begin().append(u"<w:").append(edge).append(u" w:val=\"none\" w:sz=\"0\" w:space=\"0\" w:color=\"auto\"/>");
    xml.close(u"w:tblBorders").close(u"w:tblPr").open(u"w:tr");

    const auto cell = [&xml](auto &&paragraphs) {
        xml.open(u"w:tc").open(u"w:tcPr").line(u"<w:tcW w:w=\"2500\" w:type=\"pct\"/>").close(u"w:tcPr");
        paragraphs();
        xml.close(u"w:tc");
    };
    const DocxGenerator::ParaOptions label{.bold = true, .size = 20};
    cell([&] {
        plainParagraph(xml, u"PRESTATORUL DE SERVICII INFORMATICE,", label);
        emptyParagraph(xml);
        emptyParagraph(xml);
        plainParagraph(xml, kSignatureBlank);
    });
    cell([&] {
        plainParagraph(xml, u"BENEFICIAR,", label);
        escapedParagraph(xml, clientName);
        plainParagraph(xml, u"Director,");
        emptyParagraph(xml);
        plainParagraph(xml, kSignatureBlank);
    });
    xml.close(u"w:tr").close(u"w:tbl");
}

// Characters of XML around a paragraph of each shape, with room to spare: for reserving.
constexpr qsizetype kParagraphMarkup = 420;

struct ZipEntry {
    const char *name;
    QByteArray bytes;
};

[[noreturn]] void fail(const char *step, zip_error_t *error)
{
    const QString detail = QString::fromUtf8(zip_error_strerror(error));
    zip_error_fini(error);
    throw AppError(QStringLiteral("Fișierul Word nu a putut fi creat (%1: %2)").arg(QLatin1StringView(step), detail));
}

QByteArray zipArchive(const QList<ZipEntry> &entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        fail("buffer", &error);
    zip_source_keep(buffer); // it outlives the archive: the bytes are read from it afterwards
    const std::unique_ptr<zip_source_t, decltype(&zip_source_free)> bufferOwner(buffer, zip_source_free);

    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive)
        fail("open", &error);
    const time_t writtenAt = std::time(nullptr);
    for (const ZipEntry &entry : entries) {
        zip_source_t *source = zip_source_buffer(archive, entry.bytes.constData(), zip_uint64_t(entry.bytes.size()), 0);
        const zip_int64_t index = source ? zip_file_add(archive, entry.name, source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            zip_source_free(source);
            zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)), 0);
            zip_discard(archive);
            fail(entry.name, &error);
        }
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, kDeflateLevel);
        zip_file_set_mtime(archive, zip_uint64_t(index), writtenAt, 0);
    }
    if (zip_close(archive) < 0) {
        zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)), 0);
        zip_discard(archive);
        fail("close", &error);
    }

    zip_stat_t stat;
    if (zip_source_stat(buffer, &stat) < 0 || zip_source_open(buffer) < 0)
        fail("read", zip_source_error(buffer));
    QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(buffer, bytes.data(), stat.size);
    zip_source_close(buffer);
    if (read != zip_int64_t(stat.size))
        fail("read", zip_source_error(buffer));
    zip_error_fini(&error);
    return bytes;
}

} // namespace

QByteArray DocxGenerator::genereaza(const std::optional<QString> &clientName, const QString &dateText,
                                    const ContentSections &sections, const QString &documentNumber)
{
    return package(_document(clientName, dateText, sections, documentNumber).toUtf8());
}

QByteArray DocxGenerator::package(const QByteArray &documentXml)
{
    // The fixed parts are the same bytes every time.
    static const QByteArray contentTypes = contentTypesXml().toUtf8();
    static const QByteArray packageRelationships = packageRelationshipsXml().toUtf8();
    static const QByteArray documentRelationships = documentRelationshipsXml().toUtf8();
    static const QByteArray styles = stylesXml().toUtf8();
    return zipArchive({
        {"[Content_Types].xml", contentTypes},
        {"_rels/.rels", packageRelationships},
        {"word/_rels/document.xml.rels", documentRelationships},
        {"word/styles.xml", styles},
        {"word/document.xml", documentXml},
    });
}

QString DocxGenerator::_document(const std::optional<QString> &clientName, const QString &dateText,
                                 const ContentSections &sections, const QString &documentNumber)
{
    QList<std::pair<QString, QString>> texts;
    texts.reserve(sections.size());
    qsizetype estimate =
        8 * kParagraphMarkup + 512 + clientName.value_or(QString()).size() + dateText.size() + documentNumber.size();
    for (const ContentSection &section : sections) {
        texts.emplaceBack(ContentSectionText::title(section), ContentSectionText::body(section));
        const auto &[title, body] = texts.constLast();
        estimate += title.size() + body.size() + kParagraphMarkup * (2 + body.count(u'\n'));
    }

    QString out;
    out.reserve(estimate + estimate / 8); // escaping lengthens text a little
    XmlWriter xml(out, 0);
    xml.line(kDeclaration)
        .open(u"w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"")
        .open(u"w:body");
    const ParaOptions title{.bold = true, .size = 32};
    const ParaOptions number{.bold = true, .size = 26};
    paragraph(xml, title, true, [](QString &text) { text.append(u"Contract prestări servicii informatice"); });
    paragraph(xml, number, true, [&](QString &text) {
        text.append(u"NR: ");
        appendEscaped(text, documentNumber);
        text.append(u" din ");
        appendEscaped(text, dateText);
    });
    emptyParagraph(xml);
    const ParaOptions heading{.bold = true, .size = 24, .spacingBefore = 200};
    for (const auto &[sectionTitle, body] : std::as_const(texts)) {
        escapedParagraph(xml, sectionTitle, heading);
        // One paragraph per line of the text.
        const QStringView rest(body);
        qsizetype from = 0;
        for (;;) {
            const qsizetype end = rest.indexOf(u'\n', from);
            escapedParagraph(xml, rest.mid(from, end < 0 ? rest.size() - from : end - from));
            if (end < 0)
                break;
            from = end + 1;
        }
    }
    emptyParagraph(xml);
    emptyParagraph(xml);
    signatureTable(xml, clientName ? QStringView(*clientName) : QStringView());
    xml.close(u"w:body").close(u"w:document");
    return out;
}

QString DocxGenerator::_para(const QString &escapedText, ParaOptions options, int depth)
{
    QString out;
    out.reserve(kParagraphMarkup + escapedText.size());
    XmlWriter xml(out, depth);
    plainParagraph(xml, escapedText, options);
    return out;
}

QString DocxGenerator::_paraCenter(const QString &escapedText, int size, int depth)
{
    QString out;
    out.reserve(kParagraphMarkup + escapedText.size());
    XmlWriter xml(out, depth);
    paragraph(xml, {.bold = true, .size = size}, true, [&escapedText](QString &text) { text.append(escapedText); });
    return out;
}

QString DocxGenerator::_paraEmpty(int depth)
{
    QString out;
    XmlWriter xml(out, depth);
    emptyParagraph(xml);
    return out;
}

QString DocxGenerator::_esc(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    appendEscaped(escaped, text);
    return escaped;
}

QString DocxGenerator::contentTypesXml()
{
    QString out;
    XmlWriter(out, 0)
        .line(kDeclaration)
        .open(u"Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"")
        .line(u"<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>")
        .line(u"<Default Extension=\"xml\" ContentType=\"application/xml\"/>")
        .line(u"<Override PartName=\"/word/document.xml\" "
              u"ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>")
        .line(u"<Override PartName=\"/word/styles.xml\" "
              u"ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>")
        .close(u"Types");
    return out;
}

QString DocxGenerator::packageRelationshipsXml()
{
    QString out;
    XmlWriter(out, 0)
        .line(kDeclaration)
        .open(u"Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"")
        .line(u"<Relationship Id=\"rId1\" "
              u"Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
              u"Target=\"word/document.xml\"/>")
        .close(u"Relationships");
    return out;
}

QString DocxGenerator::documentRelationshipsXml()
{
    QString out;
    XmlWriter(out, 0)
        .line(kDeclaration)
        .open(u"Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"")
        .line(u"<Relationship Id=\"rId1\" "
              u"Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
              u"Target=\"styles.xml\"/>")
        .close(u"Relationships");
    return out;
}

QString DocxGenerator::stylesXml()
{
    QString out;
    XmlWriter xml(out, 0);
    xml.line(kDeclaration).open(u"w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"");
    xml.open(u"w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"")
        .line(u"<w:name w:val=\"Normal\"/>")
        .open(u"w:rPr")
        .line(kArialFonts)
        .line(u"<w:sz w:val=\"22\"/>")
        .close(u"w:rPr")
        .open(u"w:pPr")
        .line(u"<w:spacing w:after=\"120\" w:line=\"276\" w:lineRule=\"auto\"/>")
        .close(u"w:pPr")
        .close(u"w:style");
    xml.open(u"w:style w:type=\"paragraph\" w:styleId=\"Heading1\"")
        .line(u"<w:name w:val=\"heading 1\"/>")
        .open(u"w:pPr")
        .line(u"<w:jc w:val=\"center\"/>")
        .line(u"<w:spacing w:before=\"240\" w:after=\"120\"/>")
        .close(u"w:pPr")
        .open(u"w:rPr")
        .line(kArialFonts)
        .line(u"<w:b/>")
        .line(u"<w:sz w:val=\"32\"/>")
        .close(u"w:rPr")
        .close(u"w:style");
    xml.open(u"w:style w:type=\"paragraph\" w:styleId=\"Heading2\"")
        .line(u"<w:name w:val=\"heading 2\"/>")
        .open(u"w:pPr")
        .line(u"<w:spacing w:before=\"200\" w:after=\"80\"/>")
        .close(u"w:pPr")
        .open(u"w:rPr")
        .line(kArialFonts)
        .line(u"<w:b/>")
        .line(u"<w:sz w:val=\"24\"/>")
        .close(u"w:rPr")
        .close(u"w:style");
    xml.close(u"w:styles");
    return out;
}
