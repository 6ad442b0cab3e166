/*
 * Puts SQLite behind the Database and StatementCursor interfaces. SqliteCursor owns one prepared
 * statement: it binds SqlValue alternatives, steps through rows and reads columns. SqliteDatabase
 * opens one connection in WAL mode with NORMAL sync and maps write, snapshot, commit and rollback
 * onto SQLite's transaction statements. It keeps the schema version in the header's user_version.
 * Commits are made durable by fdatasync of the -wal file through a descriptor the class opens
 * itself. Every SQLite failure surfaces as std::runtime_error carrying SQLite's message.
 */
#include "storage/sqlite.h"

#include "common/text.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// With a connection, the message is sqlite3_errmsg, which describes that connection's most recent
// failure in detail; without one, only the code's generic text is available.
[[noreturn]] void fail(sqlite3 *db, int code)
{
    throw std::runtime_error(std::string("SQLite: ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
}

class SqliteCursor : public StatementCursor {
public:
    SqliteCursor(sqlite3 *db, std::string_view sql) : m_db(db)
    {
        // Passing the length lets a string_view that is not null-terminated be compiled. With a
        // null tail pointer, only the first statement in sql is prepared and any text after it is
        // ignored.
        const int code = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_statement, nullptr);
        if (code != SQLITE_OK)
            fail(db, code);
    }
    ~SqliteCursor() override { sqlite3_finalize(m_statement); }
    // A copy would finalize the same statement handle twice.
    SqliteCursor(const SqliteCursor &) = delete;
    SqliteCursor &operator=(const SqliteCursor &) = delete;

    void bind(int index, const SqlValue &value) override
    {
        // One overload per SqlValue alternative, so std::visit picks the SQLite bind call by the
        // value's type. Indexes are SQLite's, counted from 1.
        struct Binder {
            sqlite3_stmt *statement;
            int index;
            int operator()(std::nullptr_t) const { return sqlite3_bind_null(statement, index); }
            int operator()(std::int64_t v) const { return sqlite3_bind_int64(statement, index, v); }
            int operator()(double v) const { return sqlite3_bind_double(statement, index, v); }
            int operator()(const std::string &v) const
            {
                // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's value may be
                // destroyed right after bind.
                return sqlite3_bind_text64(statement, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            }
            int operator()(const Blob &v) const
            {
                return sqlite3_bind_blob64(statement, index, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT);
            }
        };
        const int code = std::visit(Binder{m_statement, index}, value);
        if (code != SQLITE_OK)
            fail(m_db, code);
    }

    // Returns true when a row is ready to read and false when the statement has finished. Any
    // other result, such as SQLITE_BUSY after the busy timeout or a constraint failure, throws.
    bool step() override
    {
        const int code = sqlite3_step(m_statement);
        if (code == SQLITE_ROW)
            return true;
        if (code == SQLITE_DONE)
            return false;
        fail(m_db, code);
    }

    void reset() override
    {
        // The result is ignored because sqlite3_reset only repeats the error of the last step, and
        // that error was already thrown by step().
        sqlite3_reset(m_statement);
        // Sets every parameter back to NULL, so a reused statement cannot carry a value bound for
        // the previous run.
        sqlite3_clear_bindings(m_statement);
    }

    [[nodiscard]] int columnCount() const override { return sqlite3_column_count(m_statement); }
    [[nodiscard]] std::string columnName(int column) const override { return sqlite3_column_name(m_statement, column); }

    [[nodiscard]] ColumnType columnType(int column) const override
    {
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_NULL:
            return ColumnType::Null;
        case SQLITE_INTEGER:
            return ColumnType::Integer;
        case SQLITE_FLOAT:
            return ColumnType::Real;
        case SQLITE_BLOB:
            return ColumnType::Blob;
        default:
            // Only SQLITE_TEXT is left here.
            return ColumnType::Text;
        }
    }

    [[nodiscard]] std::int64_t integer(int column) const override { return sqlite3_column_int64(m_statement, column); }
    [[nodiscard]] double real(int column) const override { return sqlite3_column_double(m_statement, column); }

    [[nodiscard]] std::string text(int column) const override
    {
        // sqlite3_column_text is called before sqlite3_column_bytes, so the byte count matches the
        // text as converted. A NULL column gives a null pointer, which becomes an empty string.
        // Copying by length keeps any embedded zero bytes.
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)))
                    : std::string();
    }

    [[nodiscard]] std::string blob(int column) const override
    {
        // A zero-length blob also comes back as a null pointer, so it reads as an empty string
        // just like NULL.
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
        return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)))
                    : std::string();
    }

private:
    // Borrowed from SqliteDatabase; used only for error messages.
    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
};

} // namespace

SqliteDatabase::SqliteDatabase(const std::filesystem::path &file)
{
    // The connection is used by one thread at a time (Storage::lock), so SQLite need not lock
    // its own mutex around every call: reading a long list makes tens of thousands of them.
    const int code =
        sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        // SQLite may allocate a handle even when open fails, so the message is read from it first
        // and the handle is then closed.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code);
        sqlite3_close(m_db);
        throw std::runtime_error("Nu pot deschide baza de date " + file.string() + ": " + message);
    }
    // Waits up to 10 000 ms for another connection's lock before reporting SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, 10000);
    // Reports detailed codes such as SQLITE_CONSTRAINT_UNIQUE instead of the primary
    // SQLITE_CONSTRAINT.
    sqlite3_extended_result_codes(m_db, 1);
    // WAL keeps readers and the one writer apart and survives a killed process. A commit writes
    // the log without syncing it (NORMAL; checkpoints still sync); flushCommits syncs it for every
    // commit written by then before any is acknowledged, so an acknowledged change survives a
    // power cut as with FULL, and commits that arrive together share one sync.
    exec("PRAGMA journal_mode = WAL");
    exec("PRAGMA synchronous = NORMAL");
    // SQLite names the log after the database file with "-wal" appended.
    m_wal = file.string() + "-wal";
    // Foreign keys are off by default on every new SQLite connection, so this must run on each
    // open.
    exec("PRAGMA foreign_keys = ON");
    registerTextFunctions(m_db);
}

SqliteDatabase::~SqliteDatabase()
{
    if (m_walFile >= 0)
        ::close(m_walFile);
    // sqlite3_close_v2 defers the actual close until every statement still open has been
    // finalized.
    sqlite3_close_v2(m_db);
}

void SqliteDatabase::flushCommits()
{
    const auto failed = [](int error, const std::string &what) {
        return std::runtime_error("SQLite: " + what + ": " + std::strerror(error));
    };
    // Only the first flush opens the log and syncs its directory; later flushes reuse m_walFile.
    if (m_walFile < 0) {
        const int wal = ::open(m_wal.c_str(), O_RDONLY | O_CLOEXEC);
        if (wal < 0)
            throw failed(errno, "jurnalul " + m_wal.string() + " nu poate fi deschis");
        m_walFile = wal;
        // The log's name in its folder must survive too, the first time it is synced.
        const std::filesystem::path folder = m_wal.has_parent_path() ? m_wal.parent_path() : ".";
        const int entry = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int synced = entry < 0 ? -1 : ::fsync(entry);
        // errno is saved before close can overwrite it. If the directory could not be opened,
        // errno still holds the error from open.
        const int error = errno;
        if (entry >= 0)
            ::close(entry);
        if (synced != 0)
            throw failed(error, "dosarul bazei de date nu poate fi sincronizat");
    }
    // fdatasync writes the log's data plus the metadata needed to read it back, such as its size,
    // and skips timestamps.
    if (::fdatasync(m_walFile) != 0)
        throw failed(errno, "jurnalul nu poate fi sincronizat");
}

Statement SqliteDatabase::prepare(std::string_view sql)
{
    // The Statement owns the cursor, and the compiled statement is finalized when the Statement is
    // destroyed.
    return Statement(std::make_unique<SqliteCursor>(m_db, sql));
}

void SqliteDatabase::exec(const std::string &sql)
{
    char *error = nullptr;
    // Unlike prepare, sqlite3_exec runs every statement in sql, one after another.
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "eroare necunoscută";
        // SQLite allocates the error text, so it must be freed with sqlite3_free.
        sqlite3_free(error);
        throw std::runtime_error("SQLite: " + message);
    }
}

int SqliteDatabase::schemaVersion()
{
    // user_version is an integer kept in the file header; a new file reads 0.
    Statement statement = prepare("PRAGMA user_version");
    statement.step();
    return static_cast<int>(statement.integer(0));
}

void SqliteDatabase::setSchemaVersion(int version)
{
    exec("PRAGMA user_version = " + std::to_string(version));
}

std::string SqliteDatabase::schemaStep(int, std::string_view sql) const
{
    // SQLite runs each migration step exactly as written.
    return std::string(sql);
}

void SqliteDatabase::beginWrite()
{
    // IMMEDIATE takes the write lock at BEGIN. A second writer therefore waits, within the busy
    // timeout, at the start of its transaction rather than failing later when it tries to upgrade
    // a read lock.
    exec("BEGIN IMMEDIATE");
}

void SqliteDatabase::beginSnapshot()
{
    // A deferred BEGIN takes no lock until the first read; in WAL mode, that read fixes the
    // snapshot for the rest of the transaction.
    exec("BEGIN");
}

void SqliteDatabase::commit()
{
    exec("COMMIT");
}

void SqliteDatabase::rollback() noexcept
{
    try {
        exec("ROLLBACK");
    } catch (...) {
        // The connection already rolled back on its own (for example after SQLITE_FULL).
    }
}
