#pragma once

#include "storage/database.h"

#include <filesystem>

struct sqlite3;

// The embedded backend: one SQLite file in WAL mode, for one serving process.
class SqliteDatabase : public Database {
public:
    explicit SqliteDatabase(const std::filesystem::path &file);
    ~SqliteDatabase() override;
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    Statement prepare(std::string_view sql) override;
    void exec(const std::string &sql) override;
    [[nodiscard]] std::string_view currentTimeSql() const override { return "datetime('now')"; }
    [[nodiscard]] int schemaVersion() override;
    void setSchemaVersion(int version) override;
    [[nodiscard]] std::string schemaStep(int version, std::string_view sql) const override;

protected:
    void beginWrite() override;
    void beginSnapshot() override;
    void commit() override;
    void rollback() noexcept override;
    // Syncs the write-ahead log, where every commit is, through a descriptor of our own.
    void flushCommits() override;

private:
    sqlite3 *m_db = nullptr;
    std::filesystem::path m_wal;
    int m_walFile = -1; // opened at the first flush, once the log exists
};
