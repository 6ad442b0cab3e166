/*
 * Backs a data folder up into a zip archive and restores one into an empty folder. A backup stages
 * copies in a hidden folder beside the archive: the stored files, then a database snapshot through
 * SQLite's online backup, then files stored since; only files the snapshot references are kept,
 * plus secret.key when present. The staging folder is zipped into a ".partial" file that is
 * renamed into place. A restore checks every entry name, extracts all entries, runs SQLite's
 * integrity check, and empties the folder again on any failure.
 */
#include "storage/backup.h"

#include "storage/sqlite.h"
#include "storage/storage.h"

#include <sqlite3.h>
#include <zip.h>

#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

const fs::path databaseName = "scrivela.db";
const fs::path secretName = "secret.key";
const fs::path filesName = "files";

// A folder beside the archive for the copies it is made of, removed with everything in it.
class StagingFolder {
public:
    // Example: for archive "/b/x.zip", mkdtemp turns "/b/.x.zip-XXXXXX" into a new folder; a bare
    // "x.zip" uses "." as the parent.
    explicit StagingFolder(const fs::path &beside)
    {
        std::string pattern = (beside.parent_path().empty() ? fs::path(".") : beside.parent_path()).string() + "/." +
                              beside.filename().string() + "-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("Nu pot crea un dosar de lucru lângă " + beside.string() + ".");
        m_path = pattern;
    }
    ~StagingFolder()
    {
        // The error_code form keeps the destructor from throwing.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    StagingFolder(const StagingFolder &) = delete;
    StagingFolder &operator=(const StagingFolder &) = delete;

    [[nodiscard]] const fs::path &path() const { return m_path; }

private:
    fs::path m_path;
};

struct SqliteCloser {
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;

SqliteHandle openSqlite(const fs::path &file, int flags)
{
    sqlite3 *db = nullptr;
    // The handle is wrapped before the result is checked, so a handle allocated by a failed open
    // is still closed.
    const int opened = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    SqliteHandle handle(db);
    if (opened != SQLITE_OK)
        throw std::runtime_error("Baza de date " + file.string() + " nu poate fi deschisă.");
    sqlite3_busy_timeout(db, 10000);
    return handle;
}

// One consistent state of the live database, through SQLite's online backup in a single step (a
// single read transaction, however much the server writes meanwhile).
void copyDatabase(const fs::path &from, const fs::path &to)
{
    const SqliteHandle source = openSqlite(from, SQLITE_OPEN_READWRITE);
    const SqliteHandle target = openSqlite(to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_backup *backup = sqlite3_backup_init(target.get(), "main", source.get(), "main");
    if (!backup)
        throw std::runtime_error("Copia bazei de date nu poate începe: " + std::string(sqlite3_errmsg(target.get())));
    // -1 copies every page in one step, so the whole copy comes from a single read of the source.
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK)
        throw std::runtime_error("Copia bazei de date a eșuat: " + std::string(sqlite3_errmsg(target.get())));
}

// Stored files are written whole under a new key and never changed, so a copy of one is the file.
// Answers the keys copied; a file removed meanwhile is simply not among them.
std::set<std::string> copyFiles(const fs::path &from, const fs::path &to, const std::set<std::string> &skip = {})
{
    std::set<std::string> copied;
    fs::create_directories(to);
    // A missing folder or a file that cannot be copied only leaves keys out of the answer; the
    // error_code calls do not throw.
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(from, error)) {
        const std::string key = entry.path().filename().string();
        if (!entry.is_regular_file() || skip.contains(key))
            continue;
        if (fs::copy_file(entry.path(), to / key, error))
            copied.insert(key);
    }
    return copied;
}

bool isArchiveEntry(const std::string &name)
{
    // Three shapes of name match: the database, the secret, or a key directly under files/ of 1 to
    // 128 letters, digits, '_' or '-'; "files/../x" and "files/a/b" are rejected.
    static const std::regex entry(R"((scrivela\.db|secret\.key|files/[A-Za-z0-9_-]{1,128}))");
    return std::regex_match(name, entry);
}

struct ZipCloser {
    // Discarding drops all pending changes, so an archive abandoned by an exception writes
    // nothing.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

void addToArchive(zip_t *archive, const fs::path &file, const std::string &name)
{
    zip_source_t *source = zip_source_file(archive, file.c_str(), 0, -1);
    if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
        // zip_file_add takes ownership of the source only on success, so it is freed here on
        // failure.
        zip_source_free(source);
        throw std::runtime_error("Arhiva nu poate fi scrisă: " + std::string(zip_strerror(archive)));
    }
}

void writeArchive(const fs::path &staging, const fs::path &archive)
{
    // The archive is built under ".partial" and renamed only once complete, so the archive's own
    // name never shows a half-written file.
    const fs::path partial = archive.string() + ".partial";
    int error = 0;
    ZipHandle zip(zip_open(partial.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!zip)
        throw std::runtime_error("Arhiva " + archive.string() + " nu poate fi creată.");
    for (const auto &entry : fs::recursive_directory_iterator(staging)) {
        if (entry.is_regular_file())
            addToArchive(zip.get(), entry.path(), fs::relative(entry.path(), staging).generic_string());
    }
    // A successful zip_close frees the handle, so it is released from ZipCloser; on failure it
    // stays owned and is discarded.
    if (zip_close(zip.get()) != 0)
        throw std::runtime_error("Arhiva nu poate fi scrisă: " + std::string(zip_strerror(zip.get())));
    (void)zip.release();
    fs::rename(partial, archive);
}

void checkIntegrity(const fs::path &database)
{
    const SqliteHandle db = openSqlite(database, SQLITE_OPEN_READONLY);
    sqlite3_stmt *statement = nullptr;
    std::string answer;
    if (sqlite3_prepare_v2(db.get(), "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        answer = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    // The first row reads "ok" only when the check finds nothing wrong; any other row or a failed
    // prepare rejects the copy.
    if (answer != "ok")
        throw std::runtime_error("Baza de date din copie nu trece verificarea de integritate.");
}

void extract(zip_t *archive, zip_int64_t index, const fs::path &to)
{
    zip_file_t *file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        throw std::runtime_error("Copia nu poate fi citită: " + std::string(zip_strerror(archive)));
    std::ofstream out(to, std::ios::binary);
    char buffer[64 * 1024];
    zip_int64_t read = 0;
    while ((read = zip_fread(file, buffer, sizeof buffer)) > 0)
        out.write(buffer, static_cast<std::streamsize>(read));
    zip_fclose(file);
    out.flush();
    // A negative read is a read or decompression error from the archive; !out is a failed write.
    if (read < 0 || !out)
        throw std::runtime_error("Fișierul " + to.string() + " nu poate fi scris din copie.");
}

} // namespace

void backupDataFolder(const fs::path &dataFolder, const fs::path &archive)
{
    if (!fs::exists(dataFolder / databaseName))
        throw std::runtime_error("Dosarul " + dataFolder.string() + " nu conține o bază de date Scrivela.");
    // The staging folder and all its copies go when this function ends, by return or by exception.
    const StagingFolder staging(archive);
    // Files first, the database's state next, then the files stored since: every file that state
    // names was either there before it (and copied) or written before its row was committed.
    const std::set<std::string> before = copyFiles(dataFolder / filesName, staging.path() / filesName);
    copyDatabase(dataFolder / databaseName, staging.path() / databaseName);
    std::set<std::string> referenced;
    {
        SqliteDatabase copy(staging.path() / databaseName);
        referenced = Storage::referencedFileKeys(copy);
    }
    // A second pass picks up files stored after the first, skipping the keys already copied.
    std::set<std::string> copied = copyFiles(dataFolder / filesName, staging.path() / filesName, before);
    copied.insert(before.begin(), before.end());
    // Files the snapshot does not name are dropped, so the archive holds only files its database
    // refers to.
    for (const std::string &key : copied) {
        if (!referenced.contains(key))
            fs::remove(staging.path() / filesName / key);
    }
    // A referenced key missing from both passes means the file was deleted during the copy; the
    // backup stops rather than archive a database naming an absent file.
    for (const std::string &key : referenced) {
        if (!copied.contains(key))
            throw std::runtime_error("Un fișier stocat a fost șters în timpul copiei; reluați copia.");
    }
    if (fs::exists(dataFolder / secretName))
        fs::copy_file(dataFolder / secretName, staging.path() / secretName);
    writeArchive(staging.path(), archive);
}

void restoreDataFolder(const fs::path &archive, const fs::path &dataFolder)
{
    // A folder that does not exist yet is accepted and created below.
    if (fs::exists(dataFolder) && !fs::is_empty(dataFolder))
        throw std::runtime_error("Dosarul " + dataFolder.string() +
                                 " nu este gol; restaurarea se face doar într-un dosar nou sau gol.");
    int error = 0;
    ZipHandle zip(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!zip)
        throw std::runtime_error("Fișierul " + archive.string() + " nu este o copie de siguranță Scrivela.");
    const zip_int64_t entries = zip_get_num_entries(zip.get(), 0);
    // Every name is checked before anything is written, so one unexpected entry stops the restore
    // with the folder untouched.
    for (zip_int64_t index = 0; index < entries; ++index) {
        const char *name = zip_get_name(zip.get(), static_cast<zip_uint64_t>(index), 0);
        if (!name || !isArchiveEntry(name))
            throw std::runtime_error("Copia conține o intrare neașteptată; nu o restaurez.");
    }
    if (zip_name_locate(zip.get(), databaseName.c_str(), 0) < 0)
        throw std::runtime_error("Copia nu conține baza de date.");
    fs::create_directories(dataFolder / filesName);
    // Replaces the folder's permissions with owner-only access, even when the folder already
    // existed.
    fs::permissions(dataFolder, fs::perms::owner_all, fs::perm_options::replace);
    try {
        for (zip_int64_t index = 0; index < entries; ++index)
            extract(zip.get(), index, dataFolder / zip_get_name(zip.get(), static_cast<zip_uint64_t>(index), 0));
        checkIntegrity(dataFolder / databaseName);
    } catch (...) {
        // The folder was empty: a failed restore leaves it so, not holding half a backup.
        std::error_code ignored;
        // Only the folder's contents are removed; the folder itself stays, empty as it was before.
        for (const auto &entry : fs::directory_iterator(dataFolder, ignored))
            fs::remove_all(entry.path(), ignored);
        throw;
    }
}
