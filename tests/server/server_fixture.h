#pragma once

#include "api_client.h"
#include "server_process.h"
#include "test_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// At the start of a test: skips when the outside program is not installed, and fails instead when
// the run requires every outside program (SCRIVELA_TEST_REQUIRE_TOOLS=1, as CI sets it), as the
// Qt tests' SCRIVELA_REQUIRE_TOOLS does. Such tests carry the CTest label "external".
#define SCRIVELA_SKIP_WITHOUT_PROGRAM(program)                                       \
    do {                                                                             \
        if (const std::string missing = programMissing(program); !missing.empty()) { \
            if (programsRequired())                                                  \
                FAIL() << missing;                                                   \
            GTEST_SKIP() << missing;                                                 \
        }                                                                            \
    } while (false)

// Why the program cannot be run (not on PATH), or empty when it can.
std::string programMissing(const std::string &program);
bool programsRequired();

// A subscriber with an open session.
struct Subscriber {
    std::string email;
    std::string password;
    std::int64_t id = 0;
    ApiClient api;
};

// Runs one scrivela-server for a whole test suite, on a store of its own (a temporary data folder,
// or a fresh PostgreSQL database when the run chose it), with the test-only cheap password
// hashing. Each test makes its own subscribers, so tests do not see each other's data.
class ServerTest : public ::testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    // The suite's server, started with options beyond the storage (a suite's own SetUpTestSuite).
    static void startSuiteServer(const std::vector<std::string> &extraArguments);

protected:
    // googletest still runs each test of a suite whose set-up skipped: each skips on its own.
    void SetUp() override;

    // The environment every server process of the tests gets.
    static Environment testEnvironment();

    // `create-account` on the suite's store; answers the generated password.
    static std::string createAccount(const std::string &email, bool superadmin = false,
                                     const std::string &denumire = "");
    // A fresh account, logged in.
    static Subscriber newSubscriber(bool superadmin = false);
    static std::string uniqueEmail(const std::string &prefix = "abonat");
    static ApiResponse login(const std::string &email, const std::string &password);

    static ApiClient anonymous();
    static const TestStore &store();
    static const std::filesystem::path &logFile();
    static ServerProcess &server();

private:
    static std::unique_ptr<TempFolder> s_folder;
    static std::unique_ptr<TestStore> s_store;
    static std::unique_ptr<ServerProcess> s_server;
    static std::filesystem::path s_logFile;
};

// Small builders of records, with valid defaults, answering the new row's id.
namespace testdata {
std::int64_t addClient(const ApiClient &api, const std::string &denumire = "SC Client Test SRL");
std::int64_t addCategory(const ApiClient &api, const std::string &tip = "Mentenanță",
                         const std::string &obiect = "servicii IT");
std::int64_t addContract(const ApiClient &api, std::int64_t clientId, std::int64_t categoryId = 0);
std::int64_t addPv(const ApiClient &api, std::int64_t clientId, std::int64_t contractId = 0);
std::int64_t addLetter(const ApiClient &api, std::int64_t clientId = 0);
std::int64_t addModule(const ApiClient &api, const std::string &script, const std::string &titlu = "Modul");
std::int64_t uploadDocument(const ApiClient &api, const std::string &titlu, const std::string &bytes,
                            const std::string &tip = "cerere");
std::int64_t uploadGlobalTemplate(const ApiClient &superadmin, const std::string &denumire, const std::string &bytes,
                                  const std::string &categorie = "cerere");
std::int64_t uploadPersonalTemplate(const ApiClient &api, const std::string &denumire, const std::string &bytes);

// Everything a subscriber can list, for before/after comparisons.
Json snapshot(const ApiClient &api);
} // namespace testdata
