/*
 * Builds a minimal .docx package in memory: a content-types part, a package relationship that
 * points at word/document.xml, and the document XML, which holds one formatted run per paragraph.
 * libzip writes the three parts into a memory buffer source, and that source is read back as the
 * returned bytes. Each failure throws std::runtime_error with a message that names the step.
 */
#include "demo/docx_writer.h"

#include <zip.h>

#include <memory>
#include <stdexcept>

namespace {

// Declares the types of the .rels and .xml parts and marks word/document.xml as the main document
// part.
constexpr const char *contentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(</Types>)";

// The single package relationship, rId1, which names the main document part.
constexpr const char *packageRelationships =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
    R"(Target="word/document.xml"/></Relationships>)";

// Replaces the markup characters, so paragraph text cannot end the element or the attribute it is
// written into.
std::string escapeXml(const std::string &text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string paragraphXml(const DocxParagraph &paragraph)
{
    std::string xml = "<w:p>";
    if (paragraph.centered)
        xml += R"(<w:pPr><w:jc w:val="center"/></w:pPr>)";
    // Every run uses one fixed font for its ASCII, high-ANSI and complex-script text.
    xml += R"(<w:r><w:rPr><w:rFonts w:ascii="Times New Roman" w:hAnsi="Times New Roman" w:cs="Times New Roman"/>)";
    if (paragraph.bold)
        xml += "<w:b/>";
    // w:sz counts half-points, so the default pointSize 12 is written as "24".
    xml += R"(<w:sz w:val=")" + std::to_string(paragraph.pointSize * 2) + R"("/></w:rPr>)";
    // xml:space="preserve" keeps runs of spaces in the text, such as the gap between the two
    // signature labels.
    xml += R"(<w:t xml:space="preserve">)" + escapeXml(paragraph.text) + "</w:t></w:r></w:p>";
    return xml;
}

std::string documentXml(const std::vector<DocxParagraph> &paragraphs)
{
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)";
    for (const DocxParagraph &paragraph : paragraphs)
        xml += paragraphXml(paragraph);
    // An A4 page in twentieths of a point (11906 × 16838), with 1417-twip margins of about 2.5 cm.
    xml +=
        R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>)"
        R"(<w:pgMar w:top="1417" w:right="1417" w:bottom="1417" w:left="1417" w:header="708" w:footer="708" w:gutter="0"/>)"
        R"(</w:sectPr></w:body></w:document>)";
    return xml;
}

// Never returns; each call site relies on the throw to leave the function.
[[noreturn]] void failed(const char *what)
{
    throw std::runtime_error(std::string("fișierul .docx nu a putut fi scris: ") + what);
}

} // namespace

std::string buildDocx(const std::vector<DocxParagraph> &paragraphs)
{
    // The entry strings must live until zip_close, because the sources made from them do not own
    // their data and are read only when the archive is written.
    const std::vector<std::pair<const char *, std::string>> entries{
        {"[Content_Types].xml", contentTypes},
        {"_rels/.rels", packageRelationships},
        {"word/document.xml", documentXml(paragraphs)},
    };

    zip_error_t error;
    zip_error_init(&error);
    // An empty buffer source; the archive is written into it.
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        failed("buffer");
    // ZIP_TRUNCATE starts from an empty archive. When opening fails, the buffer was not taken
    // over, so it is freed here.
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        failed("arhivă");
    }
    zip_source_keep(buffer); // the bytes are read back after the archive is closed
    for (const auto &[name, content] : entries) {
        zip_source_t *source = zip_source_buffer(archive, content.data(), content.size(), 0);
        const zip_int64_t index = source ? zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) : -1;
        // On failure the source still belongs to this code, so it is freed here. A null source is
        // freed as well, which zip_source_free accepts.
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            zip_source_free(buffer);
            failed(name);
        }
        // Each part is deflated at the highest level, 9.
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
    }
    // zip_close writes the whole archive into the buffer. If it fails, the archive stays open and
    // must be discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        zip_source_free(buffer);
        failed("închidere");
    }

    // Releases the extra reference from zip_source_keep on every exit from here, including both
    // throws below.
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> result(buffer, zip_source_free);
    zip_stat_t stat;
    // The size comes from the buffer after the close, that is, the size of the finished archive.
    if (zip_source_stat(buffer, &stat) != 0 || zip_source_open(buffer) != 0)
        failed("citire");
    std::string bytes(static_cast<std::size_t>(stat.size), '\0');
    const zip_int64_t read = zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    if (read < 0 || static_cast<std::size_t>(read) != bytes.size())
        failed("citire");
    return bytes;
}
