/*
 * Keeps a table's rows and the stored files they name in step. An upload is decoded and checked
 * against the quota, its bytes are written to the file store, and then the row is written in a
 * transaction. Only after the commit is a new file kept and a replaced one removed. PendingFile
 * owns freshly stored bytes and deletes them when it is destroyed unless keep() was called, so an
 * exception anywhere before the commit leaves no stray file. Every read, update and delete uses
 * one WHERE builder, which adds the owner condition when subscriberRows is set.
 */
#include "scripts/file_table.h"

#include "common/api_error.h"
#include "common/secrets.h"
#include "common/text.h"
#include "records/record_table.h"
#include "scripts/scripts.h"
#include "storage/storage.h"

#include <iterator>

std::optional<UploadedFile> readUploadedFile(const RequestContext &request, bool required)
{
    const auto name = request.optionalBodyText("fisier_nume", 1000);
    const auto encoded = request.optionalBodyText("fisier_base64", std::string::npos);
    if (!name && !encoded) {
        if (required)
            throw ApiError::badRequest("Lipsește fișierul (câmpurile „fisier_nume” și „fisier_base64”).");
        return std::nullopt;
    }
    if (!name || !encoded)
        throw ApiError::badRequest("Fișierul se trimite cu ambele câmpuri, „fisier_nume” și „fisier_base64”.");
    // The name is stored as fisier_nume and later sent back as the download name, so it is checked
    // before anything is decoded.
    if (!isSafeFileName(*name))
        throw ApiError::badRequest("Numele fișierului nu este valid: fără căi (/ sau \\), fără caractere de control, "
                                   "cel mult 200 de caractere.");
    // Base64 turns every 3 bytes into 4 characters and pads the last group, so (max + 2) / 3 * 4
    // is the longest encoding of an allowed file. With a limit of 10 bytes that is 12 / 3 * 4 = 16
    // characters. Longer input is refused without being decoded.
    if (encoded->size() > (maxFileBytes + 2) / 3 * 4)
        throw ApiError::tooLarge("Fișierul depășește dimensiunea maximă de 15 MB.");
    auto bytes = base64Decode(*encoded);
    if (!bytes)
        throw ApiError::badRequest("Câmpul „fisier_base64” nu conține base64 valid.");
    return UploadedFile{*name, std::move(*bytes)};
}

// A file written to the store for a row that is not committed yet: removed again unless the
// row made it.
class FileTable::PendingFile {
public:
    // The uploaded bytes, stored anew.
    PendingFile(FileStore &files, const UploadedFile &upload)
        : m_files(files), m_name(upload.name), m_size(static_cast<std::int64_t>(upload.bytes.size())),
          m_key(files.store(upload.bytes))
    {}
    // A copy of a file that another row keeps.
    PendingFile(FileStore &files, OpenedFile &source)
        : m_files(files), m_name(source.name), m_size(source.size), m_key(files.store(source.content->readAll()))
    {}
    // Runs on every exit, including an exception thrown between storing and committing, so bytes
    // whose row never committed leave the store again.
    ~PendingFile()
    {
        if (!m_kept)
            m_files.remove(m_key);
    }
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    // The columns that point a row at this file, appended to `values`.
    void addColumns(std::vector<ColumnValue> &values) const
    {
        values.push_back({"fisier_nume", m_name});
        values.push_back({"fisier_mime", mimeTypeForFileName(m_name)});
        values.push_back({"fisier_dimensiune", m_size});
        values.push_back({"fisier_cheie", m_key});
    }
    // In this file it is called only after the row's transaction has committed; from then on the
    // row owns the file.
    void keep() { m_kept = true; }
    [[nodiscard]] std::int64_t size() const { return m_size; }

private:
    FileStore &m_files;
    std::string m_name;
    std::int64_t m_size;
    std::string m_key;
    bool m_kept = false;
};

std::string FileTable::rowCondition() const
{
    return subscriberRows ? "id = ? AND abonat_id = ?" : "id = ?";
}

std::vector<SqlValue> FileTable::rowArguments(const RequestContext &request, std::int64_t id) const
{
    if (subscriberRows)
        return {id, request.abonatId()};
    return {id};
}

Statement FileTable::rowStatement(Database &db, const std::string &head, const RequestContext &request,
                                  std::int64_t id) const
{
    Statement statement = db.prepare(head + " WHERE " + rowCondition());
    const auto arguments = rowArguments(request, id);
    for (std::size_t i = 0; i < arguments.size(); ++i)
        statement.bind(static_cast<int>(i) + 1, arguments[i]);
    return statement;
}

Statement FileTable::readRow(Database &db, const RequestContext &request, std::int64_t id,
                             std::string_view columns) const
{
    Statement statement =
        rowStatement(db, "SELECT " + std::string(columns) + " FROM " + std::string(table), request, id);
    // The statement comes back positioned on the found row, so callers read its columns directly.
    if (!statement.step())
        throw ApiError::notFound(std::string(notFound));
    return statement;
}

StoredFile FileTable::find(Database &db, const RequestContext &request, std::int64_t id) const
{
    const Statement statement = readRow(db, request, id, "fisier_cheie, fisier_nume, fisier_dimensiune");
    return StoredFile{statement.optionalText(0).value_or(""), statement.optionalText(1).value_or(""),
                      statement.integer(2)};
}

OpenedFile FileTable::open(Database &db, const FileStore &files, const RequestContext &request, std::int64_t id) const
{
    // Another server process on a shared database may replace the file between the two reads;
    // the snapshot keeps the row and its file together.
    ReadSnapshot snapshot(db);
    const StoredFile stored = find(db, request, id);
    OpenedFile opened{stored.name, stored.size, nullptr};
    if (stored.key.empty())
        return opened;
    opened.content = files.open(db, stored.key);
    snapshot.commit();
    // A key with nothing behind it in the store is reported as missing, even though the row
    // exists.
    if (!opened.content)
        throw ApiError::notFound("Fișierul „" + stored.name + "” nu mai există pe server.");
    return opened;
}

void FileTable::admit(Database &db, const StorageQuota &quota, const RequestContext &request, std::int64_t adding,
                      std::int64_t replacing) const
{
    if (subscriberRows)
        quota.admit(db, request.abonatId(), adding, replacing);
}

void FileTable::admitBeforeStoring(Storage &storage, const StorageQuota &quota, const RequestContext &request,
                                   std::int64_t adding, std::optional<std::int64_t> replacedRow) const
{
    if (!subscriberRows)
        return;
    auto access = storage.lock();
    // For a replacement, the old row is looked up for its file size. A 5000-byte upload over a
    // 3000-byte file is checked as 5000 bytes in place of 3000.
    const std::int64_t replacing = replacedRow ? find(access.db(), request, *replacedRow).size : 0;
    admit(access.db(), quota, request, adding, replacing);
}

std::int64_t FileTable::insert(Storage &storage, const StorageQuota &quota, const RequestContext &request,
                               std::vector<ColumnValue> values, const UploadedFile &upload) const
{
    // The quota is checked before storing. The PendingFile lives until insertWith returns, so if
    // the check or the insertion inside it throws, the stored bytes are removed on the way out.
    admitBeforeStoring(storage, quota, request, static_cast<std::int64_t>(upload.bytes.size()), std::nullopt);
    PendingFile file(storage.files(), upload);
    return insertWith(storage, quota, request, std::move(values), file, {});
}

std::int64_t FileTable::insert(Storage &storage, const StorageQuota &quota, const RequestContext &request,
                               std::vector<ColumnValue> values, OpenedFile &source, const RowStep &check) const
{
    admitBeforeStoring(storage, quota, request, source.size, std::nullopt);
    // The source's content is read whole and stored again under the key the store returns, so the
    // copy is removed independently of its original.
    PendingFile file(storage.files(), source);
    return insertWith(storage, quota, request, std::move(values), file, check);
}

std::int64_t FileTable::insertWith(Storage &storage, const StorageQuota &quota, const RequestContext &request,
                                   std::vector<ColumnValue> values, PendingFile &file, const RowStep &check) const
{
    if (subscriberRows)
        values.insert(values.begin(), ColumnValue{"abonat_id", request.abonatId()});
    file.addColumns(values);

    auto access = storage.lock();
    Transaction transaction(access.db());
    // The caller's check runs in the same transaction as the insertion, so nothing can change
    // between its verdict and the new row.
    if (check)
        check(access.db());
    admit(access.db(), quota, request, file.size(), 0);
    const std::int64_t id = insertRow(access.db(), table, values);
    transaction.commit();
    // Kept only after the commit. If the commit threw, the file's destructor would still drop the
    // stored bytes.
    file.keep();
    return id;
}

void FileTable::update(Storage &storage, const StorageQuota &quota, const RequestContext &request, std::int64_t id,
                       std::vector<ColumnValue> values, const std::optional<UploadedFile> &upload) const
{
    // Without an upload the fisier_* columns stay as they are, and no file is written or removed.
    std::optional<PendingFile> file;
    if (upload) {
        admitBeforeStoring(storage, quota, request, static_cast<std::int64_t>(upload->bytes.size()), id);
        file.emplace(storage.files(), *upload);
        file->addColumns(values);
    }
    std::string replacedKey;
    {
        auto access = storage.lock();
        Transaction transaction(access.db());
        // Read inside the transaction so that the size credited and the key removed belong to the
        // row actually overwritten. A missing or foreign row throws before any write.
        const StoredFile replaced = find(access.db(), request, id);
        if (file)
            admit(access.db(), quota, request, file->size(), replaced.size);
        replacedKey = replaced.key;
        updateRow(access.db(), table, values, rowCondition(), rowArguments(request, id));
        transaction.commit();
    }
    if (file) {
        file->keep();
        // The old file goes only after the commit. If the update fails, the destructor removes the
        // new file and the old one stays.
        storage.files().remove(replacedKey);
    }
}

void FileTable::remove(Storage &storage, const RequestContext &request, std::int64_t id, const RowStep &check) const
{
    std::string key;
    {
        auto access = storage.lock();
        Database &db = access.db();
        Transaction transaction(db);
        // The key is read before check runs and the row is deleted. The file is removed only after
        // the commit, so a refusing check leaves the file in the store.
        key = find(db, request, id).key;
        if (check)
            check(db);
        rowStatement(db, "DELETE FROM " + std::string(table), request, id).run();
        transaction.commit();
    }
    storage.files().remove(key);
}

Reply FileTable::download(Storage &storage, const RequestContext &request, std::int64_t id,
                          const RowStep &alongside) const
{
    OpenedFile file;
    {
        auto access = storage.lock();
        // The lookup and alongside share one lock, and the file's bytes are read only after that
        // lock is released.
        file = open(access.db(), storage.files(), request, id);
        if (alongside)
            alongside(access.db());
    }
    if (!file.content)
        throw ApiError::notFound(std::string(withoutFile.empty() ? notFound : withoutFile));
    return Reply::download({file.content->readAll(), mimeTypeForFileName(file.name), file.name});
}
