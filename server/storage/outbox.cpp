/*
 * Keeps outgoing mail in one of two places: FolderOutbox writes each message as a text file named
 * by its send time and a tag, and DatabaseOutbox inserts it as a row of mesaje_iesire.
 * moveToFolder joins the two, draining the table's rows oldest first into a folder through
 * FolderOutbox::write.
 */
#include "storage/outbox.h"

#include "common/secrets.h"
#include "storage/storage.h"

#include <fstream>
#include <stdexcept>

FolderOutbox::FolderOutbox(std::filesystem::path folder) : m_folder(std::move(folder))
{
    std::filesystem::create_directories(m_folder);
    // Replacing the folder's mode with owner_all leaves read, write and search to the owner alone,
    // whatever mode create_directories gave it or it already had.
    std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
}

void FolderOutbox::send(const std::string &to, const std::string &subject, const std::string &body)
{
    write(to, subject, body, std::time(nullptr), randomHex(4));
}

void FolderOutbox::write(const std::string &to, const std::string &subject, const std::string &body, std::time_t sentAt,
                         const std::string &tag)
{
    std::tm utc{};
    gmtime_r(&sentAt, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    // The stamp is UTC with fixed-width fields in year, month, day, T, hour, minute, second, Z
    // order, so names sort by time; the tag separates and orders messages of the same second.
    const std::string name = std::string(stamp) + "-" + tag + ".txt";

    // Written under a hidden name and renamed, so that a reader never sees half a message.
    const std::filesystem::path partial = m_folder / ("." + name);
    {
        std::ofstream out(partial, std::ios::binary);
        out << "Către: " << to << "\nSubiect: " << subject << "\n\n" << body;
        if (!out.flush())
            throw std::runtime_error("mesajul nu a putut fi scris în " + partial.string());
    }
    // The mode is narrowed before the rename, so the file never appears under its visible name
    // with wider permissions.
    std::filesystem::permissions(partial, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
    std::filesystem::rename(partial, m_folder / name);
}

void DatabaseOutbox::send(const std::string &to, const std::string &subject, const std::string &body)
{
    auto access = m_storage.lock();
    sendWithin(access.db(), to, subject, body);
}

void DatabaseOutbox::sendWithin(Database &db, const std::string &to, const std::string &subject,
                                const std::string &body)
{
    db.prepare("INSERT INTO mesaje_iesire (catre, subiect, corp, creat_la) VALUES (?, ?, ?, ?)")
        .bindAll(to, subject, body, static_cast<std::int64_t>(std::time(nullptr)))
        .run();
}

int DatabaseOutbox::moveToFolder(Storage &storage, FolderOutbox &folder)
{
    int moved = 0;
    auto access = storage.lock();
    Database &db = access.db();
    Transaction transaction(db);
    Statement waiting = db.prepare("SELECT id, catre, subiect, corp, creat_la FROM mesaje_iesire ORDER BY id");
    while (waiting.step()) {
        // The id, zero-padded, keeps the files in the order the messages were sent.
        std::string tag = std::to_string(waiting.integer(0));
        // Pads to twelve digits: id 42 becomes 000000000042 and sorts after 000000000009, as 42
        // follows 9; ids of twelve or more digits stay as they are.
        tag.insert(0, tag.size() < 12 ? 12 - tag.size() : 0, '0');
        folder.write(waiting.text(1), waiting.text(2), waiting.text(3), static_cast<std::time_t>(waiting.integer(4)),
                     tag);
        db.prepare("DELETE FROM mesaje_iesire WHERE id = ?").bindAll(waiting.integer(0)).run();
        ++moved;
    }
    // Committed only after the loop, so the deletes of this run take effect together, once every
    // file of the run is written.
    transaction.commit();
    return moved;
}
