/*
 * Gives a server under test its storage: a data folder for SQLite by default, or, when
 * SCRIVELA_TEST_BACKEND is postgresql, a database created in the cluster at SCRIVELA_TEST_PG_URL
 * with a random password and dropped in the destructor. isPostgres depends on whether the
 * constructor set a database name, and the other methods branch on it: arguments and url build the
 * server's storage options, query and execute reach the data through libpq or sqlite3, and outbox
 * first moves queued messages into the folder with the server's move-outbox command.
 */
#include "test_store.h"

#include "server_process.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <regex>
#include <stdexcept>

namespace {

// An unset variable reads as empty, so callers compare text without null checks.
std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

// The cluster address with another database (and a password) in it.
std::string databaseUrl(const std::string &cluster, const std::string &database, const std::string &password)
{
    const std::string scheme = "postgresql://";
    if (cluster.rfind(scheme, 0) != 0)
        throw std::runtime_error("SCRIVELA_TEST_PG_URL must be postgresql://USER@HOST:PORT/DB");
    const std::size_t at = cluster.find('@');
    const std::size_t slash = cluster.find('/', scheme.size());
    if (at == std::string::npos || slash == std::string::npos || at > slash)
        throw std::runtime_error("SCRIVELA_TEST_PG_URL must be postgresql://USER@HOST:PORT/DB");
    return cluster.substr(0, at) + ":" + password + cluster.substr(at, slash - at) + "/" + database;
}

class Connection {
public:
    explicit Connection(const std::string &url) : m_connection(PQconnectdb(url.c_str()))
    {
        if (PQstatus(m_connection) != CONNECTION_OK)
            throw std::runtime_error(std::string("PostgreSQL: ") + PQerrorMessage(m_connection));
        // Server notices, such as those from DROP DATABASE IF EXISTS, are discarded instead of
        // printed.
        PQsetNoticeProcessor(
            m_connection, [](void *, const char *) {}, nullptr);
    }
    ~Connection() { PQfinish(m_connection); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    std::vector<std::string> column(const std::string &sql) const
    {
        // Answers the first column of each row; a command without rows answers empty, and any
        // other status throws after the result is freed.
        PGresult *result = PQexec(m_connection, sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        std::vector<std::string> values;
        if (status == PGRES_TUPLES_OK)
            for (int row = 0; row < PQntuples(result); ++row)
                values.emplace_back(PQgetvalue(result, row, 0));
        const std::string error = PQresultErrorMessage(result);
        PQclear(result);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            throw std::runtime_error("PostgreSQL: " + error);
        return values;
    }

private:
    PGconn *m_connection;
};

} // namespace

bool TestStore::postgresChosen()
{
    return environment("SCRIVELA_TEST_BACKEND") == "postgresql";
}

std::string TestStore::postgresMissing()
{
    if (!postgresChosen() || !environment("SCRIVELA_TEST_PG_URL").empty())
        return {};
    return "SCRIVELA_TEST_PG_URL is not set: run the tests through scripts/with_postgres.sh";
}

bool TestStore::postgresRequired()
{
    return environment("SCRIVELA_TEST_REQUIRE_POSTGRES") == "1";
}

TestStore::TestStore(std::filesystem::path folder) : m_folder(std::move(folder))
{
    if (!postgresChosen())
        return;
    if (!postgresMissing().empty())
        throw std::runtime_error(postgresMissing());
    // The process id plus a per-process counter keeps names distinct between parallel test
    // executables and between stores in one executable.
    static std::atomic<int> counter = 0;
    m_database = "scrivela_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    std::random_device random;
    // Two random numbers joined make the password that url() puts in the address.
    m_password = "parola-bazei-" + std::to_string(random()) + std::to_string(random());
    // A short-lived connection to the cluster's own database creates this one; a failure throws
    // out of the constructor.
    Connection(environment("SCRIVELA_TEST_PG_URL")).column("CREATE DATABASE " + m_database);
}

TestStore::~TestStore()
{
    if (!isPostgres())
        return;
    // Errors are swallowed because a destructor must not throw; WITH (FORCE) ends connections
    // still open on the database.
    try {
        Connection(environment("SCRIVELA_TEST_PG_URL"))
            .column("DROP DATABASE IF EXISTS " + m_database + " WITH (FORCE)");
    } catch (const std::exception &) {
        // The cluster is thrown away after the run anyway.
    }
}

std::string TestStore::url() const
{
    return databaseUrl(environment("SCRIVELA_TEST_PG_URL"), m_database, m_password);
}

TestStore::AddressAndVariables TestStore::argumentsWithPgVariables() const
{
    // postgresql://USER@HOST:PORT/DB, as scripts/with_postgres.sh writes it.
    static const std::regex cluster(R"(postgresql://([^@/:]+)@([^/:]+):(\d+)/.*)");
    std::smatch parts;
    const std::string address = environment("SCRIVELA_TEST_PG_URL");
    if (!std::regex_match(address, parts, cluster))
        throw std::runtime_error("SCRIVELA_TEST_PG_URL must be postgresql://USER@HOST:PORT/DB");
    return {{"--database", "postgresql:///" + m_database},
            {{"PGUSER", parts[1]}, {"PGHOST", parts[2]}, {"PGPORT", parts[3]}, {"PGPASSWORD", m_password}}};
}

std::vector<std::string> TestStore::arguments() const
{
    if (isPostgres())
        return {"--database", url()};
    return {"--data", m_folder.string()};
}

std::vector<std::string> TestStore::query(const std::string &sql) const
{
    if (isPostgres())
        return Connection(url()).column(sql);
    // The SQLite file is opened read-only; failing to open or prepare answers an empty list
    // instead of throwing, and NULL cells become empty strings.
    sqlite3 *db = nullptr;
    std::vector<std::string> values;
    if (sqlite3_open_v2((m_folder / "scrivela.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
                values.emplace_back(text ? text : "");
            }
        }
        sqlite3_finalize(statement);
    }
    // Called also when opening failed, since sqlite3 can hand back a handle even then.
    sqlite3_close(db);
    return values;
}

void TestStore::execute(const std::string &sql) const
{
    if (isPostgres()) {
        Connection(url()).column(sql);
        return;
    }
    // The folder is created so that a statement can run before any server has made the database
    // file.
    std::filesystem::create_directories(m_folder);
    sqlite3 *db = nullptr;
    if (sqlite3_open((m_folder / "scrivela.db").c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open the test database");
    }
    const int code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (code != SQLITE_OK)
        throw std::runtime_error("SQLite statement failed: " + sql);
}

int TestStore::schemaVersion() const
{
    const auto version = query(isPostgres() ? "SELECT versiune FROM schema_versiune" : "PRAGMA user_version");
    return version.empty() ? 0 : std::stoi(version.front());
}

void TestStore::setSchemaVersion(int version) const
{
    // The table is created when needed and emptied before the insert, so it ends with exactly one
    // row.
    if (isPostgres())
        execute("CREATE TABLE IF NOT EXISTS schema_versiune (versiune INTEGER NOT NULL); DELETE FROM schema_versiune; "
                "INSERT INTO schema_versiune VALUES (" +
                std::to_string(version) + ")");
    else
        execute("PRAGMA user_version = " + std::to_string(version));
}

std::filesystem::path TestStore::outbox() const
{
    auto folder = m_folder / "outbox";
    if (isPostgres()) {
        // move-outbox runs with the default server binary and no extra environment; with SQLite
        // the folder is returned as it is.
        const CommandResult moved = runServerCommand({"move-outbox", "--database", url(), "--to", folder.string()});
        if (moved.exitCode != 0)
            throw std::runtime_error("move-outbox failed: " + moved.err);
    }
    return folder;
}
