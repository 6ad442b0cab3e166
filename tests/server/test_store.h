#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// In a test's or a suite's set-up: skips when this run chose PostgreSQL but no cluster is there,
// and fails instead when the run requires PostgreSQL (SCRIVELA_TEST_REQUIRE_POSTGRES=1, as CI
// sets), so that the PostgreSQL pass cannot silently not happen.
#define SCRIVELA_SKIP_WITHOUT_BACKEND()                                                   \
    do {                                                                                  \
        if (const std::string missing = TestStore::postgresMissing(); !missing.empty()) { \
            if (TestStore::postgresRequired())                                            \
                FAIL() << missing;                                                        \
            GTEST_SKIP() << missing;                                                      \
        }                                                                                 \
    } while (false)

// Where a server under test keeps its data. Each test executable runs against SQLite (a data
// folder) unless SCRIVELA_TEST_BACKEND=postgresql: then against a fresh PostgreSQL database,
// created for this store in the cluster named by SCRIVELA_TEST_PG_URL and dropped with it.
class TestStore {
public:
    // `folder` is the data folder of the SQLite form; with PostgreSQL it holds what the tests
    // take out of the database (the outbox messages).
    explicit TestStore(std::filesystem::path folder);
    ~TestStore();
    TestStore(const TestStore &) = delete;
    TestStore &operator=(const TestStore &) = delete;

    // Whether this run's servers use PostgreSQL, and when they should but cannot, why not (empty
    // when they can). A test skips when SCRIVELA_TEST_PG_URL is missing, unless
    // SCRIVELA_TEST_REQUIRE_POSTGRES=1 (CI), where it fails.
    static bool postgresChosen();
    static std::string postgresMissing();
    static bool postgresRequired();

    [[nodiscard]] bool isPostgres() const { return !m_database.empty(); }
    // The server's storage options: --data DIR or --database URL.
    [[nodiscard]] std::vector<std::string> arguments() const;
    [[nodiscard]] const std::filesystem::path &folder() const { return m_folder; }
    // With PostgreSQL, the same database named by its address alone (postgresql:///NAME), the
    // server, port, user and password given in the standard PG* variables instead.
    struct AddressAndVariables {
        std::vector<std::string> arguments;
        std::map<std::string, std::string> variables;
    };
    [[nodiscard]] AddressAndVariables argumentsWithPgVariables() const;
    // The password the database address carries (the test cluster trusts local connections and
    // ignores it): it must never show in anything the server prints.
    [[nodiscard]] std::string databasePassword() const { return m_password; }

    // The first column of every row of a query on the server's database.
    [[nodiscard]] std::vector<std::string> query(const std::string &sql) const;
    // A statement that changes the database, as if time had passed or a file had been copied.
    void execute(const std::string &sql) const;
    [[nodiscard]] int schemaVersion() const;
    void setSchemaVersion(int version) const;
    // The folder where the server's outgoing messages are found as files; with PostgreSQL the
    // messages waiting in the database are first moved there (scrivela-server move-outbox).
    [[nodiscard]] std::filesystem::path outbox() const;

private:
    [[nodiscard]] std::string url() const;

    std::filesystem::path m_folder;
    std::string m_database; // empty for SQLite
    std::string m_password;
};
