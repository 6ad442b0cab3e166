/*
 * Builds the storage backend from a StorageLocation. A data folder gets a SQLite file plus
 * folder-based file and outbox stores. A PostgreSQL address gets one connection behind lock(), a
 * second connection for stored files, and an outbox kept in the database. The schema is migrated
 * before the constructor returns, so no caller ever sees an old schema. tidyUp deletes expired
 * rows under the lock, releases the lock, and then removes stored files no row names.
 */
#include "storage/storage.h"

#include "storage/postgres.h"
#include "storage/schema.h"
#include "storage/sqlite.h"

#include <chrono>
#include <ctime>
#include <set>

namespace {

std::filesystem::path prepareFolder(const std::filesystem::path &folder)
{
    // A folder we create is private; an existing one keeps the permissions its owner chose.
    if (std::filesystem::create_directories(folder))
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    return folder;
}

} // namespace

Storage::Storage(const StorageLocation &location)
{
    if (const auto *folder = std::get_if<DataFolder>(&location)) {
        const std::filesystem::path data = prepareFolder(folder->path);
        m_db = std::make_unique<SqliteDatabase>(data / "scrivela.db");
        m_files = std::make_unique<FolderFileStore>(data / "files");
        m_outbox = std::make_unique<FolderOutbox>(data / "outbox");
    } else {
        const std::string &url = std::get<SharedDatabase>(location).url;
        m_db = std::make_unique<PostgresDatabase>(url);
        // The file store gets its own connection to the same address, separate from the one
        // serialised by lock().
        m_files = std::make_unique<DatabaseFileStore>(std::make_unique<PostgresDatabase>(url));
        m_outbox = std::make_unique<DatabaseOutbox>(*this);
        m_shared = true;
    }
    // This runs after all three parts exist and before any caller can take lock().
    migrateSchema(*m_db);
}

Storage::~Storage() = default;

std::unique_ptr<LoginThrottle::Counters> Storage::throttleCounters()
{
    if (m_shared)
        return std::make_unique<DatabaseThrottleCounters>(*this);
    // These counters live only in this process and are lost on restart.
    return LoginThrottle::inMemory();
}

void Storage::tidyUp()
{
    std::set<std::string> referenced;
    {
        auto access = lock();
        Database &db = access.db();
        // expira_la is compared as Unix seconds.
        const auto now = static_cast<std::int64_t>(std::time(nullptr));
        db.prepare("DELETE FROM sesiuni WHERE expira_la <= ?").bindAll(now).run();
        db.prepare("DELETE FROM coduri_resetare WHERE expira_la <= ?").bindAll(now).run();
        referenced = referencedFileKeys(db);
    }
    m_files->removeUnreferenced(referenced, std::chrono::minutes(10));
}

std::set<std::string> Storage::referencedFileKeys(Database &db)
{
    std::set<std::string> referenced;
    // UNION already drops keys repeated across the three tables; the std::set would drop them
    // anyway.
    Statement keys = db.prepare("SELECT fisier_cheie FROM templates_global UNION SELECT fisier_cheie FROM templateuri "
                                "WHERE fisier_cheie IS NOT NULL UNION SELECT fisier_cheie FROM documente_mele");
    while (keys.step())
        referenced.insert(keys.text(0));
    return referenced;
}
