// The process around the protocol: the command line, the demo, restarts, crashes in the middle of
// writes, the data folder, TLS and the password hashes at rest.

#include "server_fixture.h"

#include <httplib.h>
#include <signal.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace {

// Default environment for every command and server. Hashes created under it carry m=8, which
// AWeakTestHashIsUpgradedAtLogin looks for.
const Environment fastHashing{{"SCRIVELA_TEST_FAST_PWHASH", "1"}};

// Reads a whole file as bytes. A missing file yields an empty string because the stream simply
// fails, so a later find on the log reports not found.
std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A store of its own (a data folder, or a PostgreSQL database when the run chose it), with
// helpers to run the commands and the server on it.
class DataFolderTest : public ::testing::Test {
protected:
    // The skip check runs before the store is built, so a skipped test creates no store. store()
    // is valid only once SetUp has passed this point.
    void SetUp() override
    {
        SCRIVELA_SKIP_WITHOUT_BACKEND();
        m_store = std::make_unique<TestStore>(data());
    }

    // The data path lies inside the temporary folder. Several tests require it to stay absent
    // until a command creates it.
    [[nodiscard]] std::filesystem::path data() const { return m_folder.path() / "data"; }
    [[nodiscard]] std::filesystem::path log() const { return m_folder.path() / "server.log"; }
    [[nodiscard]] const TestStore &store() const { return *m_store; }

    std::unique_ptr<ServerProcess> startServer(const Environment &environment = fastHashing,
                                               const std::vector<std::string> &extra = {}) const
    {
        // Each server gets the store's arguments plus extra. Passing an environment replaces
        // fastHashing entirely; nothing is added to it.
        return std::make_unique<ServerProcess>(ServerProcess::Options{store().arguments(), log(), environment, extra});
    }

    CommandResult run(std::vector<std::string> arguments, const Environment &environment = fastHashing) const
    {
        const auto storage = store().arguments();
        // Store arguments go right after the command word. For example, {"create-account",
        // "--email", x} becomes create-account, the store arguments, --email, x. arguments must
        // therefore hold at least the command.
        arguments.insert(arguments.begin() + 1, storage.begin(), storage.end());
        return runServerCommand(arguments, environment);
    }

    std::string newAccount(const std::string &email) const
    {
        const CommandResult result = run({"create-account", "--email", email});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // The first password is the last output line. With no output, an empty string is returned
        // after the recorded exit-code failure.
        return result.outLines().empty() ? "" : result.outLines().back();
    }

    // Logs in on a new client and adopts the returned token. On failure the client is returned
    // without a token, after the expectation records the error.
    static ApiClient loggedIn(const ServerProcess &server, const std::string &email, const std::string &password)
    {
        ApiClient api(server.port());
        const ApiResponse response = api.post("auth.php", "login", {{"email", email}, {"parola", password}});
        EXPECT_TRUE(response.success()) << response.describe();
        if (response.success())
            api.setToken(response.data()["token"]);
        return api;
    }

private:
    TempFolder m_folder;
    std::unique_ptr<TestStore> m_store;
};

// Parameterised on the signal number, so the same stop sequence runs once for SIGTERM and once for
// SIGINT.
class StopSignalTest : public DataFolderTest, public ::testing::WithParamInterface<int> {};

// A 401 on an unauthenticated list shows the announced port serves the API. stop must then return
// exit code 0, and the log must contain the stop message.
TEST_P(StopSignalTest, ServerAnnouncesItselfAndStopsCleanly)
{
    auto server = startServer();
    EXPECT_EQ(server->announcedUrl(), "http://127.0.0.1:" + std::to_string(server->port()));
    EXPECT_EQ(ApiClient(server->port()).get("clienti.php", "list").status, 401) << "it answers";
    EXPECT_EQ(server->stop(GetParam()), 0);
    EXPECT_NE(readFile(log()).find("scrivela-server oprit."), std::string::npos);
}

// The name generator turns each signal number into a readable test name instead of an index.
INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto &info) { return info.param == SIGTERM ? "SIGTERM" : "SIGINT"; });

class CommandLineTest : public DataFolderTest {};

TEST_F(CommandLineTest, MistakesAreExplainedWithTheUsage)
{
    // The mistaken lines that name a data folder use this path, which must never come into
    // existence.
    const std::string folder = data().string();
    // Covers a missing or unknown command, options without values, a bad port, a certificate
    // without a key, extra flags, a zero quota, two store options together, a non-PostgreSQL
    // scheme, an empty database address and a move to the same folder.
    const std::vector<std::vector<std::string>> mistakes{
        {},
        {"fly"},
        {"serve"},
        {"serve", "--data"},
        {"serve", "--data", folder, "--listen", "fara-port"},
        {"serve", "--data", folder, "--listen", "127.0.0.1:99999"},
        {"serve", "--data", folder, "--tls-cert", "cert.pem"},
        {"serve", "--data", folder, "--verbose"},
        {"serve", "--data", folder, "--quota-per-subscriber", "0"},
        {"create-account", "--data", folder},
        {"seed-demo"},
        {"serve", "--data", folder, "--database", "postgresql://scrivela@127.0.0.1/scrivela"},
        {"serve", "--database", "mysql://scrivela@127.0.0.1/scrivela"},
        {"create-account", "--database", "", "--email", "a@b.ro"},
        {"move-outbox", "--data", folder, "--to", folder},
    };
    for (const auto &arguments : mistakes) {
        // runServerCommand is called directly, so no store arguments are added to these command
        // lines.
        const CommandResult result = runServerCommand(arguments, fastHashing);
        std::string joined;
        for (const auto &argument : arguments)
            joined += argument + " ";
        // Exit code 2 together with the usage text on stderr and an empty stdout marks a
        // command-line mistake.
        EXPECT_EQ(result.exitCode, 2) << joined;
        EXPECT_NE(result.err.find("Utilizare:"), std::string::npos) << joined;
        EXPECT_TRUE(result.out.empty()) << joined;
    }
    EXPECT_FALSE(std::filesystem::exists(data())) << "nothing was created";
}

TEST_F(CommandLineTest, UsageAndVersionAskedForAreAnswers)
{
    // The --version pattern accepts two or three numeric parts, followed by exactly one newline.
    const std::pair<std::vector<std::string>, std::regex> asked[] = {
        {{"--help"}, std::regex("^Utilizare:\n  scrivela-server serve ")},
        {{"-h"}, std::regex("^Utilizare:\n  scrivela-server serve ")},
        {{"--version"}, std::regex("^scrivela-server [0-9]+\\.[0-9]+(\\.[0-9]+)?\n$")},
    };
    for (const auto &[arguments, answer] : asked) {
        const CommandResult result = runServerCommand(arguments, fastHashing);
        EXPECT_EQ(result.exitCode, 0) << arguments[0];
        EXPECT_TRUE(std::regex_search(result.out, answer)) << arguments[0] << ": " << result.out;
        // stderr must stay empty, because help that was asked for is an answer and not a mistake.
        EXPECT_TRUE(result.err.empty()) << arguments[0] << ": " << result.err;
    }
    EXPECT_FALSE(std::filesystem::exists(data())) << "nothing was created";
}

TEST_F(CommandLineTest, ANetworkAddressIsServedOnlyOverTls)
{
    // A wildcard IPv4 address, a LAN address, the IPv6 wildcard and a host name must each be
    // refused with exit code 2 when the TLS options are missing.
    for (const char *address : {"0.0.0.0:0", "192.168.1.20:8787", "[::]:0", "scrivela.example.ro:443"}) {
        const CommandResult result = run({"serve", "--listen", address});
        EXPECT_EQ(result.exitCode, 2) << address;
        EXPECT_NE(result.err.find("--tls-cert"), std::string::npos) << address << ": " << result.err;
        EXPECT_NE(result.err.find("--tls-key"), std::string::npos) << address << ": " << result.err;
        EXPECT_TRUE(result.out.empty()) << address << " announced nothing";
    }
    EXPECT_FALSE(std::filesystem::exists(data())) << "refused before anything was created";

    // With a certificate named, the same address gets past the rule (here to the missing file).
    const CommandResult withTls =
        run({"serve", "--listen", "0.0.0.0:0", "--tls-cert", "lipsa.pem", "--tls-key", "lipsa.key"});
    // Exit code 1, a runtime failure, rather than 2, a usage error, shows that the address rule
    // passed and loading the files failed.
    EXPECT_EQ(withTls.exitCode, 1);
    EXPECT_NE(withTls.err.find("Certificatul sau cheia TLS nu pot fi încărcate"), std::string::npos) << withTls.err;
}

TEST_F(CommandLineTest, AnUnreachableDatabaseIsRefusedWithoutShowingItsPassword)
{
    // The database address points at port 1 on loopback, where the connection is expected to fail.
    // The password must appear on neither output stream.
    const std::string password = "parola-secreta-a-bazei";
    const CommandResult result =
        runServerCommand({"create-account", "--database", "postgresql://scrivela:" + password + "@127.0.0.1:1/scrivela",
                          "--email", "a@firma.ro"},
                         fastHashing);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Nu mă pot conecta la baza de date PostgreSQL"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(password), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find(password), std::string::npos) << result.out;
}

TEST_F(CommandLineTest, TheDatabaseAddressMayLeaveServerUserAndPasswordToThePgVariables)
{
    // Only a PostgreSQL store can move its host, user and password into PG environment variables.
    if (!store().isPostgres())
        GTEST_SKIP() << "a PostgreSQL address";
    // arguments holds a shortened database address, and variables holds the PG values left out of
    // it. Both reach the command and the server.
    const auto [arguments, variables] = store().argumentsWithPgVariables();
    Environment environment = fastHashing;
    environment.insert(variables.begin(), variables.end());
    std::vector<std::string> command{"create-account", "--email", "pg@firma.ro"};
    command.insert(command.begin() + 1, arguments.begin(), arguments.end());
    const CommandResult created = runServerCommand(command, environment);
    ASSERT_EQ(created.exitCode, 0) << created.err;

    // The server gets the same shortened address and variables. Logging in with the printed
    // password shows it found the account that the command created.
    ServerProcess server({arguments, log(), environment});
    loggedIn(server, "pg@firma.ro", created.outLines().back());
    // The test store's own connection sees exactly this one account, so the command and the server
    // wrote to the same database.
    EXPECT_EQ(store().query("SELECT email FROM abonati"), std::vector<std::string>{"pg@firma.ro"})
        << "the same database";
    // The password given only through PGPASSWORD must not appear in the server log.
    EXPECT_EQ(readFile(log()).find(variables.at("PGPASSWORD")), std::string::npos);
}

TEST_F(CommandLineTest, CreateAccountPrintsTheFirstPasswordAloneOnTheLastLine)
{
    // --denumire and --superadmin must reach the account, as the login data checked below shows.
    const CommandResult result =
        run({"create-account", "--email", "sef@firma.ro", "--denumire", "SC Firma SRL", "--superadmin"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto lines = result.outLines();
    ASSERT_GE(lines.size(), 2u);
    // Sixteen characters drawn from letters and the digits 2 to 9, exactly as this pattern allows.
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex("[A-Za-z2-9]{16}"))) << lines.back();

    auto server = startServer();
    ApiClient api(server->port());
    const ApiResponse logged = api.post("auth.php", "login", {{"email", "sef@firma.ro"}, {"parola", lines.back()}});
    ASSERT_TRUE(logged.success()) << logged.describe();
    // A password printed by create-account is marked as a default one, so login reports
    // parola_default true.
    EXPECT_EQ(logged.data()["parola_default"], true);
    EXPECT_EQ(logged.data()["abonat"]["denumire"], "SC Firma SRL");
    EXPECT_EQ(logged.data()["abonat"]["is_superadmin"], true);

    // The same address in different letter case is refused as a duplicate with exit code 1, and
    // the first password still works afterwards.
    const CommandResult again = run({"create-account", "--email", "SEF@firma.ro"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("Există deja un cont"), std::string::npos) << again.err;
    EXPECT_TRUE(api.post("auth.php", "login", {{"email", "sef@firma.ro"}, {"parola", lines.back()}}).success());

    // An address without an @ is refused with exit code 1, not the usage code 2.
    const CommandResult invalid = run({"create-account", "--email", "fara-arond"});
    EXPECT_EQ(invalid.exitCode, 1);
    EXPECT_NE(invalid.err.find("nu este validă"), std::string::npos) << invalid.err;
}

// Reads the stored hash straight from the store. It must start with the Argon2id prefix and must
// not contain the password in plain text.
TEST_F(CommandLineTest, StoredPasswordsAreArgon2idHashesOnly)
{
    const std::string password = newAccount("hash@firma.ro");
    const auto hashes = store().query("SELECT parola_hash FROM abonati");
    ASSERT_EQ(hashes.size(), 1u);
    EXPECT_EQ(hashes[0].rfind("$argon2id$", 0), 0u) << hashes[0];
    EXPECT_EQ(hashes[0].find(password), std::string::npos);
}

// The account is created under fastHashing, so its hash carries m=8. A login on a server started
// with the variable set to 0 must rewrite the hash with m=65536. A second such server must still
// accept the password against the new hash.
TEST_F(CommandLineTest, AWeakTestHashIsUpgradedAtLogin)
{
    const std::string password = newAccount("vechi@firma.ro");
    const auto hashOf = [&] { return store().query("SELECT parola_hash FROM abonati").at(0); };
    EXPECT_NE(hashOf().find("m=8,"), std::string::npos) << hashOf();
    {
        // The block ends the server before the hash is read again.
        auto server = startServer({{"SCRIVELA_TEST_FAST_PWHASH", "0"}});
        loggedIn(*server, "vechi@firma.ro", password);
    }
    EXPECT_NE(hashOf().find("m=65536,"), std::string::npos) << "the interactive cost: " << hashOf();
    auto server = startServer({{"SCRIVELA_TEST_FAST_PWHASH", "0"}});
    loggedIn(*server, "vechi@firma.ro", password);
}

// A login, an upload and a password recovery create the database, a stored file and an outbox
// message. Every entry under the data folder must then have no group or other permission bits.
TEST_F(CommandLineTest, EverythingWrittenToTheDataFolderIsPrivate)
{
    if (store().isPostgres())
        GTEST_SKIP() << "the PostgreSQL form writes no data folder";
    const std::string password = newAccount("privat@firma.ro");
    {
        auto server = startServer();
        const ApiClient api = loggedIn(*server, "privat@firma.ro", password);
        testdata::uploadDocument(api, "Privat", "octeți");
        ASSERT_TRUE(
            ApiClient(server->port()).post("auth.php", "recover_password", {{"email", "privat@firma.ro"}}).success());
    }
    std::size_t checked = 0;
    // recursive_directory_iterator visits folders and files alike, so both must be private. Owner
    // bits are not checked.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(data())) {
        const auto permissions = entry.status().permissions();
        EXPECT_EQ(permissions & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
                  std::filesystem::perms::none)
            << entry.path();
        ++checked;
    }
    // Requiring at least five entries keeps the loop from passing over an almost empty folder.
    EXPECT_GE(checked, 5u) << "database, stored file, outbox message and their folders";
}

// The second serve must be refused with exit code 1, while the first server keeps answering, as
// its 401 on an unauthenticated list shows.
TEST_F(CommandLineTest, OneServerPerDataFolder)
{
    if (store().isPostgres())
        GTEST_SKIP() << "any number of servers share a PostgreSQL database (shared_database_test.cpp)";
    auto server = startServer();
    const CommandResult second = run({"serve", "--listen", "127.0.0.1:0"});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find("folosește deja dosarul"), std::string::npos) << second.err;
    EXPECT_EQ(ApiClient(server->port()).get("clienti.php", "list").status, 401) << "the first one still serves";
}

// The stored version is set to 99. The refusal must leave it at 99, unchanged by any migration.
TEST_F(CommandLineTest, ADatabaseFromANewerServerIsLeftAlone)
{
    store().setSchemaVersion(99);
    const CommandResult result = run({"serve", "--listen", "127.0.0.1:0"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("mai nouă decât acest server"), std::string::npos) << result.err;
    EXPECT_EQ(store().schemaVersion(), 99);
}

class DemoTest : public DataFolderTest {
protected:
    struct Credentials {
        std::string email;
        std::string password;
    };

    // Parses the seed-demo output. The second-to-last line must be "email: <address>" and the last
    // "parola: <16 characters>". On any mismatch the failures are recorded and empty strings are
    // returned, so callers continue without indexing errors.
    Credentials seed()
    {
        const CommandResult result = run({"seed-demo"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const auto lines = result.outLines();
        EXPECT_GE(lines.size(), 2u);
        std::smatch email;
        std::smatch password;
        // These guards keep indexing valid when the command printed fewer than two lines.
        const std::string emailLine = lines.size() >= 2 ? lines[lines.size() - 2] : "";
        const std::string passwordLine = lines.empty() ? "" : lines.back();
        EXPECT_TRUE(std::regex_match(emailLine, email, std::regex("email: (\\S+@\\S+)"))) << emailLine;
        EXPECT_TRUE(std::regex_match(passwordLine, password, std::regex("parola: (\\S{16})"))) << passwordLine;
        return {email.size() > 1 ? email[1].str() : "", password.size() > 1 ? password[1].str() : ""};
    }

    // Maps each list script to its row count. Comparing two such maps is how a repeated seed is
    // shown to add no rows.
    static std::map<std::string, std::size_t> counts(const ApiClient &api)
    {
        std::map<std::string, std::size_t> sizes;
        for (const char *script : {"clienti.php", "categorii.php", "servicii.php", "module.php", "module_pv.php",
                                   "module_adresa.php", "contracte.php", "procese_verbale.php", "adrese.php",
                                   "documente_mele.php", "templates_global.php", "templateuri.php"})
            sizes[script] = api.list(script).size();
        return sizes;
    }
};

// Seeding twice must keep the same email and give a new password that replaces the old one. It
// must also duplicate no rows and leave open sessions working.
TEST_F(DemoTest, DemoIsCreatedOnceWithSampleDataAndAFreshPasswordEachRun)
{
    const Credentials first = seed();
    auto server = startServer();
    const ApiClient api = loggedIn(*server, first.email, first.password);
    const auto before = counts(api);
    for (const auto &[script, size] : before)
        EXPECT_GE(size, 1u) << script << " has sample rows";
    // Beyond one row per list, there must be at least three clients, three contracts and three
    // global templates.
    EXPECT_GE(before.at("clienti.php"), 3u);
    EXPECT_GE(before.at("contracte.php"), 3u);
    EXPECT_GE(before.at("templates_global.php"), 3u);

    const ApiResponse login =
        ApiClient(server->port()).post("auth.php", "login", {{"email", first.email}, {"parola", first.password}});
    // A separate client sends this login, so api's own session is left as it is.
    EXPECT_EQ(login.data()["parola_default"], false) << "the demo opens without a forced password change";

    // Every contract, PV and letter has modules attached, and they use the placeholders.
    for (const auto &[script, key] :
         {std::pair{"contracte.php", "contract_id"}, std::pair{"procese_verbale.php", "pv_id"},
          std::pair{"adrese.php", "adresa_id"}}) {
        // Every contract, PV and letter row is checked, with its id sent as a string query
        // parameter.
        for (const Json &row : api.list(script)) {
            const Json modules =
                api.get(script, "get_module", {{key, std::to_string(row["id"].get<std::int64_t>())}}).data();
            ASSERT_FALSE(modules.empty()) << script;
            std::string text;
            for (const Json &module : modules)
                text += module["continut"].get<std::string>();
            // "{{" anywhere in the joined module texts shows that placeholders are present.
            EXPECT_NE(text.find("{{"), std::string::npos) << script;
        }
    }

    // The server keeps running while seed-demo writes to the same store, so the second run's
    // effects are read through the live server.
    const Credentials second = seed();
    EXPECT_EQ(second.email, first.email);
    EXPECT_NE(second.password, first.password);
    EXPECT_EQ(counts(api), before) << "a second run duplicates nothing";
    // After the second seed, the first password is rejected with 401.
    EXPECT_EQ(ApiClient(server->port())
                  .post("auth.php", "login", {{"email", first.email}, {"parola", first.password}})
                  .status,
              401);
    EXPECT_TRUE(ApiClient(server->port())
                    .post("auth.php", "login", {{"email", second.email}, {"parola", second.password}})
                    .success());
    // api's token from before the reseed must still be accepted.
    EXPECT_TRUE(api.get("clienti.php", "list").success()) << "the demo's open sessions stay";
}

// Downloads each global template as t<id>.docx and converts them all in one headless soffice run.
// Each resulting text must be longer than 50 bytes and still contain a run of underscores.
TEST_F(DemoTest, DemoTemplatesAreWordDocumentsLibreOfficeCanRead)
{
    SCRIVELA_SKIP_WITHOUT_PROGRAM("soffice");
    const Credentials demo = seed();
    auto server = startServer();
    const ApiClient api = loggedIn(*server, demo.email, demo.password);
    const Json templates = api.list("templates_global.php");
    ASSERT_FALSE(templates.empty());

    TempFolder work;
    for (const Json &row : templates) {
        const ApiResponse file = api.download("templates_global.php", row["id"], api.token());
        ASSERT_EQ(file.status, 200);
        std::ofstream(work.path() / ("t" + std::to_string(row["id"].get<int>()) + ".docx"), std::ios::binary)
            << file.body;
    }
    // A UserInstallation inside the temporary folder gives soffice a fresh profile there. Output
    // goes to out/ as t<id>.txt.
    const std::string command = "cd '" + work.path().string() + "' && soffice -env:UserInstallation=file://" +
                                (work.path() / "profile").string() +
                                " --headless --convert-to txt:Text --outdir out *.docx >/dev/null 2>&1";
    // A nonzero shell exit fails the test before any text file is read.
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const Json &row : templates) {
        const std::string text = readFile(work.path() / "out" / ("t" + std::to_string(row["id"].get<int>()) + ".txt"));
        EXPECT_GT(text.size(), 50u) << row["denumire"];
        EXPECT_NE(text.find("____"), std::string::npos) << "the form's blanks survive: " << text;
    }
}

// The local date `days` from today, counted as the demo counts it.
std::string localDate(int days)
{
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    // Setting the hour to noon and tm_isdst to -1 lets mktime normalise an out-of-range day
    // without a daylight-saving shift moving the date. For example, day 1 minus one gives day 0,
    // which becomes the last day of the previous month.
    day.tm_mday += days;
    day.tm_hour = 12;
    day.tm_isdst = -1;
    std::mktime(&day);
    // YYYY-MM-DD needs 11 bytes with its terminator, which fits in 16.
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &day);
    return text;
}

// The key is the string value itself, or the JSON text for any other type, so null counts under
// "null" and the number 12 under "12".
std::map<std::string, int> countBy(const Json &rows, const std::string &key)
{
    std::map<std::string, int> counts;
    for (const Json &row : rows)
        ++counts[row[key].is_string() ? row[key].get<std::string>() : row[key].dump()];
    return counts;
}

bool anyRow(const Json &rows, const std::function<bool(const Json &)> &test)
{
    return std::any_of(rows.begin(), rows.end(), test);
}

// The one row whose `key` is `value`; null (and a failure) when there is not exactly one.
Json rowWith(const Json &rows, const std::string &key, const std::string &value)
{
    Json found;
    int count = 0;
    for (const Json &row : rows)
        if (row[key] == value) {
            found = row;
            ++count;
        }
    EXPECT_EQ(count, 1) << key << " = " << value;
    return count == 1 ? found : Json();
}

// The register's order: newest registration date first (the start date when there is none); on one
// day, whole numbers larger first, other numbers greater text first.
bool comesFirstInRegister(const Json &a, const Json &b)
{
    const auto day = [](const Json &row) {
        return row["data_inregistrare"].is_string() ? row["data_inregistrare"].get<std::string>()
                                                    : row["data_inceput"].get<std::string>();
    };
    if (day(a) != day(b))
        return day(a) > day(b);
    // "Whole" means 1 to 18 digits, which stoll cannot overflow. For example, "10" comes before
    // "9" by number, while "C-9" comes before "C-10" because '9' is greater than '1' as text. A
    // whole number paired with a non-whole one is compared as text.
    static const std::regex whole("\\d{1,18}");
    const std::string numberA = a["numar_contract"];
    const std::string numberB = b["numar_contract"];
    if (std::regex_match(numberA, whole) && std::regex_match(numberB, whole))
        return std::stoll(numberA) > std::stoll(numberB);
    return numberA > numberB;
}

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels; // RGBA, row by row
};

// Reads the four bytes starting at at as a big-endian unsigned value. The caller must keep at + 4
// within the string.
std::uint32_t bigEndian(const std::string &bytes, std::size_t at)
{
    return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

// Undoes the PNG row filters (none, sub, up, average, Paeth) of 8-bit RGBA rows in place.
bool unfilter(std::vector<std::uint8_t> &raw, std::uint32_t width, std::uint32_t height,
              std::vector<std::uint8_t> &pixels)
{
    const std::size_t stride = std::size_t(width) * 4;
    pixels.assign(stride * height, 0);
    for (std::size_t y = 0; y < height; ++y) {
        // Each raw row is one filter-type byte followed by width*4 sample bytes, so row y starts
        // at y*(stride+1).
        const std::uint8_t filter = raw[y * (stride + 1)];
        const std::uint8_t *in = &raw[y * (stride + 1) + 1];
        std::uint8_t *out = &pixels[y * stride];
        const std::uint8_t *above = y > 0 ? &pixels[(y - 1) * stride] : nullptr;
        for (std::size_t x = 0; x < stride; ++x) {
            // Neighbours are one pixel, four bytes, back in the same channel. Outside the image
            // they count as 0, as the PNG filters define.
            const int left = x >= 4 ? out[x - 4] : 0;
            const int up = above ? above[x] : 0;
            const int upLeft = above && x >= 4 ? above[x - 4] : 0;
            const int estimate = left + up - upLeft;
            const int pa = std::abs(estimate - left), pb = std::abs(estimate - up), pc = std::abs(estimate - upLeft);
            // Paeth picks the neighbour closest to left+up-upLeft, with ties going to left and
            // then up. For example, left 10, up 20 and upLeft 15 give an estimate of 15 and
            // distances 5, 5 and 0, so upLeft wins.
            const int paeth = pa <= pb && pa <= pc ? left : (pb <= pc ? up : upLeft);
            // Average uses integer division, which rounds down because both operands are
            // non-negative.
            const int predictions[] = {0, left, up, (left + up) / 2, paeth};
            // A filter type above 4 makes the whole image undecodable.
            if (filter > 4)
                return false;
            // Converting to uint8_t wraps the sum modulo 256, as the filters require.
            out[x] = std::uint8_t(in[x] + predictions[filter]);
        }
    }
    return true;
}

// An 8-bit RGBA PNG whose chunks all carry correct checksums; nothing for anything else.
std::optional<RgbaImage> decodeRgbaPng(const std::string &bytes)
{
    // Anything that does not start with the eight-byte PNG signature is rejected at once.
    if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        return std::nullopt;
    RgbaImage image;
    std::string packed;
    bool ended = false;
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so 12 bytes of
    // framing. The loop stops at IEND or when fewer than 12 bytes remain.
    for (std::size_t at = 8; !ended && at + 12 <= bytes.size();) {
        const std::uint32_t length = bigEndian(bytes, at);
        // A length that reaches past the end rejects the file before any substring is taken.
        if (at + 12 + length > bytes.size())
            return std::nullopt;
        const std::string typed = bytes.substr(at + 4, 4 + length);
        // The CRC covers the type and the data but not the length, which is why typed starts at at
        // + 4.
        if (crc32(0, reinterpret_cast<const Bytef *>(typed.data()), uInt(typed.size())) !=
            bigEndian(bytes, at + 8 + length))
            return std::nullopt;
        const std::string type = typed.substr(0, 4);
        const std::string data = typed.substr(4);
        if (type == "IHDR") {
            // Header data is 13 bytes: width, height, then five bytes that must match exactly.
            // Only the layout the function comment names gets through to unfilter.
            if (data.size() != 13 || data.substr(8) != std::string("\x08\x06\x00\x00\x00", 5))
                return std::nullopt;
            image.width = bigEndian(data, 0);
            image.height = bigEndian(data, 4);
        }
        // IDAT data from every chunk is joined in order, because the zlib stream may be split
        // across several chunks.
        packed += type == "IDAT" ? data : "";
        ended = type == "IEND";
        at += 12 + length;
    }
    // Without IEND the file counts as truncated.
    if (!ended || image.width == 0 || image.height == 0)
        return std::nullopt;
    // The inflated size is fixed in advance: height rows of one filter byte plus width*4 bytes.
    // For example, a 2×2 image needs 2 × (1 + 8) = 18 bytes, and any other inflated size rejects
    // the image.
    std::vector<std::uint8_t> raw(std::size_t(image.height) * (1 + std::size_t(image.width) * 4));
    uLongf rawSize = uLongf(raw.size());
    if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef *>(packed.data()), uLong(packed.size())) !=
            Z_OK ||
        rawSize != raw.size() || !unfilter(raw, image.width, image.height, image.pixels))
        return std::nullopt;
    return image;
}

// The demo, seeded and logged in.
class DemoDataTest : public DemoTest {
protected:
    // If the base SetUp skipped or failed, seeding is not attempted. Otherwise each test starts
    // with the demo seeded, a server running and a logged-in client, all of which live as long as
    // the fixture.
    void SetUp() override
    {
        DemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const Credentials demo = seed();
        m_server = startServer();
        m_api = std::make_unique<ApiClient>(loggedIn(*m_server, demo.email, demo.password));
    }

    [[nodiscard]] const ApiClient &api() const { return *m_api; }

private:
    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<ApiClient> m_api;
};

// The demo must hold every status and an active contract that ended yesterday. It must also hold a
// monthly contract with integer regeneration fields, and the pairs 9/10 and C-9/C-10, each sharing
// a registration date but the two pairs on different dates. That way both the numeric and the text
// branch of the register order occur.
TEST_F(DemoDataTest, RegistersShowEveryStatusAndTheCasesOfTheirOrder)
{
    const Json contracts = api().list("contracte.php");
    const auto contractStatuses = countBy(contracts, "status");
    for (const char *status : {"draft", "activ", "expirat", "reziliat", "suspendat"})
        EXPECT_GE(contractStatuses.count(status), 1u) << "a contract in status " << status;
    EXPECT_TRUE(anyRow(contracts, [](const Json &row) {
        return row["status"] == "activ" && row["data_sfarsit"] == localDate(-1);
    })) << "an active contract that ended yesterday";
    EXPECT_TRUE(anyRow(contracts, [](const Json &row) {
        return row["tip_periodicitate"] == "lunar" && row["luna_regenerare"].is_number_integer() &&
               row["an_regenerare"].is_number_integer();
    })) << "a monthly contract";
    // rowWith fails the test unless exactly one row carries that number.
    const Json nine = rowWith(contracts, "numar_contract", "9");
    const Json ten = rowWith(contracts, "numar_contract", "10");
    const Json textNine = rowWith(contracts, "numar_contract", "C-9");
    const Json textTen = rowWith(contracts, "numar_contract", "C-10");
    EXPECT_EQ(nine["data_inregistrare"], ten["data_inregistrare"]);
    EXPECT_EQ(textNine["data_inregistrare"], textTen["data_inregistrare"]);
    EXPECT_NE(nine["data_inregistrare"], textNine["data_inregistrare"]);

    const Json pvs = api().list("procese_verbale.php");
    const auto pvStatuses = countBy(pvs, "status");
    for (const char *status : {"draft", "finalizat", "trimis"})
        EXPECT_GE(pvStatuses.count(status), 1u) << "a PV in status " << status;
    EXPECT_TRUE(anyRow(pvs, [](const Json &row) { return row["perioada_referinta_luna"] == 12; }))
        << "a PV of December";
    EXPECT_TRUE(anyRow(pvs, [](const Json &row) {
        return row["perioada_referinta_luna"].is_null() && row["perioada_referinta_an"].is_null();
    })) << "a PV without a reference period";

    const Json letters = api().list("adrese.php");
    const auto letterStatuses = countBy(letters, "status");
    for (const char *status : {"draft", "trimisa", "arhivata"})
        EXPECT_GE(letterStatuses.count(status), 1u) << "a letter in status " << status;
    EXPECT_TRUE(anyRow(letters, [](const Json &row) {
        return row["client_id"].is_null() && row["destinatar"].is_string() &&
               !row["destinatar"].get<std::string>().empty();
    })) << "a letter to an addressee who is not a client";
    // Letters 7 and 12 share a date, which gives the letter register its same-day case.
    EXPECT_EQ(rowWith(letters, "numar_adresa", "7")["data_adresa"],
              rowWith(letters, "numar_adresa", "12")["data_adresa"]);
}

// Sorts the contracts with comesFirstInRegister to find the one the register shows first. It then
// checks the saved content: sections from attached modules with their placeholders filled,
// followed by exactly one signatories entry at the end.
TEST_F(DemoDataTest, TheRegistersFirstContractHasSavedContentStoredAsTheAppSavesIt)
{
    Json contracts = api().list("contracte.php");
    ASSERT_FALSE(contracts.empty());
    std::sort(contracts.begin(), contracts.end(), comesFirstInRegister);
    const Json first = contracts.front();
    const std::string id = std::to_string(first["id"].get<std::int64_t>());

    std::set<std::int64_t> attached;
    for (const Json &module : api().get("contracte.php", "get_module", {{"contract_id", id}}).data())
        attached.insert(module["modul_id"].get<std::int64_t>());
    const Json content = api().get("contracte.php", "get_content", {{"contract_id", id}}).data();
    ASSERT_TRUE(content.is_array() && content.size() >= 2) << content.dump();

    // value() with a null default keeps a missing key from throwing, so the comparison simply
    // fails instead.
    const Json &signatories = content.back();
    EXPECT_EQ(signatories.value("_semnatari", Json()), true);
    EXPECT_EQ(signatories.value("beneficiar", Json()), first["client_denumire"]);
    for (const char *key : {"prestator", "beneficiar_functie"})
        EXPECT_TRUE(signatories.value(key, Json()).is_string() &&
                    !signatories.value(key, Json()).get<std::string>().empty())
            << key;
    for (const char *key : {"aplica_semnatura", "aplica_stampila"})
        EXPECT_TRUE(signatories.value(key, Json()).is_boolean()) << key;
    // Every entry before the last must be a plain section with a title, text without "{{", and the
    // id of a module attached to this contract.
    for (std::size_t i = 0; i + 1 < content.size(); ++i) {
        const Json &section = content[i];
        EXPECT_FALSE(section.contains("_semnatari")) << "one signatories entry, at the end";
        EXPECT_TRUE(section.value("titlu", Json()).is_string()) << section.dump();
        ASSERT_TRUE(section.value("continut", Json()).is_string()) << section.dump();
        EXPECT_EQ(section.value("continut", Json()).get<std::string>().find("{{"), std::string::npos)
            << "placeholders are filled: " << section.dump();
        EXPECT_TRUE(attached.contains(section.value("modul_id", Json()).get<std::int64_t>()))
            << "a section of an attached module";
    }

    // The raw stored column is compared before and after saving back the content just read.
    // Equality shows that the stored form is what a save of that content produces.
    const std::string query = "SELECT continut_json FROM contracte WHERE id = " + id;
    const auto stored = store().query(query);
    ASSERT_TRUE(
        api().post("contracte.php", "save_content", {{"contract_id", first["id"]}, {"continut", content}}).success());
    EXPECT_EQ(store().query(query), stored) << "saving it again as the app would changes nothing";
}

// For each slot the image is fetched, decoded and counted. pixels.size() counts four bytes per
// pixel, so dividing it by 8 demands more than half the pixels fully transparent; a 100×50 image
// needs over 2500. More than 200 pixels must have alpha of at least 128. No visible pixel may
// stray from its ink: the signature needs blue above red, the stamp red above blue. The same bytes
// are then uploaded back.
TEST_F(DemoDataTest, SignatureAndStampAreTransparentPngsInTheirInk)
{
    for (const auto &[slot, blueInk] : {std::pair{"semnatura", true}, std::pair{"stampila", false}}) {
        const ApiResponse answer = api().get("auth.php", std::string("get_") + slot);
        ASSERT_TRUE(answer.success() && answer.data().is_object()) << slot << ": " << answer.describe();
        const auto image = decodeRgbaPng(unbase64(answer.data()["imagine"]));
        ASSERT_TRUE(image) << slot << " is a well-formed RGBA PNG";
        std::size_t transparent = 0;
        std::size_t inked = 0;
        std::size_t offColour = 0;
        for (std::size_t at = 0; at < image->pixels.size(); at += 4) {
            const std::uint8_t red = image->pixels[at], blue = image->pixels[at + 2], alpha = image->pixels[at + 3];
            transparent += alpha == 0 ? 1 : 0;
            inked += alpha >= 128 ? 1 : 0;
            offColour += alpha > 0 && (blueInk ? blue <= red : red <= blue) ? 1 : 0;
        }
        EXPECT_GT(transparent, image->pixels.size() / 8) << slot << " has a transparent ground";
        EXPECT_GT(inked, 200u) << slot << " has visible ink";
        EXPECT_EQ(offColour, 0u) << slot;
        EXPECT_TRUE(
            api().post("auth.php", std::string("upload_") + slot, {{"imagine", answer.data()["imagine"]}}).success())
            << "the server's image check accepts " << slot;
    }
}

// Requires at least five library categories, one of them with two or more templates, plus entries
// both cloned and not cloned. Own templates need three types, one not from the library. Documents
// need four types, draft and finalised ones, one undated and one numbered. Every listed file must
// then download with status 200 and the size its row reports.
TEST_F(DemoDataTest, EveryLibraryScreenHasSeveralEntriesWithTheirFiles)
{
    const Json library = api().list("templates_global.php");
    const auto categories = countBy(library, "categorie");
    EXPECT_GE(categories.size(), 5u);
    EXPECT_TRUE(std::any_of(categories.begin(), categories.end(), [](const auto &category) {
        return category.second >= 2;
    })) << "a category with several templates";
    EXPECT_TRUE(anyRow(library, [](const Json &row) { return row["deja_clonat"] == true; }));
    EXPECT_TRUE(anyRow(library, [](const Json &row) { return row["deja_clonat"] == false; }));

    const Json templates = api().list("templateuri.php");
    EXPECT_GE(countBy(templates, "tip").size(), 3u);
    EXPECT_TRUE(anyRow(templates, [](const Json &row) { return row["template_global_id"].is_null(); }))
        << "a template of one's own";

    const Json documents = api().list("documente_mele.php");
    EXPECT_GE(countBy(documents, "tip").size(), 4u);
    const auto statuses = countBy(documents, "status");
    EXPECT_TRUE(statuses.contains("draft") && statuses.contains("finalizat"));
    EXPECT_TRUE(anyRow(documents, [](const Json &row) { return row["data_document"].is_null(); }))
        << "a document without a date";
    EXPECT_TRUE(anyRow(documents, [](const Json &row) { return row["numar_document"].is_string(); }))
        << "a numbered document";

    for (const auto &[script, rows] :
         {std::pair{"templates_global.php", library}, std::pair{"templateuri.php", templates},
          std::pair{"documente_mele.php", documents}})
        for (const Json &row : rows) {
            const ApiResponse file = api().download(script, row["id"], api().token());
            EXPECT_EQ(file.status, 200) << script << " " << row["id"];
            // The byte count of the download must equal fisier_dimensiune, so the listed size and
            // the stored file agree.
            EXPECT_EQ(static_cast<std::int64_t>(file.body.size()), row["fisier_dimensiune"].get<std::int64_t>())
                << script << " " << row["id"];
        }
}

class RestartTest : public DataFolderTest {};

// Builds data of several kinds, takes a snapshot and the session token, then stops the server with
// SIGTERM. A new server on the same store must give the same snapshot to the old token and return
// the document bytes unchanged.
TEST_F(RestartTest, DataAndSessionsSurviveARestart)
{
    const std::string password = newAccount("restart@firma.ro");
    Json before;
    std::string token;
    std::int64_t document = 0;
    {
        auto server = startServer();
        ApiClient api = loggedIn(*server, "restart@firma.ro", password);
        const std::int64_t client = testdata::addClient(api, "Client persistent");
        const std::int64_t contract = testdata::addContract(api, client);
        const std::int64_t module = testdata::addModule(api, "module.php");
        ASSERT_TRUE(api.post("contracte.php", "set_module",
                             {{"contract_id", contract}, {"module", {{{"modul_id", module}, {"ordine", 0}}}}})
                        .success());
        ASSERT_TRUE(api.post("contracte.php", "save_content",
                             {{"contract_id", contract}, {"continut", {{{"titlu", "Rămâne"}}}}})
                        .success());
        ASSERT_TRUE(api.post("auth.php", "upload_stampila", {{"imagine", base64(tinyPng())}}).success());
        document = testdata::uploadDocument(api, "Persistent", "octeți păstrați");
        before = testdata::snapshot(api);
        token = api.token();
        // stop must exit with 0, so this restart follows an orderly shutdown rather than a kill.
        ASSERT_EQ(server->stop(SIGTERM), 0);
    }
    auto server = startServer();
    // A new client that carries the old token without logging in shows that sessions survive the
    // restart.
    const ApiClient api(server->port(), token);
    EXPECT_EQ(testdata::snapshot(api), before);
    EXPECT_EQ(api.download("documente_mele.php", document, token).body, "octeți păstrați");
}

// Three writer threads add clients, upload documents and overwrite one contract's content, while
// the main thread waits for 60 writes, or 20 seconds, and then kills the server. Each writer
// records only what the server acknowledged. After a restart every acknowledged client and
// document must exist with its bytes, the content must be one whole version no older than the last
// acknowledged one, and writing must still work.
TEST_F(RestartTest, AServerKilledInTheMiddleOfWritesRestartsConsistent)
{
    const std::string password = newAccount("crash@firma.ro");
    auto server = startServer();
    const ApiClient setup = loggedIn(*server, "crash@firma.ro", password);
    const std::string &token = setup.token();
    const std::int64_t contract = testdata::addContract(setup, testdata::addClient(setup));

    // Several threads write here, so every change is made under the mutex.
    struct Acknowledged {
        std::mutex mutex;
        std::vector<std::int64_t> clients;
        std::map<std::int64_t, std::string> documents;
        int lastContentVersion = -1;
    } acknowledged;
    // contentVersion hands out increasing numbers, so the stored content shows which save last
    // reached the store.
    std::atomic<int> contentVersion = 0;
    std::atomic<bool> running = true;
    std::atomic<int> writes = 0;
    const int port = server->port();

    // Each version gives 50 sections of 2000 copies of one letter, chosen by version % 26, plus
    // the version number. For example, version 3 fills every section with 'd'. A stored content
    // therefore matches exactly one contentFor result.
    const auto contentFor = [](int version) {
        Json blocks = Json::array();
        for (int i = 0; i < 50; ++i)
            blocks.push_back({{"titlu", "Secțiunea " + std::to_string(i)},
                              {"continut", std::string(2000, 'a' + version % 26)},
                              {"versiune", version}});
        return blocks;
    };
    std::vector<std::thread> writers;
    for (int w = 0; w < 3; ++w) {
        writers.emplace_back([&, w] {
            const ApiClient api(port, token);
            for (int round = 0; running; ++round) {
                ApiResponse response;
                if (w == 0) {
                    response = api.post("clienti.php", "add", {{"denumire", "Client " + std::to_string(round)}});
                    if (response.success()) {
                        std::lock_guard lock(acknowledged.mutex);
                        acknowledged.clients.push_back(response.data()["id"]);
                    }
                } else if (w == 1) {
                    // The size grows by one byte each round and the letter cycles, so each
                    // acknowledged document has distinct bytes to compare after the restart.
                    const std::string bytes(100000 + round, static_cast<char>('A' + round % 26));
                    response = api.post("documente_mele.php", "upload",
                                        {{"titlu", "Doc " + std::to_string(round)},
                                         {"fisier_nume", "d.docx"},
                                         {"fisier_base64", base64(bytes)}});
                    if (response.success()) {
                        std::lock_guard lock(acknowledged.mutex);
                        acknowledged.documents[response.data()["id"]] = bytes;
                    }
                } else {
                    // The version is taken before sending, so its number is known even if the
                    // reply never arrives.
                    const int version = ++contentVersion;
                    response = api.post("contracte.php", "save_content",
                                        {{"contract_id", contract}, {"continut", contentFor(version)}});
                    if (response.success()) {
                        std::lock_guard lock(acknowledged.mutex);
                        acknowledged.lastContentVersion = version;
                    }
                }
                // Status 0 means the connection failed, which is taken as the kill. The thread
                // stops without counting that write.
                if (response.status == 0)
                    return; // the server is gone
                ++writes;
            }
        });
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls every 20 ms until 60 writes are counted or 20 seconds have passed.
    while (writes < 60 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The kill comes before running is cleared, so the writers are still sending when the server
    // dies.
    server->kill();
    running = false;
    for (std::thread &writer : writers)
        writer.join();
    // With fewer than 60 writes the kill did not land on a busy server, and the rest of the test
    // is skipped.
    ASSERT_GE(writes, 60) << "the writers got going";

    // PostgreSQL checks its own pages and enforces every foreign key as it writes.
    if (!store().isPostgres()) {
        // These checks run before any restart, so they see the store exactly as the kill left it.
        ASSERT_EQ(store().query("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        EXPECT_TRUE(store().query("PRAGMA foreign_key_check").empty());
    }

    server = startServer();
    const ApiClient api(server->port(), token);
    std::set<std::int64_t> clients;
    for (const Json &row : api.list("clienti.php"))
        clients.insert(row["id"].get<std::int64_t>());
    for (std::int64_t id : acknowledged.clients)
        EXPECT_TRUE(clients.contains(id)) << "acknowledged client " << id << " was lost";
    std::set<std::int64_t> listedDocuments;
    for (const Json &row : api.list("documente_mele.php")) {
        listedDocuments.insert(row["id"].get<std::int64_t>());
        const ApiResponse file = api.download("documente_mele.php", row["id"], token);
        EXPECT_EQ(file.status, 200) << "every listed document has its file";
        EXPECT_EQ(static_cast<std::int64_t>(file.body.size()), row["fisier_dimensiune"].get<std::int64_t>());
    }
    for (const auto &[id, bytes] : acknowledged.documents) {
        EXPECT_TRUE(listedDocuments.contains(id)) << "acknowledged document " << id << " was lost";
        EXPECT_EQ(api.download("documente_mele.php", id, token).body, bytes);
    }
    const Json content = api.get("contracte.php", "get_content", {{"contract_id", std::to_string(contract)}}).data();
    // When no save was acknowledged, the content may be either the original or a save whose reply
    // was lost, so it is checked only when one was acknowledged.
    if (acknowledged.lastContentVersion >= 0) {
        ASSERT_TRUE(content.is_array());
        ASSERT_EQ(content.size(), 50u) << "the content is one whole version";
        const int stored = content[0]["versiune"];
        // A stored version above the acknowledged one is allowed, because a save can commit just
        // before the kill and lose its reply.
        EXPECT_GE(stored, acknowledged.lastContentVersion);
        // Equality with contentFor(stored) shows that no section comes from a different version.
        EXPECT_EQ(content, contentFor(stored));
    }
    // Writing still works after the crash.
    EXPECT_GT(testdata::addClient(api, "După repornire"), 0);
}

class TlsTest : public DataFolderTest {};

TEST_F(TlsTest, ServesHttpsWithTheGivenCertificate)
{
    SCRIVELA_SKIP_WITHOUT_PROGRAM("openssl");
    TempFolder keys;
    const auto certificate = keys.path() / "cert.pem";
    const auto key = keys.path() / "key.pem";
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" +
                                key.string() + "' -out '" + certificate.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string password = newAccount("tls@firma.ro");
    auto server = startServer(fastHashing, {"--tls-cert", certificate.string(), "--tls-key", key.string()});
    EXPECT_EQ(server->announcedUrl(), "https://127.0.0.1:" + std::to_string(server->port()));

    httplib::SSLClient client("127.0.0.1", server->port());
    // Certificate verification is turned off because the certificate is self-signed.
    client.enable_server_certificate_verification(false);
    const auto result = client.Post("/scrivela/api/auth.php?action=login",
                                    Json{{"email", "tls@firma.ro"}, {"parola", password}}.dump(), "application/json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(Json::parse(result->body)["success"], true);
    // A plain-HTTP client on the same port must not get the 401 an HTTP listener would give an
    // unauthenticated list.
    EXPECT_NE(ApiClient(server->port()).get("clienti.php", "list").status, 401) << "plain http is not answered";
}

} // namespace
