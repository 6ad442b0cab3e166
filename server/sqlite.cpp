/*
 * Thin RAII wrappers over the SQLite C API. Database owns one connection opened in WAL mode with
 * foreign keys on and prepares Statements that finalize themselves; Transaction brackets writes
 * with BEGIN IMMEDIATE and rolls back in its destructor unless commit ran. Any SQLite result other
 * than OK, ROW or DONE becomes a std::runtime_error carrying the connection's message.
 */
#include "sqlite.h"

#include "text.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

namespace {

// With a connection the message is its latest error; without one, the generic text for the code.
[[noreturn]] void fail(sqlite3 *db, int code)
{
    throw std::runtime_error(std::string("SQLite: ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
}

} // namespace

// The SQL is passed with its length, so it need not be null-terminated; only its first statement
// is compiled, as the tail pointer is dropped.
Statement::Statement(sqlite3 *db, std::string_view sql) : m_db(db)
{
    const int code = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_statement, nullptr);
    if (code != SQLITE_OK)
        fail(db, code);
}

Statement::~Statement()
{
    // Finalizing a null statement does nothing, which covers moved-from objects.
    sqlite3_finalize(m_statement);
}

Statement::Statement(Statement &&other) noexcept : m_db(other.m_db), m_statement(other.m_statement)
{
    // Clearing the source's pointer leaves this object as the only one that finalizes the
    // statement.
    other.m_statement = nullptr;
}

void Statement::check(int code) const
{
    if (code != SQLITE_OK)
        fail(m_db, code);
}

Statement &Statement::bind(int index, const SqlValue &value)
{
    // Visitor over SqlValue: each alternative maps to the matching sqlite3_bind call, so a Blob
    // binds as BLOB and a std::string as UTF-8 TEXT.
    struct Binder {
        sqlite3_stmt *statement;
        int index;
        int operator()(std::nullptr_t) const { return sqlite3_bind_null(statement, index); }
        int operator()(std::int64_t v) const { return sqlite3_bind_int64(statement, index, v); }
        int operator()(double v) const { return sqlite3_bind_double(statement, index, v); }
        int operator()(const std::string &v) const
        {
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so the bound value need not outlive
            // this call.
            return sqlite3_bind_text64(statement, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        int operator()(const Blob &v) const
        {
            return sqlite3_bind_blob64(statement, index, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT);
        }
    };
    check(std::visit(Binder{m_statement, index}, value));
    return *this;
}

bool Statement::step()
{
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    // fail never returns, so nothing follows it; busy, constraint and I/O errors leave here as
    // exceptions.
    fail(m_db, code);
}

void Statement::run()
{
    // Steps until DONE; any rows produced are passed over and dropped.
    while (step()) {
    }
}

void Statement::reset()
{
    sqlite3_reset(m_statement);
    // Reset alone keeps earlier bindings; clearing them turns any parameter not bound again into
    // NULL.
    sqlite3_clear_bindings(m_statement);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

std::string_view Statement::columnName(int column) const
{
    return sqlite3_column_name(m_statement, column);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

std::string Statement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    // NULL comes back as an empty string (optionalText tells them apart); the length from
    // column_bytes keeps embedded zero bytes.
    return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column))) : std::string();
}

std::optional<std::string> Statement::optionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

std::string Statement::blob(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column))) : std::string();
}

Json Statement::rowJson(std::span<const std::string_view> flagColumns) const
{
    Json row = Json::object();
    for (int column = 0; column < columnCount(); ++column) {
        const std::string name(columnName(column));
        const bool isFlag = std::find(flagColumns.begin(), flagColumns.end(), name) != flagColumns.end();
        // BLOB and TEXT both fall to default and are read as text. Example: with flagColumns
        // {"activ"}, activ = 1 gives true, NULL gives false, and an unflagged column holding 1
        // stays the number 1.
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_NULL:
            row[name] = isFlag ? Json(false) : Json(nullptr);
            break;
        case SQLITE_INTEGER:
            row[name] = isFlag ? Json(integer(column) != 0) : Json(integer(column));
            break;
        case SQLITE_FLOAT:
            row[name] = real(column);
            break;
        default:
            row[name] = text(column);
            break;
        }
    }
    return row;
}

Database::Database(const std::filesystem::path &file)
{
    // FULLMUTEX lets several threads call the connection, with SQLite serialising each call.
    const int code = sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                     nullptr);
    if (code != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code);
        // A handle can be allocated even when opening fails, so it is closed before throwing.
        sqlite3_close(m_db);
        throw std::runtime_error("Nu pot deschide baza de date " + file.string() + ": " + message);
    }
    // Waits up to 10 seconds on a lock held by another connection before a call fails as busy.
    sqlite3_busy_timeout(m_db, 10000);
    sqlite3_extended_result_codes(m_db, 1);
    // WAL keeps readers and the one writer apart and survives a killed process; FULL makes every
    // acknowledged change durable even across a power cut.
    exec("PRAGMA journal_mode = WAL");
    exec("PRAGMA synchronous = FULL");
    exec("PRAGMA foreign_keys = ON");
    registerTextFunctions(m_db);
}

Database::~Database()
{
    // close_v2 defers the real close until any statements still open are finalized.
    sqlite3_close_v2(m_db);
}

Statement Database::prepare(std::string_view sql)
{
    return Statement(m_db, sql);
}

void Database::exec(const std::string &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "eroare necunoscută";
        sqlite3_free(error);
        throw std::runtime_error("SQLite: " + message);
    }
}

std::int64_t Database::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

Transaction::Transaction(Database &db) : m_db(db)
{
    m_db.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_db.exec("ROLLBACK");
        } catch (...) {
            // The connection already rolled back on its own (for example after SQLITE_FULL).
        }
    }
}

void Transaction::commit()
{
    // If COMMIT throws, m_done stays false and the destructor still attempts the rollback.
    m_db.exec("COMMIT");
    m_done = true;
}
