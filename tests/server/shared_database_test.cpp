// Several server processes on one PostgreSQL database, as a provider runs them behind a load
// balancer: whatever one process writes or counts, the others see.

#include "server_fixture.h"

#include <fstream>
#include <future>
#include <iterator>
#include <regex>
#include <set>
#include <thread>

namespace {

// Every account command and server in these tests runs with the test-only cheap password hashing.
const Environment fastHashing{{"SCRIVELA_TEST_FAST_PWHASH", "1"}};

// Each test gets its own temporary folder, a fresh store, two accounts created concurrently and
// two servers on the same database, each logging to its own file in the folder.
class SharedDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Checked before the store is built, because the TestStore constructor throws when the
        // PostgreSQL address is missing.
        SCRIVELA_SKIP_WITHOUT_BACKEND();
        m_store = std::make_unique<TestStore>(m_folder.path() / "data");
        // A SQLite run is skipped only after its store exists; the store is still destroyed with
        // the fixture.
        if (!m_store->isPostgres())
            GTEST_SKIP() << "a data folder serves one process; only PostgreSQL is shared";
        // Two commands that start at once on the empty database: their migrations take turns.
        auto other = std::async(std::launch::async, [this] { return newAccount("primul@firma.ro"); });
        // This call and the one on the other thread run at once against a database that neither
        // has migrated yet; both must exit with 0.
        newAccount("al-doilea@firma.ro");
        other.get();
        // The servers start only after both migrations finished, so neither competes with the
        // schema creation.
        for (int i = 0; i < 2; ++i)
            m_servers.push_back(std::make_unique<ServerProcess>(ServerProcess::Options{
                m_store->arguments(), m_folder.path() / ("server" + std::to_string(i) + ".log"), fastHashing}));
    }

    // at() throws for any index other than 0 or 1 instead of reading past the vector.
    [[nodiscard]] int port(int server) const { return m_servers.at(static_cast<std::size_t>(server))->port(); }

    // A new account; answers its e-mail address and first password.
    std::pair<std::string, std::string> newAccount(const std::string &email, bool superadmin = false) const
    {
        std::vector<std::string> arguments{"create-account", "--email", email};
        if (superadmin)
            arguments.push_back("--superadmin");
        const auto storage = m_store->arguments();
        // Storage options go right after the command name, e.g. create-account --database URL
        // --email X.
        arguments.insert(arguments.begin() + 1, storage.begin(), storage.end());
        const CommandResult result = runServerCommand(arguments, fastHashing);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // The generated password is the last stdout line; with no output it is empty and the
        // EXPECT above has already failed.
        return {email, result.outLines().empty() ? "" : result.outLines().back()};
    }

    // Logged in through the given server.
    ApiClient loggedIn(int server, const std::string &email, const std::string &password) const
    {
        ApiClient api(port(server));
        const ApiResponse response = api.post("auth.php", "login", {{"email", email}, {"parola", password}});
        EXPECT_TRUE(response.success()) << response.describe();
        // A failed login leaves the client without a token, so its later calls act as anonymous.
        if (response.success())
            api.setToken(response.data()["token"]);
        return api;
    }

    [[nodiscard]] const TestStore &store() const { return *m_store; }

private:
    // Declared first, so it is destroyed last: the servers stop first, then the database is
    // dropped, then the folder is removed.
    TempFolder m_folder;
    std::unique_ptr<TestStore> m_store;
    std::vector<std::unique_ptr<ServerProcess>> m_servers;
};

TEST_F(SharedDatabaseTest, RecordsAndSessionsOfOneServerAreTheOthers)
{
    const auto [email, password] = newAccount("impartit@firma.ro");
    const ApiClient first = loggedIn(0, email, password);
    // The same token used on the second server shows that sessions live in the shared database.
    const ApiClient second(port(1), first.token()); // the session opened on the first server

    const std::int64_t fromFirst = testdata::addClient(first, "Client scris prin primul");
    const std::int64_t fromSecond = testdata::addClient(second, "Client scris prin al doilea");
    // Both servers must list exactly the two ids, whichever server wrote each one.
    for (const ApiClient *api : {&first, &second}) {
        std::set<std::int64_t> listed;
        for (const Json &row : api->list("clienti.php"))
            listed.insert(row["id"].get<std::int64_t>());
        EXPECT_EQ(listed, (std::set<std::int64_t>{fromFirst, fromSecond}));
    }

    // Closing the other sessions on one server closes them on both.
    const ApiClient other = loggedIn(1, email, password);
    // The password change through the first session must end every other session of the account on
    // both servers; `second` carries that same token, so it stays valid.
    ASSERT_TRUE(
        first.post("auth.php", "change_password", {{"parola_veche", password}, {"parola_noua", "parola nouă comună"}})
            .success());
    EXPECT_EQ(ApiClient(port(0), other.token()).get("clienti.php", "list").status, 401);
    EXPECT_EQ(ApiClient(port(1), other.token()).get("clienti.php", "list").status, 401);
    EXPECT_TRUE(second.get("clienti.php", "list").success()) << "the session that changed the password stays";
}

TEST_F(SharedDatabaseTest, FailedLoginsCountedOnOneServerLockTheAccountOnTheOther)
{
    const auto [email, password] = newAccount("ghicit@firma.ro");
    // Five failures lock an account; they arrive at alternate servers.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Attempts 0, 2 and 4 go to server 0 and attempts 1 and 3 to server 1, so neither server
        // alone received five failures.
        const ApiResponse wrong =
            ApiClient(port(attempt % 2)).post("auth.php", "login", {{"email", email}, {"parola", "greșită"}});
        ASSERT_EQ(wrong.status, 401) << "attempt " << attempt << ": " << wrong.describe();
    }
    // After that even the right password is answered 429 by both servers.
    for (int server = 0; server < 2; ++server) {
        const ApiResponse locked =
            ApiClient(port(server)).post("auth.php", "login", {{"email", email}, {"parola", password}});
        EXPECT_EQ(locked.status, 429) << "server " << server << ": " << locked.describe();
    }
}

TEST_F(SharedDatabaseTest, AResetCodeSentThroughOneServerIsUsedThroughTheOther)
{
    const auto [email, password] = newAccount("uitat@firma.ro");
    ASSERT_TRUE(ApiClient(port(0)).post("auth.php", "recover_password", {{"email", email}}).success());
    std::string code;
    // If several outbox files hold a code, the one read last wins.
    for (const auto &entry : std::filesystem::directory_iterator(store().outbox())) {
        std::ifstream in(entry.path());
        const std::string message{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::smatch match;
        if (std::regex_search(message, match, std::regex(R"(Cod de resetare: (\d{8}))")))
            code = match[1];
    }
    ASSERT_FALSE(code.empty()) << "the message left the database through move-outbox";
    // The reset goes through server 1 and the following login through server 0.
    const ApiResponse reset = ApiClient(port(1)).post(
        "auth.php", "reset_password", {{"email", email}, {"token", code}, {"parola_noua", "parola după resetare"}});
    ASSERT_TRUE(reset.success()) << reset.describe();
    loggedIn(0, email, "parola după resetare");
}

TEST_F(SharedDatabaseTest, AFileUploadedThroughOneServerDownloadsThroughTheOther)
{
    const auto [email, password] = newAccount("fisiere@firma.ro");
    const ApiClient first = loggedIn(0, email, password);
    const ApiClient second(port(1), first.token());
    // A 300000-byte body, checked through the server that did not receive the upload.
    const std::string original(300000, 'x');
    const std::int64_t id = testdata::uploadDocument(first, "Document comun", original);
    EXPECT_EQ(second.download("documente_mele.php", id, first.token()).body, original);

    // Multi-byte UTF-8 around 1000 NUL bytes, so a body cut at the first zero or altered as text
    // fails the comparison.
    const std::string replacement = "ă" + std::string(1000, '\0') + "ț";
    ASSERT_TRUE(second
                    .post("documente_mele.php", "upload_blob",
                          {{"id", id}, {"fisier_nume", "nou.docx"}, {"fisier_base64", base64(replacement)}})
                    .success());
    EXPECT_EQ(first.download("documente_mele.php", id, first.token()).body, replacement);
    // Exactly one stored file row remains after the replacement.
    EXPECT_EQ(store().query("SELECT count(*) FROM fisiere"), std::vector<std::string>{"1"})
        << "the replaced file is gone";
}

TEST_F(SharedDatabaseTest, ACheckAndItsWriteDoNotInterleaveAcrossServers)
{
    const auto [adminEmail, adminPassword] = newAccount("admin-impartit@firma.ro", true);
    const ApiClient admin = loggedIn(0, adminEmail, adminPassword);
    const auto [email, password] = newAccount("clone@firma.ro");
    const ApiClient first = loggedIn(0, email, password);
    const ApiClient second(port(1), first.token());

    // Two clicks on "clone" that reach different servers at once make one copy.
    for (int round = 0; round < 8; ++round) {
        // Each round uses a new template, so eight rounds must leave exactly eight clones.
        const std::int64_t id = testdata::uploadGlobalTemplate(admin, "Model " + std::to_string(round), "octeți");
        ApiResponse answers[2];
        // The two clone requests run concurrently, one per server, on the same session.
        std::thread other([&] { answers[1] = second.post("templates_global.php", "clone", {{"id", id}}); });
        answers[0] = first.post("templates_global.php", "clone", {{"id", id}});
        other.join();
        // true counts as 1, so this asserts that exactly one of the two requests succeeded.
        EXPECT_EQ(answers[0].success() + answers[1].success(), 1)
            << answers[0].describe() << " / " << answers[1].describe();
    }
    EXPECT_EQ(first.list("templateuri.php").size(), 8u);
}

} // namespace
