/*
 * Turns a copy's bytes and time into a fingerprint, and writes and reads the record that ties an
 * edit copy to its stored item as compact JSON. toJson stores the SHA-256 digest as hex text and
 * fromJson decodes it back. fromJson refuses a record whose required fields are missing or out of
 * range rather than filling them in.
 */
#include "platform/edit_copy.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

// The size comes from the bytes themselves, not from the file system, so it always describes the
// same content as the hash.
CopyFingerprint CopyFingerprint::of(const QByteArray &bytes, qint64 modified)
{
    return {.size = bytes.size(),
            .modified = modified,
            .sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)};
}

QByteArray EditCopyRecord::toJson() const
{
    const QJsonObject fingerprint{{QStringLiteral("size"), baseline.size},
                                  {QStringLiteral("modified"), baseline.modified},
                                  {QStringLiteral("sha256"), QString::fromLatin1(baseline.sha256.toHex())}};
    return QJsonDocument(QJsonObject{{QStringLiteral("kind"), kind},
                                     {QStringLiteral("id"), id},
                                     {QStringLiteral("fisier_nume"), fisierNume},
                                     {QStringLiteral("antet"), antet},
                                     {QStringLiteral("abonat"), abonat},
                                     {QStringLiteral("baseline"), fingerprint}})
        .toJson(QJsonDocument::Compact);
}

std::optional<EditCopyRecord> EditCopyRecord::fromJson(const QByteArray &bytes)
{
    const QJsonObject json = QJsonDocument::fromJson(bytes).object();
    const QJsonObject fingerprint = json.value(QStringLiteral("baseline")).toObject();
    // A field that is absent or not a JSON number becomes -1. A number with a fraction also
    // becomes -1, through toInteger's default. Either way the checks below refuse the record
    // instead of reading 0.
    const auto whole = [](const QJsonValue &value) { return value.isDouble() ? value.toInteger(-1) : -1; };
    EditCopyRecord record{
        .kind = json.value(QStringLiteral("kind")).toString(),
        .id = int(whole(json.value(QStringLiteral("id")))),
        .fisierNume = json.value(QStringLiteral("fisier_nume")).toString(),
        .antet = json.value(QStringLiteral("antet")).toString(),
        .abonat = int(whole(json.value(QStringLiteral("abonat")))),
        .baseline = {.size = whole(fingerprint.value(QStringLiteral("size"))),
                     .modified = whole(fingerprint.value(QStringLiteral("modified"))),
                     .sha256 = QByteArray::fromHex(fingerprint.value(QStringLiteral("sha256")).toString().toLatin1())},
    };
    // The record is refused for an empty kind, an id or subscriber of zero or less, a negative
    // size, or a digest text that does not decode to 32 bytes. A size of zero is accepted.
    if (record.kind.isEmpty() || record.id <= 0 || record.abonat <= 0 || record.baseline.size < 0 ||
        record.baseline.sha256.size() != 32)
        return std::nullopt;
    return record;
}
