#pragma once

#include "file_store.h"
#include "sqlite.h"

#include <filesystem>
#include <mutex>

// The data folder: the SQLite database (WAL), the stored files and the outbox of messages.
// One connection serves the whole process; callers take it through lock(), which serialises
// its use between the server's worker threads.
class Storage {
public:
    explicit Storage(const std::filesystem::path &dataFolder);

    class Access {
    public:
        Access(std::mutex &mutex, Database &db) : m_lock(mutex), m_db(db) {}
        Database &db() { return m_db; }

    private:
        std::unique_lock<std::mutex> m_lock;
        Database &m_db;
    };

    [[nodiscard]] Access lock() { return Access(m_mutex, m_db); }
    [[nodiscard]] FileStore &files() { return m_files; }
    [[nodiscard]] std::filesystem::path outboxFolder() const { return m_dataFolder / "outbox"; }

    // Start-up housekeeping of a serving process: drops expired sessions and reset codes, and
    // stored files that no row references (left behind by a crash).
    void tidyUp();

private:
    static std::filesystem::path prepareFolder(const std::filesystem::path &folder);

    std::filesystem::path m_dataFolder;
    std::mutex m_mutex;
    Database m_db;
    FileStore m_files;
};
