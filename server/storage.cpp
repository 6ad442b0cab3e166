/*
 * Opens the data folder: creates it when absent, opens the database inside, brings its schema up
 * to date and sets up the file store under "files"; tidyUp then clears expired rows and files no
 * row names.
 */
#include "storage.h"

#include "schema.h"

#include <chrono>
#include <ctime>
#include <set>

std::filesystem::path Storage::prepareFolder(const std::filesystem::path &folder)
{
    // A folder we create is private; an existing one keeps the permissions its owner chose.
    if (std::filesystem::create_directories(folder))
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    return folder;
}

// Members initialise in declaration order, m_dataFolder first, so the database and file store are
// built inside the folder prepareFolder returned.
Storage::Storage(const std::filesystem::path &dataFolder)
    : m_dataFolder(prepareFolder(dataFolder))
    , m_db(m_dataFolder / "scrivela.db")
    , m_files(m_dataFolder / "files")
{
    // The schema is migrated in the constructor, before any caller can take the lock.
    migrateSchema(m_db);
}

void Storage::tidyUp()
{
    std::set<std::string> referenced;
    {
        auto access = lock();
        Database &db = access.db();
        const auto now = static_cast<std::int64_t>(std::time(nullptr));
        db.prepare("DELETE FROM sesiuni WHERE expira_la <= ?").bindAll(now).run();
        db.prepare("DELETE FROM coduri_resetare WHERE expira_la <= ?").bindAll(now).run();
        Statement keys = db.prepare("SELECT fisier_cheie FROM templates_global UNION SELECT fisier_cheie FROM templateuri "
                                    "WHERE fisier_cheie IS NOT NULL UNION SELECT fisier_cheie FROM documente_mele");
        while (keys.step())
            referenced.insert(keys.text(0));
    }
    // The file sweep runs after the inner block has released the lock, so requests are not held up
    // while files are removed.
    m_files.removeUnreferenced(referenced, std::chrono::minutes(10));
}
