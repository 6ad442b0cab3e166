/*
 * Keeps uploaded bytes as files named by a random key in one folder that only its owner may
 * access. store() writes a key.partial file it creates exclusively, flushes it, renames it to the
 * key and flushes the folder, so a file appears under its key only once complete. open() and
 * pathOf() accept a key only when it is 32 lowercase hex characters. removeUnreferenced() sweeps
 * old files whose names the caller does not list, leftover .partial files among them.
 */
#include "file_store.h"

#include "secrets.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace {

constexpr std::string_view partialSuffix = ".partial";

bool isValidKey(const std::string &key)
{
    // Exactly 32 characters of 0-9 and a-f, so a key read from the database holds no slash or dot
    // and names a file directly inside the folder; uppercase hex is refused.
    return key.size() == 32 && std::all_of(key.begin(), key.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

void writeFully(int fd, std::string_view bytes, const std::filesystem::path &path)
{
    while (!bytes.empty()) {
        // write may take fewer bytes than asked, so the loop drops what was written and sends the
        // rest; EINTR retries the same bytes.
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
    // Flushing the folder itself makes the rename durable; if it cannot be opened the flush is
    // skipped without error.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

FileStore::FileStore(std::filesystem::path folder) : m_folder(std::move(folder))
{
    std::filesystem::create_directories(m_folder);
    // replace leaves exactly rwx for the owner, dropping group and other rights even on a folder
    // that already existed.
    std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
}

std::filesystem::path FileStore::pathOf(const std::string &key) const
{
    if (!isValidKey(key))
        throw std::runtime_error("cheie de fișier invalidă în baza de date");
    return m_folder / key;
}

std::string FileStore::store(std::string_view bytes)
{
    const std::string key = randomHex(16);
    const std::filesystem::path target = pathOf(key);
    std::filesystem::path partial = target;
    partial += partialSuffix;
    // O_EXCL fails rather than reuse a file that already has this name.
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("nu pot crea " + partial.string() + ": " + std::strerror(errno));
    try {
        writeFully(fd, bytes, partial);
        if (::fsync(fd) != 0)
            throw std::runtime_error("fsync eșuat pentru " + partial.string());
    } catch (...) {
        ::close(fd);
        ::unlink(partial.c_str());
        // The partial file is unlinked before the error passes on, so no half-written file is kept
        // under its name.
        throw;
    }
    ::close(fd);
    std::filesystem::rename(partial, target);
    syncFolder(m_folder);
    return key;
}

std::optional<std::ifstream> FileStore::open(const std::string &key) const
{
    // An invalid key throws from pathOf instead of answering nullopt.
    std::ifstream in(pathOf(key), std::ios::binary);
    if (!in)
        return std::nullopt;
    return in;
}

std::string FileStore::readAll(std::ifstream &file)
{
    std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad())
        throw std::runtime_error("citirea unui fișier stocat a eșuat");
    return bytes;
}

void FileStore::remove(const std::string &key) noexcept
{
    // Unlike pathOf, an invalid key returns quietly, and the error_code swallows a missing file,
    // so nothing escapes noexcept.
    if (!isValidKey(key))
        return;
    std::error_code ignored;
    std::filesystem::remove(m_folder / key, ignored);
}

void FileStore::removeUnreferenced(const std::set<std::string> &referenced, std::chrono::seconds minimumAge)
{
    const auto cutoff = std::filesystem::file_time_type::clock::now() - minimumAge;
    for (const auto &entry : std::filesystem::directory_iterator(m_folder)) {
        const std::string name = entry.path().filename().string();
        std::error_code error;
        const auto modified = entry.last_write_time(error);
        // A file whose time cannot be read is kept. Names are compared whole, so k.partial never
        // matches key k and goes once old enough; with minimumAge 3600 s, an unreferenced file
        // written ten minutes ago stays.
        if (!error && modified < cutoff && !referenced.contains(name)) {
            std::error_code ignored;
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}
