#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// What a copy held at one moment: a change is any difference from it, not only a newer time,
// since some file systems keep whole seconds and a save may land in the second of an upload.
struct CopyFingerprint {
    qint64 size = 0;
    qint64 modified = 0; // milliseconds since the Unix epoch
    QByteArray sha256;

    [[nodiscard]] static CopyFingerprint of(const QByteArray &bytes, qint64 modified);
    friend bool operator==(const CopyFingerprint &, const CopyFingerprint &) = default;
};

// A copy's content as read, with its fingerprint.
struct CopySnapshot {
    QByteArray bytes;
    CopyFingerprint fingerprint;
};

// What ties a copy in the edit folder to the stored file it was made from, kept beside the copy
// so that a copy left behind by a quit, a crash or a power cut can be given back to its item
// at the next start. `baseline` is what the server holds of it: the copy as downloaded, then as
// last uploaded.
struct EditCopyRecord {
    QString kind; // the edit cycle's kind key
    int id = 0;
    QString fisierNume;
    QString antet;
    int abonat = 0; // the subscriber the item belongs to
    CopyFingerprint baseline;

    [[nodiscard]] QByteArray toJson() const;
    // Nothing for bytes that are not such a record.
    [[nodiscard]] static std::optional<EditCopyRecord> fromJson(const QByteArray &bytes);
};
