#pragma once

#include <ctime>
#include <filesystem>
#include <string>

class Database;
class Storage;

// Outgoing e-mail. No mail server runs beside us, so messages wait where an operator or a mail
// relay can pick them up.
class Outbox {
public:
    virtual ~Outbox() = default;
    virtual void send(const std::string &to, const std::string &subject, const std::string &body) = 0;
    // Sends as part of the caller's open transaction on `db` (its storage lock held), for a
    // message that must leave exactly when that transaction's changes are kept: an outbox in the
    // database commits or rolls it back with them; one that keeps messages elsewhere sends it at
    // once, so that a failed commit can repeat a message but never lose one.
    virtual void sendWithin(Database &db, const std::string &to, const std::string &subject, const std::string &body)
    {
        (void)db;
        send(to, subject, body);
    }
};

// Each message is one text file in the outbox folder (the SQLite form's data folder).
class FolderOutbox : public Outbox {
public:
    explicit FolderOutbox(std::filesystem::path folder);

    void send(const std::string &to, const std::string &subject, const std::string &body) override;
    // Writes a message that was sent at `sentAt`; `tag` tells apart the files of one second and
    // orders them.
    void write(const std::string &to, const std::string &subject, const std::string &body, std::time_t sentAt,
               const std::string &tag);

private:
    std::filesystem::path m_folder;
};

// Each message is a row of the database (table mesaje_iesire), whichever server process sent it.
class DatabaseOutbox : public Outbox {
public:
    explicit DatabaseOutbox(Storage &storage) : m_storage(storage) {}

    void send(const std::string &to, const std::string &subject, const std::string &body) override;
    void sendWithin(Database &db, const std::string &to, const std::string &subject, const std::string &body) override;

    // Moves every waiting message into `folder`, as FolderOutbox writes them, oldest first; a
    // message leaves the database only once its file is written. Answers how many moved.
    static int moveToFolder(Storage &storage, FolderOutbox &folder);

private:
    Storage &m_storage;
};
