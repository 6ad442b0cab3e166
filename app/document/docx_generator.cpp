#include "document/docx_generator.h"

#include "models/app_error.h"

#include <QStringList>
#include <ctime>
#include <memory>
#include <zip.h>

namespace {

const QString kDeclaration = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)");
const QString kWordNamespace = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kArialFonts = QStringLiteral(R"(<w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>)");
const QString kSignatureBlank = QString(25, u'_');

// Builds an XML part one element per line, two spaces per level.
class XmlLines {
public:
    explicit XmlLines(int depth = 0) : m_depth(depth) {}

    XmlLines &open(const QString &tag)
    {
        line(u'<' + tag + u'>');
        ++m_depth;
        return *this;
    }
    XmlLines &close(const QString &name)
    {
        --m_depth;
        return line(QStringLiteral("</") + name + u'>');
    }
    XmlLines &line(const QString &text)
    {
        m_lines << QString(m_depth * 2, u' ') + text;
        return *this;
    }
    // A fragment built at the same depth, taken as it is.
    XmlLines &fragment(const QString &xml)
    {
        m_lines << xml;
        return *this;
    }
    [[nodiscard]] int depth() const { return m_depth; }
    [[nodiscard]] QString text() const { return m_lines.join(u'\n'); }

private:
    QStringList m_lines;
    int m_depth;
};

// The run properties shared by a paragraph's mark and its one run.
void runProperties(XmlLines &xml, const DocxGenerator::ParaOptions &options)
{
    xml.open(QStringLiteral("w:rPr")).line(kArialFonts);
    if (options.bold)
        xml.line(QStringLiteral("<w:b/>"));
    xml.line(QStringLiteral(R"(<w:sz w:val="%1"/>)").arg(options.size)).close(QStringLiteral("w:rPr"));
}

void textRun(XmlLines &xml, const QString &escapedText, const DocxGenerator::ParaOptions &options)
{
    xml.open(QStringLiteral("w:r"));
    runProperties(xml, options);
    xml.line(QStringLiteral(R"(<w:t xml:space="preserve">)") + escapedText + QStringLiteral("</w:t>"))
        .close(QStringLiteral("w:r"));
}

bool isXmlCharacter(char32_t c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    return (c < 0xD800 || (c > 0xDFFF && c < 0xFFFE)) || (c >= 0x10000 && c <= 0x10FFFF);
}

void tableCell(XmlLines &xml, const QStringList &paragraphs)
{
    xml.open(QStringLiteral("w:tc"))
        .open(QStringLiteral("w:tcPr"))
        .line(QStringLiteral(R"(<w:tcW w:w="2500" w:type="pct"/>)"))
        .close(QStringLiteral("w:tcPr"));
    for (const QString &paragraph : paragraphs)
        xml.fragment(paragraph);
    xml.close(QStringLiteral("w:tc"));
}

void signatureTable(XmlLines &xml, const QString &escapedClientName)
{
    xml.open(QStringLiteral("w:tbl"))
        .open(QStringLiteral("w:tblPr"))
        .line(QStringLiteral(R"(<w:tblW w:w="5000" w:type="pct"/>)"))
        .open(QStringLiteral("w:tblBorders"));
    for (const char *edge : {"top", "left", "bottom", "right", "insideH", "insideV"})
        xml.line(QStringLiteral(R"(<w:%1 w:val="none" w:sz="0" w:space="0" w:color="auto"/>)")
                     .arg(QLatin1StringView(edge)));
    xml.close(QStringLiteral("w:tblBorders")).close(QStringLiteral("w:tblPr")).open(QStringLiteral("w:tr"));

    using G = DocxGenerator;
    const int d = xml.depth() + 1; // paragraphs sit inside the cell
    const DocxGenerator::ParaOptions label{.bold = true, .size = 20};
    tableCell(xml, {G::_para(QStringLiteral("PRESTATORUL DE SERVICII INFORMATICE,"), label, d), G::_paraEmpty(d),
                    G::_paraEmpty(d), G::_para(kSignatureBlank, {}, d)});
    tableCell(xml, {G::_para(QStringLiteral("BENEFICIAR,"), label, d), G::_para(escapedClientName, {}, d),
                    G::_para(QStringLiteral("Director,"), {}, d), G::_paraEmpty(d), G::_para(kSignatureBlank, {}, d)});
    xml.close(QStringLiteral("w:tr")).close(QStringLiteral("w:tbl"));
}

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
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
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
    return zipArchive({
        {"[Content_Types].xml", contentTypesXml().toUtf8()},
        {"_rels/.rels", packageRelationshipsXml().toUtf8()},
        {"word/_rels/document.xml.rels", documentRelationshipsXml().toUtf8()},
        {"word/styles.xml", stylesXml().toUtf8()},
        {"word/document.xml", _document(clientName, dateText, sections, documentNumber).toUtf8()},
    });
}

QString DocxGenerator::_document(const std::optional<QString> &clientName, const QString &dateText,
                                 const ContentSections &sections, const QString &documentNumber)
{
    XmlLines xml;
    xml.line(kDeclaration).open(QStringLiteral(R"(w:document xmlns:w="%1")").arg(kWordNamespace)).open(QStringLiteral("w:body"));
    const int d = xml.depth();
    xml.fragment(_paraCenter(QStringLiteral("Contract prestări servicii informatice"), 32, d))
        .fragment(_paraCenter(QStringLiteral("NR: ") + _esc(documentNumber) + QStringLiteral(" din ") + _esc(dateText), 26, d))
        .fragment(_paraEmpty(d));
    for (const ContentSection &section : sections) {
        xml.fragment(_para(_esc(ContentSectionText::title(section)), {.bold = true, .size = 24, .spacingBefore = 200}, d));
        for (const QString &line : ContentSectionText::body(section).split(u'\n'))
            xml.fragment(_para(_esc(line), {}, d));
    }
    xml.fragment(_paraEmpty(d)).fragment(_paraEmpty(d));
    signatureTable(xml, _esc(clientName.value_or(QString())));
    xml.close(QStringLiteral("w:body")).close(QStringLiteral("w:document"));
    return xml.text();
}

QString DocxGenerator::_para(const QString &escapedText, ParaOptions options, int depth)
{
    XmlLines xml(depth);
    xml.open(QStringLiteral("w:p")).open(QStringLiteral("w:pPr"));
    if (options.spacingBefore >= 1)
        xml.line(QStringLiteral(R"(<w:spacing w:before="%1"/>)").arg(options.spacingBefore));
    runProperties(xml, options);
    xml.close(QStringLiteral("w:pPr"));
    textRun(xml, escapedText, options);
    xml.close(QStringLiteral("w:p"));
    return xml.text();
}

QString DocxGenerator::_paraCenter(const QString &escapedText, int size, int depth)
{
    const ParaOptions options{.bold = true, .size = size};
    XmlLines xml(depth);
    xml.open(QStringLiteral("w:p")).open(QStringLiteral("w:pPr")).line(QStringLiteral(R"(<w:jc w:val="center"/>)"));
    runProperties(xml, options);
    xml.close(QStringLiteral("w:pPr"));
    textRun(xml, escapedText, options);
    xml.close(QStringLiteral("w:p"));
    return xml.text();
}

QString DocxGenerator::_paraEmpty(int depth)
{
    return XmlLines(depth).open(QStringLiteral("w:p")).line(QStringLiteral("<w:pPr/>")).close(QStringLiteral("w:p")).text();
}

QString DocxGenerator::_esc(const QString &text)
{
    QString allowed;
    allowed.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (isXmlCharacter(c))
            allowed += QString::fromUcs4(&c, 1);
    }
    return allowed.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"))
        .replace(u'"', QStringLiteral("&quot;"))
        .replace(u'\'', QStringLiteral("&apos;"));
}

QString DocxGenerator::contentTypesXml()
{
    return XmlLines()
        .line(kDeclaration)
        .open(QStringLiteral(R"(Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types")"))
        .line(QStringLiteral(R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"))
        .line(QStringLiteral(R"(<Default Extension="xml" ContentType="application/xml"/>)"))
        .line(QStringLiteral(R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"))
        .line(QStringLiteral(R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"))
        .close(QStringLiteral("Types"))
        .text();
}

QString DocxGenerator::packageRelationshipsXml()
{
    return XmlLines()
        .line(kDeclaration)
        .open(QStringLiteral(R"(Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships")"))
        .line(QStringLiteral(R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"))
        .close(QStringLiteral("Relationships"))
        .text();
}

QString DocxGenerator::documentRelationshipsXml()
{
    return XmlLines()
        .line(kDeclaration)
        .open(QStringLiteral(R"(Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships")"))
        .line(QStringLiteral(R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"))
        .close(QStringLiteral("Relationships"))
        .text();
}

QString DocxGenerator::stylesXml()
{
    XmlLines xml;
    xml.line(kDeclaration).open(QStringLiteral(R"(w:styles xmlns:w="%1")").arg(kWordNamespace));
    xml.open(QStringLiteral(R"(w:style w:type="paragraph" w:default="1" w:styleId="Normal")"))
        .line(QStringLiteral(R"(<w:name w:val="Normal"/>)"))
        .open(QStringLiteral("w:rPr")).line(kArialFonts).line(QStringLiteral(R"(<w:sz w:val="22"/>)")).close(QStringLiteral("w:rPr"))
        .open(QStringLiteral("w:pPr"))
        .line(QStringLiteral(R"(<w:spacing w:after="120" w:line="276" w:lineRule="auto"/>)"))
        .close(QStringLiteral("w:pPr"))
        .close(QStringLiteral("w:style"));
    xml.open(QStringLiteral(R"(w:style w:type="paragraph" w:styleId="Heading1")"))
        .line(QStringLiteral(R"(<w:name w:val="heading 1"/>)"))
        .open(QStringLiteral("w:pPr"))
        .line(QStringLiteral(R"(<w:jc w:val="center"/>)"))
        .line(QStringLiteral(R"(<w:spacing w:before="240" w:after="120"/>)"))
        .close(QStringLiteral("w:pPr"))
        .open(QStringLiteral("w:rPr")).line(kArialFonts).line(QStringLiteral("<w:b/>")).line(QStringLiteral(R"(<w:sz w:val="32"/>)")).close(QStringLiteral("w:rPr"))
        .close(QStringLiteral("w:style"));
    xml.open(QStringLiteral(R"(w:style w:type="paragraph" w:styleId="Heading2")"))
        .line(QStringLiteral(R"(<w:name w:val="heading 2"/>)"))
        .open(QStringLiteral("w:pPr"))
        .line(QStringLiteral(R"(<w:spacing w:before="200" w:after="80"/>)"))
        .close(QStringLiteral("w:pPr"))
        .open(QStringLiteral("w:rPr")).line(kArialFonts).line(QStringLiteral("<w:b/>")).line(QStringLiteral(R"(<w:sz w:val="24"/>)")).close(QStringLiteral("w:rPr"))
        .close(QStringLiteral("w:style"));
    xml.close(QStringLiteral("w:styles"));
    return xml.text();
}
