#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

class Database;
class PostgresDatabase;

// The bytes of a stored file, opened while the row that names it was read: a replacement
// committed afterwards cannot take them away before they are read.
class FileContent {
public:
    virtual ~FileContent() = default;
    // Everything left to read.
    [[nodiscard]] virtual std::string readAll() = 0;
};

// The stored files of templates and personal documents. Each lives under a random key that the
// server chose (the client's file name is only a label kept in the database). A file is stored
// completely before its row is committed, and removed only after its row is gone, so a crash can
// leave at most an unreferenced file, which removeUnreferenced() clears at start.
class FileStore {
public:
    virtual ~FileStore() = default;

    // Stores the bytes and answers the new file's key.
    [[nodiscard]] virtual std::string store(std::string_view bytes) = 0;
    // Opens a stored file; nothing when it is missing. `db` is the connection, held by the caller,
    // on which the row naming the file was just read.
    [[nodiscard]] virtual std::unique_ptr<FileContent> open(Database &db, const std::string &key) const = 0;
    virtual void remove(const std::string &key) noexcept = 0;

    // Deletes every file older than `minimumAge` whose key is not in `referenced` (half-written
    // files included). The age spares a file that another process has just written and is about
    // to commit.
    virtual void removeUnreferenced(const std::set<std::string> &referenced, std::chrono::seconds minimumAge) = 0;

protected:
    [[nodiscard]] static std::string newKey();
    [[nodiscard]] static bool isValidKey(const std::string &key);
};

// The SQLite form: one file per key in a folder of the data folder, written and flushed under a
// temporary name, then renamed into place.
class FolderFileStore : public FileStore {
public:
    explicit FolderFileStore(std::filesystem::path folder);

    [[nodiscard]] std::string store(std::string_view bytes) override;
    // An open file stays readable to its end even when it is replaced or removed meanwhile.
    [[nodiscard]] std::unique_ptr<FileContent> open(Database &db, const std::string &key) const override;
    void remove(const std::string &key) noexcept override;
    void removeUnreferenced(const std::set<std::string> &referenced, std::chrono::seconds minimumAge) override;

private:
    [[nodiscard]] std::filesystem::path pathOf(const std::string &key) const;

    std::filesystem::path m_folder;
};

// The PostgreSQL form: the bytes in the database (table fisiere, bytea), where every server
// process finds them. Files are stored and removed on a connection of their own, committed on
// their own as the folder's files are; they are read on the caller's connection, inside the
// snapshot in which the row naming them was read.
class DatabaseFileStore : public FileStore {
public:
    explicit DatabaseFileStore(std::unique_ptr<PostgresDatabase> connection);
    ~DatabaseFileStore() override;

    [[nodiscard]] std::string store(std::string_view bytes) override;
    [[nodiscard]] std::unique_ptr<FileContent> open(Database &db, const std::string &key) const override;
    void remove(const std::string &key) noexcept override;
    void removeUnreferenced(const std::set<std::string> &referenced, std::chrono::seconds minimumAge) override;

private:
    std::mutex m_mutex;
    std::unique_ptr<PostgresDatabase> m_connection;
};
