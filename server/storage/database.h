#pragma once

#include "common/json.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

// The storage interface the scripts work with: a connection that prepares statements and runs
// transactions. Two implementations stand behind it: SQLite (sqlite.h, embedded, one process)
// and PostgreSQL (postgres.h, shared by any number of processes). The SQL the scripts write is
// one text for both; where the two differ, the difference lives in the backend's own file.

// Bytes stored in a BLOB column (kept apart from text so that binding picks the right type).
struct Blob {
    std::string bytes;
};

using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string, Blob>;

enum class ColumnType { Null, Integer, Real, Text, Blob, Boolean };

// One statement of a backend, stepped through its rows.
class StatementCursor {
public:
    virtual ~StatementCursor() = default;

    virtual void bind(int index, const SqlValue &value) = 0;
    virtual bool step() = 0;
    virtual void reset() = 0;

    [[nodiscard]] virtual int columnCount() const = 0;
    [[nodiscard]] virtual std::string columnName(int column) const = 0;
    [[nodiscard]] virtual ColumnType columnType(int column) const = 0;
    [[nodiscard]] virtual std::int64_t integer(int column) const = 0;
    [[nodiscard]] virtual double real(int column) const = 0;
    [[nodiscard]] virtual std::string text(int column) const = 0;
    [[nodiscard]] virtual std::string blob(int column) const = 0;
};

class Statement {
public:
    explicit Statement(std::unique_ptr<StatementCursor> cursor) : m_cursor(std::move(cursor)) {}

    // Parameters are numbered from 1, as in SQL. A statement names them "?" (in order) or "?N".
    Statement &bind(int index, const SqlValue &value)
    {
        m_cursor->bind(index, value);
        return *this;
    }

    template<typename... Values>
    Statement &bindAll(const Values &...values)
    {
        int index = 0;
        (bind(++index, SqlValue(values)), ...);
        return *this;
    }

    // Advances to the next row; false when the statement is done.
    bool step() { return m_cursor->step(); }
    // Runs a statement that yields no rows.
    void run();
    // Runs an INSERT … RETURNING id and answers that id.
    std::int64_t insertedId();
    // Makes the statement ready to run again with new parameters.
    void reset() { m_cursor->reset(); }

    [[nodiscard]] int columnCount() const { return m_cursor->columnCount(); }
    [[nodiscard]] bool isNull(int column) const { return m_cursor->columnType(column) == ColumnType::Null; }
    [[nodiscard]] std::int64_t integer(int column) const { return m_cursor->integer(column); }
    [[nodiscard]] double real(int column) const { return m_cursor->real(column); }
    [[nodiscard]] std::string text(int column) const { return m_cursor->text(column); }
    [[nodiscard]] std::optional<std::string> optionalText(int column) const;
    [[nodiscard]] std::string blob(int column) const { return m_cursor->blob(column); }

    // The current row as a JSON object keyed by column names. Columns named in flagColumns hold
    // 0/1 and are answered as booleans; a name given twice holds the value of its last column.
    [[nodiscard]] Json rowJson(std::span<const std::string_view> flagColumns = {}) const;
    // Every remaining row, as rowJson makes each, in a JSON array written straight as text.
    [[nodiscard]] JsonText rowsJson(std::span<const std::string_view> flagColumns = {});

private:
    struct RowLayout;
    [[nodiscard]] RowLayout rowLayout(std::span<const std::string_view> flagColumns) const;
    void appendValue(std::string &out, int column, bool isFlag) const;
    void appendRow(std::string &out, const RowLayout &layout) const;

    std::unique_ptr<StatementCursor> m_cursor;
};

class Database {
public:
    virtual ~Database() = default;

    // Group commit. A write transaction's commit is written without waiting for the disk, while
    // its caller holds the storage lock; the caller then waits, with the lock let go, until the
    // disk has it (Storage::Access does both), and only then answers. Commits that arrive
    // together so share one flush instead of taking turns at the disk.
    // The commits written so far, numbered in their order.
    [[nodiscard]] std::uint64_t commitsWritten();
    // Returns once commit number `commit` and all before it are on disk: the first caller flushes
    // for every commit written by then, the others wait for that flush or the next. A flush the
    // disk refuses cannot be tried again (the kernel may have dropped the pages): the process
    // stops rather than acknowledge what may be lost.
    void awaitDurable(std::uint64_t commit) noexcept;

    virtual Statement prepare(std::string_view sql) = 0;
    virtual void exec(const std::string &sql) = 0;

    // The SQL expression of the current UTC time as 'YYYY-MM-DD HH:MM:SS' text (created_at,
    // updated_at).
    [[nodiscard]] virtual std::string_view currentTimeSql() const = 0;

    // The schema version recorded in the database (0 for an empty one), and its change; both
    // inside the migration's write transaction.
    [[nodiscard]] virtual int schemaVersion() = 0;
    virtual void setSchemaVersion(int version) = 0;
    // A migration step, written in SQLite's dialect, as this backend runs it.
    [[nodiscard]] virtual std::string schemaStep(int version, std::string_view sql) const = 0;

protected:
    friend class Transaction;
    friend class ReadSnapshot;
    // A write transaction: one writer at a time, across every process on the database.
    virtual void beginWrite() = 0;
    // A read-only transaction whose reads all see one committed state.
    virtual void beginSnapshot() = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
    // Makes every commit written before the call durable; runs beside the lock's holder, and so
    // never uses the connection the statements run on. Throws when the disk refuses.
    virtual void flushCommits() = 0;

private:
    void committed();

    std::mutex m_flushMutex;
    std::condition_variable m_flushed;
    std::uint64_t m_written = 0;
    std::uint64_t m_durable = 0;
    bool m_flushing = false;
};

// Write transaction: takes the write lock at once (so concurrent writers wait their turn instead
// of failing half-way) and rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

protected:
    struct Snapshot {};
    Transaction(Database &db, Snapshot);

private:
    Database &m_db;
    bool m_done = false;
};

// Reads that must agree with each other (a row and the stored file it names) while other
// processes write.
class ReadSnapshot : public Transaction {
public:
    explicit ReadSnapshot(Database &db) : Transaction(db, Snapshot{}) {}
};
