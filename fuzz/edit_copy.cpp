// What the app reads back of an edit copy: the record kept beside it (written by the app, but
// left on disk for any program to change), the extension taken from the server's file name, and
// the check that a copy saved by the word processor is whole. The input is the record's bytes,
// also taken as the file name and as the copy's content.
// A record read is written and read back the same; an extension is always a short plain one;
// a copy of a zip kind that ends with a zip's closing record is whole, and any other kind always.
#include "fuzz_check.h"

#include "platform/edit_copy.h"
#include "platform/word_editor.h"

#include <QRegularExpression>
#include <cstddef>
#include <cstdint>

namespace {

bool sameRecord(const EditCopyRecord &a, const EditCopyRecord &b)
{
    return a.kind == b.kind && a.id == b.id && a.fisierNume == b.fisierNume && a.antet == b.antet &&
           a.abonat == b.abonat && a.baseline == b.baseline;
}

// The closing record of a zip whose comment is `comment`.
QByteArray closingRecord(const QByteArray &comment)
{
    QByteArray record("PK\x05\x06", 4);
    record.append(16, '\0');
    record.append(char(comment.size() & 0xFF));
    record.append(char(comment.size() >> 8));
    return record + comment;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    if (const std::optional<EditCopyRecord> record = EditCopyRecord::fromJson(bytes)) {
        FUZZ_CHECK(!record->kind.isEmpty() && record->id > 0 && record->abonat > 0);
        const std::optional<EditCopyRecord> again = EditCopyRecord::fromJson(record->toJson());
        FUZZ_CHECK(again && sameRecord(*again, *record));
    }

    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,16}$"));
    const QString fileName = QString::fromUtf8(bytes);
    const QString extension = WordProcessorBridge::copyExtension(fileName);
    FUZZ_CHECK(plain.match(extension).hasMatch());

    // The content's first byte picks the kind it is saved as.
    const QStringList &kinds = WordProcessorBridge::openableExtensions();
    const QString kind = kinds.at(size > 0 ? data[0] % kinds.size() : 0);
    const bool zipKind = QStringList{"docx", "xlsx", "pptx", "odt", "ods", "odp"}.contains(kind);
    const bool complete = WordProcessorBridge::looksComplete(kind, bytes);
    if (!zipKind)
        FUZZ_CHECK(complete);
    else if (!bytes.startsWith("PK"))
        FUZZ_CHECK(!complete);
    // Whatever came before, a copy that ends as a zip ends is whole.
    const QByteArray comment = bytes.left(size > 1 ? data[1] % 64 : 0);
    FUZZ_CHECK(WordProcessorBridge::looksComplete(kind, "PK" + bytes + closingRecord(comment)));
    return 0;
}
