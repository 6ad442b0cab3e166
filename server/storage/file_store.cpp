/*
 * Stores uploaded bytes under random keys in one of two places: a folder on disk or the fisiere
 * table reached through a PostgreSQL connection. Both check every key as 32 lowercase hex
 * characters, and both answer reads through a FileContent. The folder form writes to a ".partial"
 * name, syncs the file, renames it into place and syncs the folder; reads wrap an open ifstream.
 * The database form inserts and deletes on its own connection, guarded by m_mutex, but reads on
 * the caller's connection and copies the bytes into memory.
 */
#include "storage/file_store.h"

#include "common/secrets.h"
#include "storage/postgres.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace {

constexpr std::string_view partialSuffix = ".partial";

// Loops because write may accept fewer bytes than asked; on EINTR it retries, and on any other
// error it throws with the path.
void writeFully(int fd, std::string_view bytes, const std::filesystem::path &path)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("scriere eșuată în " + path.string() + ": " + std::strerror(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void syncFolder(const std::filesystem::path &folder)
{
    // Syncing the folder makes the rename itself durable; when the folder cannot be opened, this
    // step is passed over without an error.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

class OpenFile : public FileContent {
public:
    explicit OpenFile(std::ifstream file) : m_file(std::move(file)) {}

    std::string readAll() override
    {
        std::string bytes{std::istreambuf_iterator<char>(m_file), std::istreambuf_iterator<char>()};
        // Only a read error (badbit) throws; reaching the end of the file is the normal finish.
        if (m_file.bad())
            throw std::runtime_error("citirea unui fișier stocat a eșuat");
        return bytes;
    }

private:
    std::ifstream m_file;
};

class ReadBytes : public FileContent {
public:
    explicit ReadBytes(std::string bytes) : m_bytes(std::move(bytes)) {}

    // The bytes are moved out, not copied; a later call gets the moved-from string.
    std::string readAll() override { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

} // namespace

std::string FileStore::newKey()
{
    return randomHex(16);
}

bool FileStore::isValidKey(const std::string &key)
{
    // Only exactly 32 lowercase hex characters pass, so a key can hold no '/', '.' or ".partial"
    // suffix, and pathOf cannot leave m_folder.
    return key.size() == 32 &&
           std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

FolderFileStore::FolderFileStore(std::filesystem::path folder) : m_folder(std::move(folder))
{
    std::filesystem::create_directories(m_folder);
    // replace sets the folder to owner-only rwx and clears group and other bits, even when the
    // folder already existed.
    std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
}

std::filesystem::path FolderFileStore::pathOf(const std::string &key) const
{
    // Keys come from database rows, so a malformed one is refused before it becomes a path.
    if (!isValidKey(key))
        throw std::runtime_error("cheie de fișier invalidă în baza de date");
    return m_folder / key;
}

std::string FolderFileStore::store(std::string_view bytes)
{
    std::string key = newKey();
    const std::filesystem::path target = pathOf(key);
    std::filesystem::path partial = target;
    partial += partialSuffix;
    // O_EXCL makes the call fail rather than overwrite when a partial file with this key already
    // exists; mode 0600 keeps the file owner-only.
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("nu pot crea " + partial.string() + ": " + std::strerror(errno));
    try {
        writeFully(fd, bytes, partial);
        // The sync comes before the rename, so the final name never points at bytes that are not
        // yet on disk.
        if (::fsync(fd) != 0)
            throw std::runtime_error("fsync eșuat pentru " + partial.string());
    } catch (...) {
        ::close(fd);
        ::unlink(partial.c_str());
        // The partial file is unlinked before rethrowing; any that remain are not valid keys, so
        // removeUnreferenced deletes them once they are old enough.
        throw;
    }
    ::close(fd);
    // The rename happens within one folder, so a reader finds either no file under the key or the
    // whole file.
    std::filesystem::rename(partial, target);
    syncFolder(m_folder);
    return key;
}

std::unique_ptr<FileContent> FolderFileStore::open(Database &, const std::string &key) const
{
    std::ifstream in(pathOf(key), std::ios::binary);
    // A file that is missing or cannot be opened gives nullptr, which callers read as "missing".
    if (!in)
        return nullptr;
    return std::make_unique<OpenFile>(std::move(in));
}

void FolderFileStore::remove(const std::string &key) noexcept
{
    if (!isValidKey(key))
        return;
    std::error_code ignored;
    std::filesystem::remove(m_folder / key, ignored);
}

void FolderFileStore::removeUnreferenced(const std::set<std::string> &referenced, std::chrono::seconds minimumAge)
{
    const auto cutoff = std::filesystem::file_time_type::clock::now() - minimumAge;
    for (const auto &entry : std::filesystem::directory_iterator(m_folder)) {
        const std::string name = entry.path().filename().string();
        std::error_code error;
        // A file whose modification time cannot be read is kept.
        const auto modified = entry.last_write_time(error);
        // Example: with minimumAge 3600 s, only files last written more than an hour ago and not
        // named in referenced are removed.
        if (!error && modified < cutoff && !referenced.contains(name)) {
            std::error_code ignored;
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

DatabaseFileStore::DatabaseFileStore(std::unique_ptr<PostgresDatabase> connection) : m_connection(std::move(connection))
{}

DatabaseFileStore::~DatabaseFileStore() = default;

std::string DatabaseFileStore::store(std::string_view bytes)
{
    std::string key = newKey();
    // The key is made before the lock is taken; the mutex serialises the one connection that
    // store, remove and removeUnreferenced share.
    std::lock_guard lock(m_mutex);
    m_connection->prepare("INSERT INTO fisiere (cheie, continut, creat_la) VALUES (?, ?, ?)")
        .bindAll(key, Blob{std::string(bytes)}, static_cast<std::int64_t>(std::time(nullptr)))
        .run();
    return key;
}

std::unique_ptr<FileContent> DatabaseFileStore::open(Database &db, const std::string &key) const
{
    // Runs on the caller's connection, so it sees the snapshot in which the naming row was read.
    Statement statement = db.prepare("SELECT continut FROM fisiere WHERE cheie = ?");
    statement.bindAll(key);
    if (!statement.step())
        return nullptr;
    return std::make_unique<ReadBytes>(statement.blob(0));
}

void DatabaseFileStore::remove(const std::string &key) noexcept
{
    if (!isValidKey(key))
        return;
    // Failures are logged, not thrown, because remove is noexcept.
    try {
        std::lock_guard lock(m_mutex);
        m_connection->prepare("DELETE FROM fisiere WHERE cheie = ?").bindAll(key).run();
    } catch (const std::exception &error) {
        // Left for the next start's removeUnreferenced().
        std::clog << "fișierul stocat nu a putut fi șters: " << error.what() << std::endl;
    }
}

void DatabaseFileStore::removeUnreferenced(const std::set<std::string> &referenced, std::chrono::seconds minimumAge)
{
    std::lock_guard lock(m_mutex);
    // Keys are collected first and deleted afterwards, so no DELETE runs while the SELECT is still
    // stepping on the same connection.
    std::set<std::string> old;
    Statement keys = m_connection->prepare("SELECT cheie FROM fisiere WHERE creat_la < ?");
    // The cutoff is in seconds: with now 1000000 and minimumAge 3600, keys created before 996400
    // are candidates.
    keys.bindAll(static_cast<std::int64_t>(std::time(nullptr)) - static_cast<std::int64_t>(minimumAge.count()));
    while (keys.step())
        old.insert(keys.text(0));
    for (const std::string &key : old)
        if (!referenced.contains(key))
            m_connection->prepare("DELETE FROM fisiere WHERE cheie = ?").bindAll(key).run();
}
