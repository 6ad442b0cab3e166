// The JSON reader against Qt's, on any bytes. Qt's reader is more lenient (it takes ".5" and raw
// control characters), so the two agree in one direction on the input itself: what this reader
// takes, Qt takes with the same value. In the other, on what Qt took, written out again as
// standard JSON: this reader must take that, with the same value.
// Qt's reader drops a U+FEFF that opens a string written without escapes (and can then hold one
// key twice); an input with that character past its byte order mark is only read, not compared.
#include "fuzz_check.h"

#include "models/json_reader.h"

#include <cstddef>
#include <cstdint>

namespace {

QByteArray compact(const QJsonDocument &document)
{
    return document.toJson(QJsonDocument::Compact);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    JsonReader::Error error;
    const std::optional<QJsonDocument> ours = JsonReader::read(text, error);
    if (ours)
        FUZZ_CHECK(ours->isObject() || ours->isArray());
    else
        FUZZ_CHECK(!error.reason.isEmpty() && error.offset >= 0 && error.offset <= text.size());
    static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    if (text.indexOf(kByteOrderMark, 1) >= 0)
        return 0;
    QJsonParseError qtError;
    const QJsonDocument qt = QJsonDocument::fromJson(text, &qtError);
    const bool qtRead = qtError.error == QJsonParseError::NoError;

    if (ours) {
        FUZZ_CHECK(qtRead);
        FUZZ_CHECK(compact(*ours) == compact(qt));
    }
    if (qtRead) {
        const QByteArray standard = compact(qt);
        const std::optional<QJsonDocument> again = JsonReader::read(standard, error);
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(compact(*again) == standard);
    }
    return 0;
}
