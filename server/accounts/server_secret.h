#pragma once

#include "storage/storage.h"

#include <filesystem>
#include <string>
#include <string_view>

// A key that only the serving processes know. What the database keeps of short secrets sent to
// users (reset codes of eight digits) is keyed with it, so that a copy of the database alone does
// not give them back: an unkeyed hash of eight digits is reversed by trying them all.
class ServerSecret {
public:
    // Reads the key from `file`, first creating it with a new random key, readable by its owner
    // only, when there is none. Several processes starting together end up with the same key.
    static ServerSecret loadOrCreate(const std::filesystem::path &file);

    // Where a server on `location` keeps its key: `secret.key` in the data folder, or for a shared
    // database the file named by SCRIVELA_SECRET_FILE, which every process of it must share.
    // Throws std::runtime_error, with the setting to make, when a shared database has none.
    static std::filesystem::path fileFor(const StorageLocation &location);

    // HMAC-SHA-256 of `text` under the key, in hexadecimal.
    [[nodiscard]] std::string keyedHash(std::string_view text) const;

    ServerSecret(const ServerSecret &) = delete;
    ServerSecret &operator=(const ServerSecret &) = delete;
    ServerSecret(ServerSecret &&other) noexcept;
    ServerSecret &operator=(ServerSecret &&) = delete;
    ~ServerSecret();

private:
    explicit ServerSecret(std::string key) : m_key(std::move(key)) {}

    std::string m_key; // the raw bytes
};
