#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <ctime>
#include <zlib.h>

// Writes a ZIP archive in memory, every file deflated as its bytes arrive: a large part is
// never held whole, only its compressed bytes are. A file's size and CRC go into its local
// header when the file ends, so the archive needs neither data descriptors nor ZIP64.
class ZipWriter {
public:
    // `modified` is the time every file is stamped with; `level` is zlib's deflate level.
    ZipWriter(int level, std::time_t modified);
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    void beginFile(QByteArrayView name);
    void write(QByteArrayView bytes);
    void endFile();
    void addFile(QByteArrayView name, QByteArrayView bytes);

    // The archive's bytes, with its central directory; the writer is done after this.
    [[nodiscard]] QByteArray finish();

private:
    struct Entry {
        QByteArray name;
        quint32 headerOffset = 0;
        quint32 crc = 0;
        quint32 compressedSize = 0;
        quint32 size = 0;
    };

    void deflateAvailable(int flush);
    // The fields a local header and a central directory entry share, written at `at`.
    void writeSharedFields(const Entry &entry, qsizetype at);

    z_stream m_stream{};
    QByteArray m_archive;
    QList<Entry> m_entries;
    quint64 m_size = 0; // of the open file, before compression
    quint16 m_dosTime = 0;
    quint16 m_dosDate = 0;
    bool m_fileOpen = false;
};
