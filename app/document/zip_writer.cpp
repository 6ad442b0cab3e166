/*
 * Builds a ZIP archive in the m_archive buffer, one deflated file at a time. beginFile writes a
 * local header whose sizes and CRC are still zero, then the name. write feeds bytes to both the
 * running CRC and zlib, and deflate's output lands straight after the name. endFile finishes the
 * stream and patches the header in place. finish appends a central directory entry per file and
 * the end record. Calls must run beginFile, write (any number of times) and endFile for each file,
 * and then finish once.
 */
#include "document/zip_writer.h"

#include "models/app_error.h"

#include <QtEndian>
#include <algorithm>
#include <limits>

namespace {

// Record signatures, written little-endian like every other field.
constexpr quint32 kLocalHeaderSignature = 0x04034b50;
constexpr quint32 kCentralHeaderSignature = 0x02014b50;
constexpr quint32 kEndOfDirectorySignature = 0x06054b50;
// 4 signature bytes plus the 26 shared fields: a local header holds nothing else.
constexpr qsizetype kLocalHeaderSize = 30;
// From "version needed" to "extra field length": the part a central directory entry repeats.
constexpr qsizetype kSharedFieldsSize = 26;
constexpr quint16 kVersionNeeded = 20;                     // 2.0: deflate
constexpr quint16 kVersionMadeBy = (3 << 8) | 20;          // Unix, 2.0
constexpr quint32 kRegularFileAttributes = 0100644u << 16; // -rw-r--r--
constexpr quint16 kDeflated = 8;
// Sizes and offsets are 32-bit fields without ZIP64, so anything above 0xFFFFFFFF makes the writer
// fail.
constexpr quint64 kLargest = std::numeric_limits<quint32>::max();
// Deflate output is written into the archive in chunks of this size.
constexpr qsizetype kOutputStep = 16 * 1024;
// zlib counts input in `uInt`; larger writes are fed in slices.
constexpr qsizetype kLargestInputSlice = 1 << 30;

// Every failure throws AppError with a Romanian message; none returns.
[[noreturn]] void fail(const QString &why)
{
    throw AppError(QStringLiteral("Arhiva ZIP nu a putut fi scrisă: %1").arg(why));
}

// Appends the value's bytes least significant first: quint16 0x0014 appends 14 00.
template<typename Number>
void put(QByteArray &out, Number value)
{
    char bytes[sizeof(Number)];
    qToLittleEndian(value, bytes);
    out.append(bytes, qsizetype(sizeof(Number)));
}

// Overwrites bytes already in the buffer; the caller must have reserved sizeof(Number) bytes at
// `at`.
template<typename Number>
void putAt(QByteArray &out, qsizetype at, Number value)
{
    qToLittleEndian(value, out.data() + at);
}

// 4294967295 passes, 4294967296 throws, naming `what` in the message.
quint32 checked32(quint64 value, const char *what)
{
    if (value > kLargest)
        fail(QStringLiteral("%1 depășește 4 GiB").arg(QLatin1StringView(what)));
    return quint32(value);
}

} // namespace

ZipWriter::ZipWriter(int level, std::time_t modified)
{
    // Negative window bits give raw deflate data without zlib's header and trailer, which is what
    // method 8 stores. If this throws, the constructor never finishes and the destructor's
    // deflateEnd does not run.
    if (deflateInit2(&m_stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        fail(QStringLiteral("zlib nu a putut porni"));
    // DOS time: local, two-second resolution, nothing before 1980.
    std::tm local{};
    localtime_r(&modified, &local);
    // tm_year counts from 1900, so a value below 80 is before 1980, the first year a DOS date can
    // hold; such times become 1 January 1980, 00:00:00.
    if (local.tm_year < 80)
        local = std::tm{.tm_mday = 1, .tm_mon = 0, .tm_year = 80};
    // Hours in bits 11-15, minutes in 5-10, seconds halved in 0-4: 14:37:45 gives
    // (14<<11)|(37<<5)|22 = 29878.
    m_dosTime = quint16((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    // Years since 1980 in bits 9-15, month 1-12 in bits 5-8 (tm_mon counts from 0), day in bits
    // 0-4.
    m_dosDate = quint16(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

ZipWriter::~ZipWriter()
{
    deflateEnd(&m_stream);
}

void ZipWriter::beginFile(QByteArrayView name)
{
    Q_ASSERT(!m_fileOpen);
    // The flags field is written as 0, so names are not marked as UTF-8 and must be plain ASCII.
    Q_ASSERT(std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    Entry entry;
    entry.name = name.toByteArray();
    // The header's offset is stored as a 32-bit value; it fails once the archive passes 4 GiB.
    entry.headerOffset = checked32(quint64(m_archive.size()), "arhiva");
    // A CRC over no bytes: the starting value that write extends.
    entry.crc = quint32(crc32_z(0, nullptr, 0));
    put(m_archive, kLocalHeaderSignature);
    // The other fields, sizes and CRC among them, are filled in when the file ends.
    m_archive.append(kSharedFieldsSize, '\0');
    // The name follows the 30-byte header directly, and endFile relies on this layout to find
    // where the compressed data starts.
    m_archive.append(entry.name);
    // From here on, write and endFile work on m_entries.last().
    m_entries.append(entry);
    m_size = 0;
    // One z_stream serves every file; resetting it starts a fresh deflate stream for each one.
    deflateReset(&m_stream);
    m_fileOpen = true;
}

void ZipWriter::write(QByteArrayView bytes)
{
    Q_ASSERT(m_fileOpen);
    Entry &entry = m_entries.last();
    const auto *data = reinterpret_cast<const Bytef *>(bytes.data());
    // Slices of at most 1 GiB keep avail_in within uInt: 3 GiB of input runs as three slices.
    for (qsizetype left = bytes.size(); left > 0;) {
        const qsizetype slice = std::min(left, kLargestInputSlice);
        entry.crc = quint32(crc32_z(entry.crc, data, std::size_t(slice)));
        m_stream.next_in = const_cast<Bytef *>(data); // zlib only reads its input
        m_stream.avail_in = uInt(slice);
        // Z_NO_FLUSH lets zlib keep some input buffered; only Z_FINISH in endFile forces all of it
        // out.
        deflateAvailable(Z_NO_FLUSH);
        data += slice;
        left -= slice;
    }
    m_size += quint64(bytes.size());
}

void ZipWriter::endFile()
{
    Q_ASSERT(m_fileOpen);
    Entry &entry = m_entries.last();
    // Header offset plus 30 plus the name's length: offset 0 with name "a.txt" gives 35.
    const qsizetype dataStart = qsizetype(entry.headerOffset) + kLocalHeaderSize + entry.name.size();
    // After Z_FINISH, everything appended since dataStart is this file's compressed data.
    deflateAvailable(Z_FINISH);
    entry.size = checked32(m_size, entry.name.constData());
    entry.compressedSize = checked32(quint64(m_archive.size() - dataStart), entry.name.constData());
    // Skips the 4-byte signature to reach the 26 reserved bytes.
    writeSharedFields(entry, entry.headerOffset + 4);
    m_fileOpen = false;
}

void ZipWriter::addFile(QByteArrayView name, QByteArrayView bytes)
{
    beginFile(name);
    write(bytes);
    endFile();
}

QByteArray ZipWriter::finish()
{
    Q_ASSERT(!m_fileOpen);
    // The directory starts right after the last file's data.
    const quint32 directoryOffset = checked32(quint64(m_archive.size()), "arhiva");
    for (const Entry &entry : std::as_const(m_entries)) {
        put(m_archive, kCentralHeaderSignature);
        put(m_archive, kVersionMadeBy);
        // A central entry repeats the same 26 bytes as the local header, so writeSharedFields
        // fills both. With the other fields, each entry is 46 bytes plus the name.
        const qsizetype fields = m_archive.size();
        m_archive.append(kSharedFieldsSize, '\0');
        writeSharedFields(entry, fields);
        put(m_archive, quint16(0)); // comment length
        put(m_archive, quint16(0)); // disk number
        put(m_archive, quint16(0)); // internal attributes
        put(m_archive, kRegularFileAttributes);
        put(m_archive, entry.headerOffset);
        m_archive.append(entry.name);
    }
    const quint32 directorySize = checked32(quint64(m_archive.size()) - directoryOffset, "catalogul arhivei");
    // The entry counts in the end record are 16-bit, so more than 65535 files cannot be recorded.
    if (m_entries.size() > 0xFFFF)
        fail(QStringLiteral("prea multe fișiere"));
    put(m_archive, kEndOfDirectorySignature);
    put(m_archive, quint16(0)); // this disk
    put(m_archive, quint16(0)); // the directory's disk
    put(m_archive, quint16(m_entries.size()));
    put(m_archive, quint16(m_entries.size()));
    put(m_archive, directorySize);
    put(m_archive, directoryOffset);
    put(m_archive, quint16(0)); // comment length
    // Moving the buffer out leaves the writer with an empty archive.
    return std::move(m_archive);
}

// Offsets inside the 26 bytes: version 2, flags 2, method 2, time 2, date 2, CRC 4, compressed
// size 4, size 4, name length 2, extra length 2.
void ZipWriter::writeSharedFields(const Entry &entry, qsizetype at)
{
    putAt(m_archive, at, kVersionNeeded);
    putAt(m_archive, at + 2, quint16(0)); // no flags: the names are ASCII
    putAt(m_archive, at + 4, kDeflated);
    putAt(m_archive, at + 6, m_dosTime);
    putAt(m_archive, at + 8, m_dosDate);
    putAt(m_archive, at + 10, entry.crc);
    putAt(m_archive, at + 14, entry.compressedSize);
    putAt(m_archive, at + 18, entry.size);
    putAt(m_archive, at + 22, quint16(entry.name.size()));
    putAt(m_archive, at + 24, quint16(0)); // extra field length
}

// Grows the archive by one step, lets deflate write into the new space, then trims whatever was
// not used. It repeats while a step comes back completely full, because deflate may have more
// output pending.
void ZipWriter::deflateAvailable(int flush)
{
    do {
        const qsizetype at = m_archive.size();
        m_archive.resize(at + kOutputStep);
        m_stream.next_out = reinterpret_cast<Bytef *>(m_archive.data() + at);
        m_stream.avail_out = uInt(kOutputStep);
        const int status = deflate(&m_stream, flush);
        // Trims the unused space: 5000 bytes written of 16384 leaves avail_out at 11384 and the
        // size at `at` + 5000.
        m_archive.resize(at + kOutputStep - qsizetype(m_stream.avail_out));
        // Only Z_STREAM_ERROR fails; Z_BUF_ERROR just means no progress was possible and ends the
        // loop once output space remains.
        if (status == Z_STREAM_ERROR)
            fail(QStringLiteral("zlib a refuzat datele"));
    } while (m_stream.avail_out == 0);
}
