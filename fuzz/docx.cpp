// The .docx writer on content and record texts from outside: the input is a JSON object with
// the saved `content`, the `client` name, the `date` and the document `number`. Whatever the
// texts hold, the document part must stay well-formed XML. With `"package": true` the whole
// file is written too and must open again with that part inside; only then, since deflating
// the five parts under the address sanitizer costs a hundred times the rest.
#include "fuzz_check.h"

#include "document/document_content.h"
#include "document/docx_generator.h"

#include <QJsonDocument>
#include <QXmlStreamReader>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <zip.h>

namespace {

bool isWellFormed(const QString &xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

// The bytes of one entry of a ZIP archive held in memory; nothing when it cannot be read.
std::optional<QByteArray> zipEntry(const QByteArray &archiveBytes, const char *name)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source =
        zip_source_buffer_create(archiveBytes.constData(), zip_uint64_t(archiveBytes.size()), 0, &error);
    zip_t *archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        return std::nullopt;
    }
    std::optional<QByteArray> bytes;
    zip_stat_t stat;
    if (zip_stat(archive, name, 0, &stat) == 0) {
        if (zip_file_t *file = zip_fopen(archive, name, 0)) {
            QByteArray read(qsizetype(stat.size), Qt::Uninitialized);
            if (zip_fread(file, read.data(), stat.size) == zip_int64_t(stat.size))
                bytes = read;
            zip_fclose(file);
        }
    }
    zip_discard(archive);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QJsonObject input =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)))
            .object();
    const ContentSections sections =
        DocumentContent::fromSaved(input.value(QStringLiteral("content")).toArray(), DocumentType::Contract, {})
            .sections;
    const QJsonValue client = input.value(QStringLiteral("client"));
    const std::optional<QString> clientName = client.isString() ? std::optional(client.toString()) : std::nullopt;
    const QString date = input.value(QStringLiteral("date")).toString();
    const QString number = input.value(QStringLiteral("number")).toString();

    const QByteArray documentXml = DocxGenerator::_document(clientName, date, sections, number);
    FUZZ_CHECK(isWellFormed(QString::fromUtf8(documentXml)));
    if (input.value(QStringLiteral("package")) == QJsonValue(true)) {
        // The package deflates the part in chunks as it is written; read back, it is the same text.
        const QByteArray package = DocxGenerator::genereaza(clientName, date, sections, number);
        FUZZ_CHECK(zipEntry(package, "word/document.xml") == documentXml);
    }
    return 0;
}
