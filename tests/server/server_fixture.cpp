/*
 * Shares one server process and one data store among all tests of a suite, through static members
 * set up in SetUpTestSuite and removed in TearDownTestSuite. Tests build fresh subscribers on that
 * server: an account is created by running the server binary's create-account command on the same
 * store, then logged in over HTTP to get a token for an ApiClient. The testdata helpers add
 * minimal records through such a client, and snapshot gathers every list and per-document detail
 * into one Json for comparison.
 */
#include "server_fixture.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

// Static so that every test in a suite reuses them; they hold values only between startSuiteServer
// and TearDownTestSuite.
std::unique_ptr<TempFolder> ServerTest::s_folder;
std::unique_ptr<TestStore> ServerTest::s_store;
std::unique_ptr<ServerProcess> ServerTest::s_server;
std::filesystem::path ServerTest::s_logFile;

// Passed both to the server and to create-account, so passwords are hashed the same way in both
// and logins succeed.
Environment ServerTest::testEnvironment()
{
    return {{"SCRIVELA_TEST_FAST_PWHASH", "1"}};
}

void ServerTest::SetUpTestSuite()
{
    startSuiteServer({});
}

// Order matters: the store lives inside the temporary folder, and the server is started with the
// store's arguments and the folder's log file.
void ServerTest::startSuiteServer(const std::vector<std::string> &extraArguments)
{
    // Skipping here leaves every static null, so SetUp must skip as well or the tests would
    // dereference them.
    SCRIVELA_SKIP_WITHOUT_BACKEND();
    s_folder = std::make_unique<TempFolder>();
    s_store = std::make_unique<TestStore>(s_folder->path() / "data");
    s_logFile = s_folder->path() / "server.log";
    s_server = std::make_unique<ServerProcess>(
        ServerProcess::Options{s_store->arguments(), s_logFile, testEnvironment(), extraArguments});
}

void ServerTest::SetUp()
{
    SCRIVELA_SKIP_WITHOUT_BACKEND();
}

// Resets in reverse order of creation: the server stops before its store and the folder holding
// both go away.
void ServerTest::TearDownTestSuite()
{
    s_server.reset();
    s_store.reset();
    s_folder.reset();
}

const TestStore &ServerTest::store()
{
    return *s_store;
}

const std::filesystem::path &ServerTest::logFile()
{
    return s_logFile;
}

ServerProcess &ServerTest::server()
{
    return *s_server;
}

std::string ServerTest::uniqueEmail(const std::string &prefix)
{
    static std::atomic<int> counter = 0;
    return prefix + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "@exemplu.ro";
}

// Runs the server binary as a command on the same storage as the running server, so the account is
// visible to it without a restart.
std::string ServerTest::createAccount(const std::string &email, bool superadmin, const std::string &denumire)
{
    std::vector<std::string> arguments{"create-account"};
    const auto storage = s_store->arguments();
    arguments.insert(arguments.end(), storage.begin(), storage.end());
    arguments.insert(arguments.end(), {"--email", email});
    if (!denumire.empty()) {
        arguments.push_back("--denumire");
        arguments.push_back(denumire);
    }
    if (superadmin)
        arguments.push_back("--superadmin");
    const CommandResult result = runServerCommand(arguments, testEnvironment());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const auto lines = result.outLines();
    // The last output line is taken as the generated password; an empty output yields an empty
    // string, which the later login then refuses.
    return lines.empty() ? std::string() : lines.back();
}

ApiResponse ServerTest::login(const std::string &email, const std::string &password)
{
    return anonymous().post("auth.php", "login", {{"email", email}, {"parola", password}});
}

// Each call gives an isolated subscriber, whose ApiClient carries the session token from the login
// response.
Subscriber ServerTest::newSubscriber(bool superadmin)
{
    const std::string email = uniqueEmail(superadmin ? "admin" : "abonat");
    const std::string password = createAccount(email, superadmin, "Firma " + email);
    const ApiResponse response = login(email, password);
    EXPECT_TRUE(response.success()) << response.describe();
    const Json data = response.data();
    // Reads the id and token without checking them; a failed login has already been reported by
    // the EXPECT above and will usually throw here.
    return Subscriber{email, password, data["abonat"]["id"].get<std::int64_t>(),
                      ApiClient(s_server->port(), data["token"].get<std::string>())};
}

ApiClient ServerTest::anonymous()
{
    return ApiClient(s_server->port());
}

std::string programMissing(const std::string &program)
{
    // Uses the shell's `command -v`, so the check works for programs on PATH; the empty string
    // means the program was found.
    const std::string command = "command -v '" + program + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? std::string() : program + " is not installed";
}

bool programsRequired()
{
    const char *value = std::getenv("SCRIVELA_TEST_REQUIRE_TOOLS");
    // Only the exact value "1" counts; any other value or an unset variable means missing tools
    // lead to skipped tests.
    return value && std::string(value) == "1";
}

namespace testdata {

std::int64_t addClient(const ApiClient &api, const std::string &denumire)
{
    return api.create("clienti.php", "add", {{"denumire", denumire}, {"cif", "RO123"}, {"localitate", "Cluj-Napoca"}});
}

std::int64_t addCategory(const ApiClient &api, const std::string &tip, const std::string &obiect)
{
    return api.create("categorii.php", "add", {{"tip", tip}, {"obiect", obiect}, {"descriere", nullptr}});
}

std::int64_t addContract(const ApiClient &api, std::int64_t clientId, std::int64_t categoryId)
{
    // An id of 0 means no category and is sent as null; the PV and letter helpers below treat 0
    // the same way.
    return api.create("contracte.php", "add",
                      {{"client_id", clientId},
                       {"categorie_id", categoryId ? Json(categoryId) : Json()},
                       {"numar_contract", "100"},
                       {"titlu", "Contract de test"},
                       {"data_inceput", "2025-01-01"}});
}

std::int64_t addPv(const ApiClient &api, std::int64_t clientId, std::int64_t contractId)
{
    return api.create("procese_verbale.php", "add",
                      {{"client_id", clientId},
                       {"contract_id", contractId ? Json(contractId) : Json()},
                       {"numar_pv", "7"},
                       {"titlu", "PV de test"},
                       {"data_pv", "2025-02-28"}});
}

std::int64_t addLetter(const ApiClient &api, std::int64_t clientId)
{
    return api.create("adrese.php", "add",
                      {{"client_id", clientId ? Json(clientId) : Json()},
                       {"numar_adresa", "12"},
                       {"subiect", "Adresă de test"},
                       {"data_adresa", "2025-03-03"},
                       {"destinatar", "Primăria Test"}});
}

std::int64_t addModule(const ApiClient &api, const std::string &script, const std::string &titlu)
{
    return api.create(script, "add", {{"titlu", titlu}, {"continut", "Text {{client_denumire}}"}, {"ordine", 1}});
}

std::int64_t uploadDocument(const ApiClient &api, const std::string &titlu, const std::string &bytes,
                            const std::string &tip)
{
    return api.create("documente_mele.php", "upload",
                      {{"tip", tip},
                       {"titlu", titlu},
                       {"fisier_nume", "document.docx"},
                       {"fisier_base64", base64(bytes)},
                       {"numar_document", nullptr},
                       {"data_document", "2025-04-10"},
                       {"observatii", nullptr},
                       {"status", "draft"}});
}

std::int64_t uploadGlobalTemplate(const ApiClient &superadmin, const std::string &denumire, const std::string &bytes,
                                  const std::string &categorie)
{
    return superadmin.create("templates_global.php", "upload",
                             {{"categorie", categorie},
                              {"denumire", denumire},
                              {"descriere", "Descriere " + denumire},
                              {"sursa_oficiala", nullptr},
                              {"tags", "test"},
                              {"fisier_nume", "model.docx"},
                              {"fisier_base64", base64(bytes)}});
}

std::int64_t uploadPersonalTemplate(const ApiClient &api, const std::string &denumire, const std::string &bytes)
{
    return api.create("templateuri.php", "upload",
                      {{"tip", "contract"},
                       {"denumire", denumire},
                       {"descriere", nullptr},
                       {"fisier_nume", "sablon.docx"},
                       {"fisier_base64", base64(bytes)}});
}

Json snapshot(const ApiClient &api)
{
    Json all = Json::object();
    // Lists every record script; the order matters only for which rows the loops below walk.
    for (const char *script : {"clienti.php", "categorii.php", "servicii.php", "module.php", "module_pv.php",
                               "module_adresa.php", "contracte.php", "procese_verbale.php", "adrese.php",
                               "documente_mele.php", "templates_global.php", "templateuri.php"})
        all[script] = api.list(script);
    // Adds the content and attached modules of every contract, PV and letter under keys like
    // "adrese.php content 5".
    for (const auto &[script, key] :
         {std::pair{"contracte.php", "contract_id"}, std::pair{"procese_verbale.php", "pv_id"},
          std::pair{"adrese.php", "adresa_id"}}) {
        const Json rows = all[script]; // a copy: `all` grows inside the loop
        for (const Json &row : rows) {
            const std::string id = std::to_string(row["id"].get<std::int64_t>());
            all[std::string(script) + " content " + id] = api.get(script, "get_content", {{key, id}}).json;
            all[std::string(script) + " modules " + id] = api.get(script, "get_module", {{key, id}}).json;
        }
    }
    // Copied like `rows` above, because the loop adds keys to `all`.
    const Json contracts = all["contracte.php"];
    for (const Json &row : contracts) {
        const std::string id = std::to_string(row["id"].get<std::int64_t>());
        all["documente.php " + id] = api.list("documente.php", {{"contract_id", id}});
    }
    // The signature and stamp come from auth.php rather than from a list, so they are fetched
    // apart.
    all["semnatura"] = api.get("auth.php", "get_semnatura").json;
    all["stampila"] = api.get("auth.php", "get_stampila").json;
    return all;
}

} // namespace testdata
