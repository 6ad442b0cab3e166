#pragma once

#include "storage/database.h"

#include <chrono>
#include <string>

struct pg_conn;

// The shared backend: one PostgreSQL database, reached through libpq, that any number of server
// processes use at once. Every way PostgreSQL's SQL differs from the SQLite text the scripts
// write is settled in postgres.cpp: parameter markers, column types, the schema's helper
// functions and collation, and the lock that makes write transactions take turns.
class PostgresDatabase : public Database {
public:
    // `url` is a postgresql:// address; what it leaves out (password, host, ...) libpq takes from
    // a service file, ~/.pgpass or the PG* environment variables, and our limits complete it
    // (postgres_address.h). It is never printed.
    explicit PostgresDatabase(const std::string &url);
    ~PostgresDatabase() override;
    PostgresDatabase(const PostgresDatabase &) = delete;
    PostgresDatabase &operator=(const PostgresDatabase &) = delete;

    Statement prepare(std::string_view sql) override;
    void exec(const std::string &sql) override;
    [[nodiscard]] std::string_view currentTimeSql() const override;
    [[nodiscard]] int schemaVersion() override;
    void setSchemaVersion(int version) override;
    [[nodiscard]] std::string schemaStep(int version, std::string_view sql) const override;

protected:
    void beginWrite() override;
    void beginSnapshot() override;
    void commit() override;
    void rollback() noexcept override;
    // Nothing left to do: COMMIT itself returns once the database has the commit on disk, and the
    // database flushes commits that arrive together at once.
    void flushCommits() override {}

private:
    friend class PostgresCursor;

    // The statement as PostgreSQL reads it: "?" and "?N" become "$N" (outside quoted text).
    static std::string numberedParameters(std::string_view sql);

    // Reconnects a connection that was lost (a restarted database) before a new transaction or a
    // statement outside one; inside a transaction the loss is the caller's error.
    void reconnectIfLost();
    // A lost connection shows only when it is next used. A statement that failed that way is run
    // again on a new connection when running it twice cannot change anything: a read or a BEGIN
    // outside a transaction. A write might have been done before the connection broke.
    [[nodiscard]] bool mayRetry(std::string_view sql) const;

    // How long after a failed reconnection the next is tried.
    static constexpr std::chrono::seconds reconnectPause{1};

    pg_conn *m_connection = nullptr;
    bool m_inTransaction = false;
    std::chrono::steady_clock::time_point m_nextReconnect;
};

// True for the addresses --database accepts: postgresql:// or postgres://.
bool isPostgresUrl(const std::string &text);
