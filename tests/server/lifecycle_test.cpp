// The process around the protocol: the command line, the demo, restarts, crashes in the middle of
// writes, the data folder, TLS and the password hashes at rest.

#include "server_fixture.h"

#include <httplib.h>
#include <sqlite3.h>
#include <signal.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace {

const Environment fastHashing{{"SCRIVELA_TEST_FAST_PWHASH", "1"}};

// Read-only look at the server's database, for what the protocol cannot show.
std::vector<std::string> queryColumn(const std::filesystem::path &database, const std::string &sql)
{
    sqlite3 *db = nullptr;
    std::vector<std::string> values;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
                values.emplace_back(text ? text : "");
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return values;
}

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A data folder of its own, with helpers to run the commands and the server on it.
class DataFolderTest : public ::testing::Test {
protected:
    [[nodiscard]] std::filesystem::path data() const { return m_folder.path() / "data"; }
    [[nodiscard]] std::filesystem::path log() const { return m_folder.path() / "server.log"; }

    std::unique_ptr<ServerProcess> startServer(const Environment &environment = fastHashing,
                                               const std::vector<std::string> &extra = {}) const
    {
        return std::make_unique<ServerProcess>(ServerProcess::Options{data(), log(), environment, extra});
    }

    CommandResult run(std::vector<std::string> arguments, const Environment &environment = fastHashing) const
    {
        arguments.insert(arguments.begin() + 1, {"--data", data().string()});
        return runServerCommand(arguments, environment);
    }

    std::string newAccount(const std::string &email) const
    {
        const CommandResult result = run({"create-account", "--email", email});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result.outLines().empty() ? "" : result.outLines().back();
    }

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
};

class StopSignalTest : public DataFolderTest, public ::testing::WithParamInterface<int> {};

TEST_P(StopSignalTest, ServerAnnouncesItselfAndStopsCleanly)
{
    auto server = startServer();
    EXPECT_EQ(server->announcedUrl(), "http://127.0.0.1:" + std::to_string(server->port()));
    EXPECT_EQ(ApiClient(server->port()).get("clienti.php", "list").status, 401) << "it answers";
    EXPECT_EQ(server->stop(GetParam()), 0);
    EXPECT_NE(readFile(log()).find("scrivela-server oprit."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto &info) { return info.param == SIGTERM ? "SIGTERM" : "SIGINT"; });

class CommandLineTest : public DataFolderTest {};

TEST_F(CommandLineTest, MistakesAreExplainedWithTheUsage)
{
    const std::string folder = data().string();
    const std::vector<std::vector<std::string>> mistakes{
        {},
        {"fly"},
        {"serve"},
        {"serve", "--data"},
        {"serve", "--data", folder, "--listen", "fara-port"},
        {"serve", "--data", folder, "--listen", "127.0.0.1:99999"},
        {"serve", "--data", folder, "--tls-cert", "cert.pem"},
        {"serve", "--data", folder, "--verbose"},
        {"create-account", "--data", folder},
        {"seed-demo"},
    };
    for (const auto &arguments : mistakes) {
        const CommandResult result = runServerCommand(arguments, fastHashing);
        std::string joined;
        for (const auto &argument : arguments)
            joined += argument + " ";
        EXPECT_EQ(result.exitCode, 2) << joined;
        EXPECT_NE(result.err.find("Utilizare:"), std::string::npos) << joined;
        EXPECT_TRUE(result.out.empty()) << joined;
    }
    EXPECT_FALSE(std::filesystem::exists(data())) << "nothing was created";
}

TEST_F(CommandLineTest, ANetworkAddressIsServedOnlyOverTls)
{
    for (const char *address : {"0.0.0.0:0", "192.168.1.20:8787", "[::]:0", "scrivela.example.ro:443"}) {
        const CommandResult result = run({"serve", "--listen", address});
        EXPECT_EQ(result.exitCode, 2) << address;
        EXPECT_NE(result.err.find("--tls-cert"), std::string::npos) << address << ": " << result.err;
        EXPECT_NE(result.err.find("--tls-key"), std::string::npos) << address << ": " << result.err;
        EXPECT_TRUE(result.out.empty()) << address << " announced nothing";
    }
    EXPECT_FALSE(std::filesystem::exists(data())) << "refused before anything was created";

    // With a certificate named, the same address gets past the rule (here to the missing file).
    const CommandResult withTls = run({"serve", "--listen", "0.0.0.0:0", "--tls-cert", "lipsa.pem", "--tls-key", "lipsa.key"});
    EXPECT_EQ(withTls.exitCode, 1);
    EXPECT_NE(withTls.err.find("Certificatul sau cheia TLS nu pot fi încărcate"), std::string::npos) << withTls.err;
}

TEST_F(CommandLineTest, CreateAccountPrintsTheFirstPasswordAloneOnTheLastLine)
{
    const CommandResult result = run({"create-account", "--email", "sef@firma.ro", "--denumire", "SC Firma SRL", "--superadmin"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto lines = result.outLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex("[A-Za-z2-9]{16}"))) << lines.back();

    auto server = startServer();
    ApiClient api(server->port());
    const ApiResponse logged = api.post("auth.php", "login", {{"email", "sef@firma.ro"}, {"parola", lines.back()}});
    ASSERT_TRUE(logged.success()) << logged.describe();
    EXPECT_EQ(logged.data()["parola_default"], true);
    EXPECT_EQ(logged.data()["abonat"]["denumire"], "SC Firma SRL");
    EXPECT_EQ(logged.data()["abonat"]["is_superadmin"], true);

    const CommandResult again = run({"create-account", "--email", "SEF@firma.ro"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("Există deja un cont"), std::string::npos) << again.err;
    EXPECT_TRUE(api.post("auth.php", "login", {{"email", "sef@firma.ro"}, {"parola", lines.back()}}).success());

    const CommandResult invalid = run({"create-account", "--email", "fara-arond"});
    EXPECT_EQ(invalid.exitCode, 1);
    EXPECT_NE(invalid.err.find("nu este validă"), std::string::npos) << invalid.err;
}

TEST_F(CommandLineTest, StoredPasswordsAreArgon2idHashesOnly)
{
    const std::string password = newAccount("hash@firma.ro");
    const auto hashes = queryColumn(data() / "scrivela.db", "SELECT parola_hash FROM abonati");
    ASSERT_EQ(hashes.size(), 1u);
    EXPECT_EQ(hashes[0].rfind("$argon2id$", 0), 0u) << hashes[0];
    EXPECT_EQ(hashes[0].find(password), std::string::npos);
}

TEST_F(CommandLineTest, AWeakTestHashIsUpgradedAtLogin)
{
    const std::string password = newAccount("vechi@firma.ro");
    const auto hashOf = [&] { return queryColumn(data() / "scrivela.db", "SELECT parola_hash FROM abonati").at(0); };
    EXPECT_NE(hashOf().find("m=8,"), std::string::npos) << hashOf();
    {
        auto server = startServer({{"SCRIVELA_TEST_FAST_PWHASH", "0"}});
        loggedIn(*server, "vechi@firma.ro", password);
    }
    EXPECT_NE(hashOf().find("m=65536,"), std::string::npos) << "the interactive cost: " << hashOf();
    auto server = startServer({{"SCRIVELA_TEST_FAST_PWHASH", "0"}});
    loggedIn(*server, "vechi@firma.ro", password);
}

TEST_F(CommandLineTest, EverythingWrittenToTheDataFolderIsPrivate)
{
    const std::string password = newAccount("privat@firma.ro");
    {
        auto server = startServer();
        const ApiClient api = loggedIn(*server, "privat@firma.ro", password);
        testdata::uploadDocument(api, "Privat", "octeți");
        ASSERT_TRUE(ApiClient(server->port()).post("auth.php", "recover_password", {{"email", "privat@firma.ro"}}).success());
    }
    std::size_t checked = 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(data())) {
        const auto permissions = entry.status().permissions();
        EXPECT_EQ(permissions & (std::filesystem::perms::group_all | std::filesystem::perms::others_all), std::filesystem::perms::none)
            << entry.path();
        ++checked;
    }
    EXPECT_GE(checked, 5u) << "database, stored file, outbox message and their folders";
}

TEST_F(CommandLineTest, OneServerPerDataFolder)
{
    auto server = startServer();
    const CommandResult second = run({"serve", "--listen", "127.0.0.1:0"});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find("folosește deja dosarul"), std::string::npos) << second.err;
    EXPECT_EQ(ApiClient(server->port()).get("clienti.php", "list").status, 401) << "the first one still serves";
}

TEST_F(CommandLineTest, ADatabaseFromANewerServerIsLeftAlone)
{
    std::filesystem::create_directories(data());
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((data() / "scrivela.db").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const CommandResult result = run({"serve", "--listen", "127.0.0.1:0"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("mai nouă decât acest server"), std::string::npos) << result.err;
    EXPECT_EQ(queryColumn(data() / "scrivela.db", "PRAGMA user_version").at(0), "99");
}

class DemoTest : public DataFolderTest {
protected:
    struct Credentials {
        std::string email;
        std::string password;
    };

    Credentials seed()
    {
        const CommandResult result = run({"seed-demo"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const auto lines = result.outLines();
        EXPECT_GE(lines.size(), 2u);
        std::smatch email;
        std::smatch password;
        const std::string emailLine = lines.size() >= 2 ? lines[lines.size() - 2] : "";
        const std::string passwordLine = lines.empty() ? "" : lines.back();
        EXPECT_TRUE(std::regex_match(emailLine, email, std::regex("email: (\\S+@\\S+)"))) << emailLine;
        EXPECT_TRUE(std::regex_match(passwordLine, password, std::regex("parola: (\\S{16})"))) << passwordLine;
        return {email.size() > 1 ? email[1].str() : "", password.size() > 1 ? password[1].str() : ""};
    }

    static std::map<std::string, std::size_t> counts(const ApiClient &api)
    {
        std::map<std::string, std::size_t> sizes;
        for (const char *script : {"clienti.php", "categorii.php", "servicii.php", "module.php", "module_pv.php", "module_adresa.php",
                                   "contracte.php", "procese_verbale.php", "adrese.php", "documente_mele.php", "templates_global.php",
                                   "templateuri.php"})
            sizes[script] = api.list(script).size();
        return sizes;
    }
};

TEST_F(DemoTest, DemoIsCreatedOnceWithSampleDataAndAFreshPasswordEachRun)
{
    const Credentials first = seed();
    auto server = startServer();
    const ApiClient api = loggedIn(*server, first.email, first.password);
    const auto before = counts(api);
    for (const auto &[script, size] : before)
        EXPECT_GE(size, 1u) << script << " has sample rows";
    EXPECT_GE(before.at("clienti.php"), 3u);
    EXPECT_GE(before.at("contracte.php"), 3u);
    EXPECT_GE(before.at("templates_global.php"), 3u);

    const ApiResponse login = ApiClient(server->port()).post("auth.php", "login", {{"email", first.email}, {"parola", first.password}});
    EXPECT_EQ(login.data()["parola_default"], false) << "the demo opens without a forced password change";

    // Every contract, PV and letter has modules attached, and they use the placeholders.
    for (const auto &[script, key] : {std::pair{"contracte.php", "contract_id"}, std::pair{"procese_verbale.php", "pv_id"},
                                      std::pair{"adrese.php", "adresa_id"}}) {
        for (const Json &row : api.list(script)) {
            const Json modules = api.get(script, "get_module", {{key, std::to_string(row["id"].get<std::int64_t>())}}).data();
            ASSERT_FALSE(modules.empty()) << script;
            std::string text;
            for (const Json &module : modules)
                text += module["continut"].get<std::string>();
            EXPECT_NE(text.find("{{"), std::string::npos) << script;
        }
    }

    const Credentials second = seed();
    EXPECT_EQ(second.email, first.email);
    EXPECT_NE(second.password, first.password);
    EXPECT_EQ(counts(api), before) << "a second run duplicates nothing";
    EXPECT_EQ(ApiClient(server->port()).post("auth.php", "login", {{"email", first.email}, {"parola", first.password}}).status, 401);
    EXPECT_TRUE(ApiClient(server->port()).post("auth.php", "login", {{"email", second.email}, {"parola", second.password}}).success());
    EXPECT_TRUE(api.get("clienti.php", "list").success()) << "the demo's open sessions stay";
}

TEST_F(DemoTest, DemoTemplatesAreWordDocumentsLibreOfficeCanRead)
{
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const Credentials demo = seed();
    auto server = startServer();
    const ApiClient api = loggedIn(*server, demo.email, demo.password);
    const Json templates = api.list("templates_global.php");
    ASSERT_FALSE(templates.empty());

    TempFolder work;
    for (const Json &row : templates) {
        const ApiResponse file = api.download("templates_global.php", row["id"], api.token());
        ASSERT_EQ(file.status, 200);
        std::ofstream(work.path() / ("t" + std::to_string(row["id"].get<int>()) + ".docx"), std::ios::binary) << file.body;
    }
    const std::string command = "cd '" + work.path().string() + "' && soffice -env:UserInstallation=file://" +
                                (work.path() / "profile").string() +
                                " --headless --convert-to txt:Text --outdir out *.docx >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const Json &row : templates) {
        const std::string text = readFile(work.path() / "out" / ("t" + std::to_string(row["id"].get<int>()) + ".txt"));
        EXPECT_GT(text.size(), 50u) << row["denumire"];
        EXPECT_NE(text.find("____"), std::string::npos) << "the form's blanks survive: " << text;
    }
}

class RestartTest : public DataFolderTest {};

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
        ASSERT_TRUE(api.post("contracte.php", "set_module", {{"contract_id", contract}, {"module", {{{"modul_id", module}, {"ordine", 0}}}}}).success());
        ASSERT_TRUE(api.post("contracte.php", "save_content", {{"contract_id", contract}, {"continut", {{{"titlu", "Rămâne"}}}}}).success());
        ASSERT_TRUE(api.post("auth.php", "upload_stampila", {{"imagine", base64(tinyPng())}}).success());
        document = testdata::uploadDocument(api, "Persistent", "octeți păstrați");
        before = testdata::snapshot(api);
        token = api.token();
        ASSERT_EQ(server->stop(SIGTERM), 0);
    }
    auto server = startServer();
    const ApiClient api(server->port(), token);
    EXPECT_EQ(testdata::snapshot(api), before);
    EXPECT_EQ(api.download("documente_mele.php", document, token).body, "octeți păstrați");
}

TEST_F(RestartTest, AServerKilledInTheMiddleOfWritesRestartsConsistent)
{
    const std::string password = newAccount("crash@firma.ro");
    auto server = startServer();
    const ApiClient setup = loggedIn(*server, "crash@firma.ro", password);
    const std::string token = setup.token();
    const std::int64_t contract = testdata::addContract(setup, testdata::addClient(setup));

    struct Acknowledged {
        std::mutex mutex;
        std::vector<std::int64_t> clients;
        std::map<std::int64_t, std::string> documents;
        int lastContentVersion = -1;
    } acknowledged;
    std::atomic<int> contentVersion = 0;
    std::atomic<bool> running = true;
    std::atomic<int> writes = 0;
    const int port = server->port();

    const auto contentFor = [](int version) {
        Json blocks = Json::array();
        for (int i = 0; i < 50; ++i)
            blocks.push_back({{"titlu", "Secțiunea " + std::to_string(i)}, {"continut", std::string(2000, 'a' + version % 26)}, {"versiune", version}});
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
                    const std::string bytes(100000 + round, static_cast<char>('A' + round % 26));
                    response = api.post("documente_mele.php", "upload",
                                        {{"titlu", "Doc " + std::to_string(round)}, {"fisier_nume", "d.docx"}, {"fisier_base64", base64(bytes)}});
                    if (response.success()) {
                        std::lock_guard lock(acknowledged.mutex);
                        acknowledged.documents[response.data()["id"]] = bytes;
                    }
                } else {
                    const int version = ++contentVersion;
                    response = api.post("contracte.php", "save_content", {{"contract_id", contract}, {"continut", contentFor(version)}});
                    if (response.success()) {
                        std::lock_guard lock(acknowledged.mutex);
                        acknowledged.lastContentVersion = version;
                    }
                }
                if (response.status == 0)
                    return; // the server is gone
                ++writes;
            }
        });
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (writes < 60 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    server->kill();
    running = false;
    for (std::thread &writer : writers)
        writer.join();
    ASSERT_GE(writes, 60) << "the writers got going";

    ASSERT_EQ(queryColumn(data() / "scrivela.db", "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    EXPECT_TRUE(queryColumn(data() / "scrivela.db", "PRAGMA foreign_key_check").empty());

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
    if (acknowledged.lastContentVersion >= 0) {
        ASSERT_TRUE(content.is_array());
        ASSERT_EQ(content.size(), 50u) << "the content is one whole version";
        const int stored = content[0]["versiune"];
        EXPECT_GE(stored, acknowledged.lastContentVersion);
        EXPECT_EQ(content, contentFor(stored));
    }
    // Writing still works after the crash.
    EXPECT_GT(testdata::addClient(api, "După repornire"), 0);
}

class TlsTest : public DataFolderTest {};

TEST_F(TlsTest, ServesHttpsWithTheGivenCertificate)
{
    if (std::system("command -v openssl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "openssl is not installed";
    TempFolder keys;
    const auto certificate = keys.path() / "cert.pem";
    const auto key = keys.path() / "key.pem";
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" + key.string() +
                                "' -out '" + certificate.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string password = newAccount("tls@firma.ro");
    auto server = startServer(fastHashing, {"--tls-cert", certificate.string(), "--tls-key", key.string()});
    EXPECT_EQ(server->announcedUrl(), "https://127.0.0.1:" + std::to_string(server->port()));

    httplib::SSLClient client("127.0.0.1", server->port());
    client.enable_server_certificate_verification(false);
    const auto result = client.Post("/scrivela/api/auth.php?action=login",
                                    Json{{"email", "tls@firma.ro"}, {"parola", password}}.dump(), "application/json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(Json::parse(result->body)["success"], true);
    EXPECT_NE(ApiClient(server->port()).get("clienti.php", "list").status, 401) << "plain http is not answered";
}

} // namespace
