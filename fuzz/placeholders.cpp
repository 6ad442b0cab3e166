// The placeholder filler on records and texts from outside: the input is a JSON object with a
// `record` (read as a contract, a PV and a letter), an optional `client`, a module `text` and
// the attached `module` entries.
#include "fuzz_check.h"

#include "document/document_source.h"
#include "models/json_fields.h"

#include <QJsonDocument>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

template<typename Record>
std::optional<Record> readRecord(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    try {
        return Record::fromJson(value.toObject());
    } catch (const RecordError &) {
        return std::nullopt;
    }
}

void compose(const DocumentSource &source, const QString &text, const QJsonArray &moduleEntries)
{
    // However the values multiply the placeholders, the text stays within the filler's limit.
    FUZZ_CHECK(source.fillPlaceholders(text).size() <= std::max<qsizetype>(2'000'000, text.size()));
    const ContentLoad load = source.loadContent(std::nullopt, moduleEntries);
    FUZZ_CHECK(!load.fromSaved);
    (void)source.headingDate();
    (void)source.pdfDate();
    (void)source.recipient();
    (void)source.exportFileName(QStringLiteral("pdf"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QJsonObject input =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)))
            .object();
    const QJsonValue record = input.value(QStringLiteral("record"));
    const std::optional<Client> client = readRecord<Client>(input.value(QStringLiteral("client")));
    const QString text = input.value(QStringLiteral("text")).toString();
    const QJsonArray moduleEntries = input.value(QStringLiteral("module")).toArray();

    if (const auto contract = readRecord<Contract>(record))
        compose(DocumentSource(*contract, client), text, moduleEntries);
    if (const auto pv = readRecord<ProcesVerbal>(record))
        compose(DocumentSource(*pv, client), text, moduleEntries);
    if (const auto adresa = readRecord<Adresa>(record))
        compose(DocumentSource(*adresa, client), text, moduleEntries);
    return 0;
}
