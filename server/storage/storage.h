#pragma once

#include "storage/database.h"
#include "storage/file_store.h"
#include "storage/login_throttle.h"
#include "storage/outbox.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <variant>

// Where a server keeps its data: a data folder (SQLite, the default) or a PostgreSQL database
// named by its postgresql:// address.
struct DataFolder {
    std::filesystem::path path;
};
struct SharedDatabase {
    std::string url;
};
using StorageLocation = std::variant<DataFolder, SharedDatabase>;

// The database, the stored files, the outbox of messages and the login-failure counters, in the
// form the location calls for. With a data folder, everything lives in it: the SQLite database
// (WAL), the files, the outbox folder, and the counters in this process's memory. With
// PostgreSQL, everything a second server process must see lives in the database. One connection
// serves the whole process; callers take it through lock(), which serialises its use between the
// server's worker threads. The lock is not re-entrant, and with PostgreSQL the outbox and the
// login counters take it themselves: they are called with it released.
class Storage {
public:
    explicit Storage(const StorageLocation &location);
    explicit Storage(const std::filesystem::path &dataFolder) : Storage(DataFolder{dataFolder}) {}
    ~Storage();
    Storage(const Storage &) = delete;
    Storage &operator=(const Storage &) = delete;

    // The connection, held until the object goes away. A write committed meanwhile is on disk
    // by then: the lock is let go first, so that other callers' commits share the flush.
    class Access {
    public:
        Access(std::mutex &mutex, Database &db) : m_lock(mutex), m_db(db), m_commitsBefore(db.commitsWritten()) {}
        ~Access()
        {
            const std::uint64_t commits = m_db.commitsWritten();
            m_lock.unlock();
            if (commits != m_commitsBefore)
                m_db.awaitDurable(commits);
        }
        Access(const Access &) = delete;
        Access &operator=(const Access &) = delete;
        Access(Access &&) = delete;
        Access &operator=(Access &&) = delete;
        Database &db() { return m_db; }

    private:
        std::unique_lock<std::mutex> m_lock;
        Database &m_db;
        std::uint64_t m_commitsBefore;
    };

    [[nodiscard]] Access lock() { return Access(m_mutex, *m_db); }
    [[nodiscard]] FileStore &files() { return *m_files; }
    [[nodiscard]] Outbox &outbox() { return *m_outbox; }
    // The counters a LoginThrottle of this storage keeps its failures in.
    [[nodiscard]] std::unique_ptr<LoginThrottle::Counters> throttleCounters();

    // Start-up housekeeping of a serving process: drops expired sessions and reset codes, and
    // stored files that no row references (left behind by a crash).
    void tidyUp();

    // The keys of every stored file that a row of `db` names.
    [[nodiscard]] static std::set<std::string> referencedFileKeys(Database &db);

private:
    std::mutex m_mutex;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<FileStore> m_files;
    std::unique_ptr<Outbox> m_outbox;
    bool m_shared = false;
};
