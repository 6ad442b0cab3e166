/*
 * Loads the server's HMAC-SHA-256 key from a file of hexadecimal text, and creates that file with
 * a new random key when it is absent. loadOrCreate first calls createIfMissing, then opens the
 * file and refuses it unless only its owner has any permission. It then requires the content to
 * decode to exactly keyBytes bytes. The raw key is kept only inside a ServerSecret, which cannot
 * be copied, is wiped when destroyed, and leaves the object it was moved from empty. fileFor
 * chooses which file loadOrCreate is given.
 */
#include "accounts/server_secret.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace {

constexpr std::size_t keyBytes = crypto_auth_hmacsha256_KEYBYTES;

std::runtime_error unreadable(const std::filesystem::path &file, const std::string &why)
{
    return std::runtime_error("Cheia serverului din " + file.string() + " nu poate fi folosită: " + why);
}

// The key as stored: hexadecimal text on one line.
std::string encoded(const std::string &key)
{
    // Two hex digits per byte, plus one byte for the terminator that sodium_bin2hex writes. That
    // last byte is then overwritten with the newline, so a 32-byte key is stored as 64 digits
    // followed by "\n".
    std::string hex(key.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char *>(key.data()), key.size());
    hex.back() = '\n';
    return hex;
}

// Writes a new key next to `file` and links it into place; link() never replaces a file, so when
// another process got there first its key stays and is the one read.
void createIfMissing(const std::filesystem::path &file)
{
    // This check is only a shortcut. When several processes start together, the link below settles
    // which key is kept.
    if (std::filesystem::exists(file))
        return;
    std::string key(keyBytes, '\0');
    randombytes_buf(key.data(), key.size());
    const std::string text = encoded(key);
    sodium_memzero(key.data(), key.size());
    // The process id in the temporary name stops processes that create the key at the same moment
    // from writing into each other's partial file.
    const std::filesystem::path partial = file.string() + ".new-" + std::to_string(::getpid());
    // Mode 0600 is set at creation, so the file never exists with group or other permissions,
    // which loadOrCreate would refuse.
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw unreadable(file, "nu poate fi creată.");
    // The text must be written in full and flushed before it is linked, so the final name never
    // points at a partial key.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // EEXIST means another process linked its key first. That counts as success, and its key is
    // the one read next. The partial file is unlinked in every case, so only the final name
    // remains.
    const bool linked = written && (::link(partial.c_str(), file.c_str()) == 0 || errno == EEXIST);
    ::unlink(partial.c_str());
    if (!linked)
        throw unreadable(file, "nu poate fi creată.");
}

} // namespace

ServerSecret ServerSecret::loadOrCreate(const std::filesystem::path &file)
{
    createIfMissing(file);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw unreadable(file, "nu poate fi citită.");
    struct stat status {};
    // Room for 64 digits, the newline and one spare byte.
    std::array<char, keyBytes * 2 + 2> text{};
    const bool statted = ::fstat(fd, &status) == 0;
    const ssize_t length = ::read(fd, text.data(), text.size());
    ::close(fd);
    // A key others can read is no longer a secret of this server.
    if (!statted || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw unreadable(file, "fișierul trebuie să poată fi citit doar de proprietarul lui (chmod 600).");
    // A key is accepted only if at least 64 characters were read, they decode as hex with newlines
    // skipped, and exactly keyBytes bytes come out. Any other content gets the same refusal.
    std::string key(keyBytes, '\0');
    std::size_t decoded = 0;
    const char *end = nullptr;
    if (length < static_cast<ssize_t>(keyBytes * 2) ||
        sodium_hex2bin(reinterpret_cast<unsigned char *>(key.data()), key.size(), text.data(),
                       static_cast<std::size_t>(length), "\n", &decoded, &end) != 0 ||
        decoded != keyBytes)
        throw unreadable(file, "conținutul nu este o cheie (64 de cifre hexazecimale).");
    // Wipes the hex copy on the stack. The key bytes themselves move into the returned object.
    sodium_memzero(text.data(), text.size());
    return ServerSecret(std::move(key));
}

std::filesystem::path ServerSecret::fileFor(const StorageLocation &location)
{
    // A data folder keeps its key beside its data. A shared database has no folder, so every
    // process must be pointed at the same file through the environment, and startup stops when the
    // variable is unset or empty.
    if (const auto *folder = std::get_if<DataFolder>(&location))
        return folder->path / "secret.key";
    const char *file = std::getenv("SCRIVELA_SECRET_FILE");
    if (!file || *file == '\0')
        throw std::runtime_error("Cu --database, serverul are nevoie de o cheie proprie, aceeași pentru toate "
                                 "procesele: dați în SCRIVELA_SECRET_FILE calea unui fișier (creat la prima pornire "
                                 "dacă lipsește, cu drepturi 600).");
    return file;
}

std::string ServerSecret::keyedHash(std::string_view text) const
{
    // The 32-byte MAC is returned as 64 lowercase hex digits. The hex array has one more byte for
    // the terminator, and the returned string runs up to that terminator.
    std::array<unsigned char, crypto_auth_hmacsha256_BYTES> mac{};
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char *>(m_key.data()), m_key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char *>(text.data()), text.size());
    crypto_auth_hmacsha256_final(&state, mac.data());
    std::array<char, crypto_auth_hmacsha256_BYTES * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), mac.data(), mac.size());
    return hex.data();
}

ServerSecret::ServerSecret(ServerSecret &&other) noexcept : m_key(std::move(other.m_key))
{
    // Clearing the source leaves it empty, so its destructor has nothing left to wipe.
    other.m_key.clear();
}

ServerSecret::~ServerSecret()
{
    // Overwrites the key bytes before the string's memory is released.
    sodium_memzero(m_key.data(), m_key.size());
}
