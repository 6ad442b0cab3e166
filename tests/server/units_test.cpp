// Rules of the server that the protocol cannot show, tested on the server's own code: which
// addresses count as local, how a storage quota is written on the command line, when the weak
// test hashes are allowed, how the hashing slots are shared, that a password reset checks its
// code before it hashes, how a stored file is read while it is being replaced, how result rows
// and strings are written as JSON, and the settings a PostgreSQL address is connected with.

#include "accounts/accounts.h"
#include "accounts/passwords.h"
#include "accounts/server_secret.h"
#include "command_line.h"
#include "common/api_error.h"
#include "common/client_address.h"
#include "common/json.h"
#include "http/router.h"
#include "http/sessions.h"
#include "scripts/file_table.h"
#include "scripts/scripts.h"
#include "server_process.h"
#include "storage/login_throttle.h"
#include "storage/outbox.h"
#include "storage/postgres_address.h"
#include "storage/sqlite.h"
#include "storage/storage.h"
#include "storage/storage_quota.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace {

TEST(ListenAddress, OnlyAddressesOfThisMachineCountAsLocal)
{
    const std::pair<const char *, bool> hosts[] = {
        {"127.0.0.1", true},
        {"127.45.6.7", true},
        {"localhost", true},
        {"LocalHost", true},
        {"::1", true},
        {"::ffff:127.0.0.1", true},
        {"0.0.0.0", false},
        {"::", false},
        {"192.168.1.20", false},
        {"10.0.0.1", false},
        {"128.0.0.1", false},
        {"::2", false},
        {"::ffff:10.0.0.1", false},
        {"127.0.0.1.nip.io", false},
        {"localhost.example.ro", false},
        {"", false},
    };
    for (const auto &[host, local] : hosts)
        EXPECT_EQ(isLoopbackHost(host), local) << "'" << host << "'";
}

TEST(QuotaOption, IsAPositiveSizeWithAnOptionalBinaryUnit)
{
    const std::pair<std::vector<std::string>, std::int64_t> accepted[] = {
        {{}, std::int64_t{1} << 30},
        {{"--quota-per-subscriber", "1"}, 1},
        {{"--quota-per-subscriber", "65536"}, 65536},
        {{"--quota-per-subscriber", "64K"}, 64 * 1024},
        {{"--quota-per-subscriber", "64k"}, 64 * 1024},
        {{"--quota-per-subscriber", "512M"}, std::int64_t{512} << 20},
        {{"--quota-per-subscriber", "3G"}, std::int64_t{3} << 30},
        {{"--quota-per-subscriber", "1000000000"}, 1000000000},
        {{"--quota-per-subscriber", "8589934591G"}, std::int64_t{8589934591} << 30},
    };
    for (const auto &[option, limit] : accepted) {
        std::vector<std::string> arguments{"serve", "--data", "date"};
        arguments.insert(arguments.end(), option.begin(), option.end());
        const Command command = parseCommandLine(arguments);
        ASSERT_TRUE(std::holds_alternative<ServeCommand>(command));
        EXPECT_EQ(std::get<ServeCommand>(command).quotaPerSubscriber, limit) << (option.empty() ? "" : option[1]);
    }
    for (const char *refused :
         {"0", "0K", "", "K", "-5", "1.5G", "12KB", "2T", "1 G", "8589934592G", "9999999999999999999"}) {
        try {
            (void)parseCommandLine({"serve", "--data", "date", "--quota-per-subscriber", refused});
            ADD_FAILURE() << "'" << refused << "' was accepted";
        } catch (const std::invalid_argument &error) {
            EXPECT_NE(std::string(error.what()).find("--quota-per-subscriber"), std::string::npos) << error.what();
        }
    }
}

TEST(TestHashCost, OnlyABuildForTestsAcceptsTheWeakCost)
{
    using Cost = PasswordHasher::Cost;
    EXPECT_EQ(PasswordHasher::costFor(nullptr, true), Cost::Interactive);
    EXPECT_EQ(PasswordHasher::costFor("0", true), Cost::Interactive);
    EXPECT_EQ(PasswordHasher::costFor("1", true), Cost::TestMinimal);
    EXPECT_EQ(PasswordHasher::costFor(nullptr, false), Cost::Interactive);
    EXPECT_EQ(PasswordHasher::costFor("0", false), Cost::Interactive);
    try {
        (void)PasswordHasher::costFor("1", false);
        ADD_FAILURE() << "a release build accepted the weak test cost";
    } catch (const std::runtime_error &error) {
        EXPECT_NE(std::string(error.what()).find("SCRIVELA_TEST_FAST_PWHASH"), std::string::npos) << error.what();
    }
}

TEST(HashingSlots, OtherWorkNeverTakesTheSlotKeptForLogins)
{
    struct Case {
        int busy;
        int busyOtherWork;
        HashPurpose purpose;
        bool admitted;
    };
    const HashingSlots::Limits limits{.capacity = 3, .keptForLogins = 1};
    const Case cases[] = {
        {0, 0, HashPurpose::OtherWork, true},  {1, 1, HashPurpose::OtherWork, true},
        {2, 2, HashPurpose::OtherWork, false}, {2, 2, HashPurpose::Login, true},
        {2, 0, HashPurpose::OtherWork, true},  {2, 1, HashPurpose::OtherWork, true},
        {3, 0, HashPurpose::Login, false},     {3, 2, HashPurpose::Login, false},
        {3, 0, HashPurpose::OtherWork, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HashingSlots::admits(limits, c.busy, c.busyOtherWork, c.purpose), c.admitted)
            << c.busy << " busy, " << c.busyOtherWork << " by other work, asking for "
            << (c.purpose == HashPurpose::Login ? "a login" : "other work");
}

TEST(HashingSlots, ALoginGetsItsSlotWhileOtherWorkHoldsTheRest)
{
    HashingSlots slots({.capacity = 2, .keptForLogins = 1});
    const auto otherWork = slots.acquire(HashPurpose::OtherWork);
    const auto login = slots.acquire(HashPurpose::Login); // would wait forever if other work had taken it
}

// Freed slots go to the logins in the order they came, and to other work only when no login
// waits, in its own order; other work still never takes the slot kept for logins.
TEST(HashingSlots, FreedSlotsGoToLoginsInTheirOrderBeforeOtherWork)
{
    HashingSlots slots({.capacity = 2, .keptForLogins = 1});
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> admitted;
    std::set<std::string> letGo;
    const auto waitUntil = [&](auto condition) {
        std::unique_lock lock(mutex);
        changed.wait(lock, condition);
    };
    // Each caller holds its slot until it is let go.
    std::map<std::string, std::thread> callers;
    const auto call = [&](const std::string &name, HashPurpose purpose) {
        callers.emplace(name, std::thread([&, name, purpose] {
                            const auto held = slots.acquire(purpose);
                            {
                                std::lock_guard lock(mutex);
                                admitted.push_back(name);
                            }
                            changed.notify_all();
                            waitUntil([&] { return letGo.count(name) > 0; });
                        }));
    };
    // Lets a caller go and waits until its slot is free again.
    const auto finish = [&](const std::string &name) {
        {
            std::lock_guard lock(mutex);
            letGo.insert(name);
        }
        changed.notify_all();
        callers.at(name).join();
    };
    // Both slots taken; then five callers line up one after the other.
    call("held 1", HashPurpose::Login);
    waitUntil([&] { return admitted.size() == 1; });
    call("held 2", HashPurpose::Login);
    waitUntil([&] { return admitted.size() == 2; });
    const std::pair<std::string, HashPurpose> arrivals[] = {{"other 1", HashPurpose::OtherWork},
                                                            {"login 1", HashPurpose::Login},
                                                            {"login 2", HashPurpose::Login},
                                                            {"other 2", HashPurpose::OtherWork},
                                                            {"login 3", HashPurpose::Login}};
    int lined = 0;
    for (const auto &[name, purpose] : arrivals) {
        call(name, purpose);
        ++lined;
        while (slots.waiting() < lined)
            std::this_thread::yield();
    }
    const std::vector<std::string> expected{"held 1", "held 2", "login 1", "login 2", "login 3", "other 1", "other 2"};
    // Each slot freed, oldest holder first, goes to the next in that order.
    for (std::size_t next = 2; next < 6; ++next) {
        finish(expected[next - 2]);
        waitUntil([&] { return admitted.size() == next + 1; });
    }
    // A slot is free, but "other 2" may not take it beside "other 1": it is kept for logins.
    finish("login 3");
    EXPECT_EQ(slots.waiting(), 1);
    finish("other 1");
    waitUntil([&] { return admitted.size() == expected.size(); });
    EXPECT_EQ(admitted, expected);
    finish("other 2");
}

TEST(HashingSlots, WorkThatLimitsLeaveWithoutAnySlotIsRefusedRatherThanKeptWaiting)
{
    HashingSlots slots({.capacity = 1, .keptForLogins = 1});
    EXPECT_THROW((void)slots.acquire(HashPurpose::OtherWork), std::logic_error);
    const auto login = slots.acquire(HashPurpose::Login);
}

// auth.php on a backend whose hasher gives work other than logins no slot at all: any hash
// outside a login fails with std::logic_error instead of an answer.
class LoginsOnlyBackend : public ::testing::Test {
protected:
    LoginsOnlyBackend()
    {
        registerAuthScript(m_router, m_backend);
        auto access = m_storage.lock();
        // Made through the login slot, the only one this hasher has.
        insertAccount(access.db(), {.email = email, .passwordIsDefault = false},
                      m_hasher.hash(password, HashPurpose::Login));
    }

    Reply call(const std::string &action, Json body)
    {
        RequestContext request({}, std::move(body), std::nullopt, "", "127.0.0.1");
        return m_router.find("auth.php", action)->handler(request);
    }

    const std::string email = "resetare@firma.ro";
    const std::string password = "parola de azi";

private:
    TempFolder m_folder;
    Storage m_storage{m_folder.path() / "data"};
    PasswordHasher m_hasher{PasswordHasher::Cost::TestMinimal, {.capacity = 1, .keptForLogins = 1}};
    Sessions m_sessions{std::chrono::hours(1)};
    LoginThrottle m_throttle{
        {.maxFailures = 5, .window = std::chrono::minutes(15), .lockout = std::chrono::minutes(15)},
        {.maxFailures = 100, .window = std::chrono::minutes(15), .lockout = std::chrono::minutes(15)}};
    FolderOutbox m_outbox{m_folder.path() / "outbox"};
    ServerSecret m_secret = ServerSecret::loadOrCreate(m_folder.path() / "data" / "secret.key");
    StorageQuota m_quota{StorageQuota::defaultLimit};
    Backend m_backend{m_storage, m_hasher, m_sessions, m_throttle, m_outbox, m_secret, m_quota};
    Router m_router;
};

TEST_F(LoginsOnlyBackend, AResetWithAWrongCodeIsRefusedWithoutHashing)
{
    ASSERT_TRUE(call("recover_password", {{"email", email}}).success) << "a live code exists for the account";
    try {
        (void)call("reset_password", {{"email", email}, {"token", "00000000"}, {"parola_noua", "parola de mâine"}});
        ADD_FAILURE() << "a wrong code was accepted";
    } catch (const ApiError &error) {
        EXPECT_EQ(error.status(), 400);
        EXPECT_STREQ(error.what(), "Codul de resetare este invalid sau a expirat.");
    }
    EXPECT_TRUE(call("login", {{"email", email}, {"parola", password}}).success) << "logins still hash";
}

// A personal document of one subscriber, kept through the same steps the scripts use.
class StoredDocument : public ::testing::Test {
protected:
    std::int64_t storeDocument(const std::string &bytes)
    {
        return m_documents.insert(m_storage, m_quota, m_request, {{"titlu", std::string("Contract semnat")}},
                                  UploadedFile{"c.docx", bytes});
    }

    std::size_t storedFileCount() const
    {
        const auto files = std::filesystem::directory_iterator(m_folder.path() / "data" / "files");
        return static_cast<std::size_t>(std::distance(begin(files), end(files)));
    }

    TempFolder m_folder;
    Storage m_storage{m_folder.path() / "data"};
    RequestContext m_request{{}, Json::object(), Caller{.abonatId = newAccount(m_storage)}, "", "127.0.0.1"};
    const FileTable m_documents{.table = "documente_mele", .notFound = "Documentul nu a fost găsit."};
    const StorageQuota m_quota{StorageQuota::defaultLimit};

private:
    static std::int64_t newAccount(Storage &storage)
    {
        auto access = storage.lock();
        return insertAccount(access.db(), {.email = "fisiere@firma.ro"}, "hash");
    }
};

TEST_F(StoredDocument, AFileOpenedBeforeItsReplacementIsStillReadWhole)
{
    const std::int64_t id = storeDocument("versiunea veche");
    OpenedFile opened;
    {
        auto access = m_storage.lock();
        opened = m_documents.open(access.db(), m_storage.files(), m_request, id);
    }
    m_documents.update(m_storage, m_quota, m_request, id, {}, UploadedFile{"c.docx", "versiunea nouă"});
    EXPECT_EQ(storedFileCount(), 1u) << "the replaced file is gone from the store";
    ASSERT_TRUE(opened.content);
    EXPECT_EQ(opened.content->readAll(), "versiunea veche");
    EXPECT_EQ(m_documents.download(m_storage, m_request, id).file->bytes, "versiunea nouă");
}

TEST_F(StoredDocument, ADownloadWhoseFileIsMissingIsRefusedAsNotFound)
{
    const std::int64_t id = storeDocument("octeți");
    {
        auto access = m_storage.lock();
        m_storage.files().remove(m_documents.find(access.db(), m_request, id).key);
    }
    try {
        (void)m_documents.download(m_storage, m_request, id);
        ADD_FAILURE() << "a download without its file was answered";
    } catch (const ApiError &error) {
        EXPECT_EQ(error.status(), 404);
        EXPECT_NE(std::string(error.what()).find("nu mai există"), std::string::npos) << error.what();
    }
}

// Rows become JSON objects member by member in column order: flags as booleans (a missing flag
// is false), and a name given twice as one member at its first place holding the last value, as
// assigning a JSON object's member twice does.
TEST(ResultRows, BecomeObjectsWithFlagsAndOneMemberPerName)
{
    TempFolder folder;
    SqliteDatabase db(folder.path() / "rows.sqlite");
    db.exec("CREATE TABLE r (id INTEGER, denumire TEXT, activ INTEGER, valoare REAL)");
    db.exec("INSERT INTO r VALUES (1, 'Firmă \"A\"', 1, 1500.5), (2, NULL, NULL, NULL), (3, 'B', 0, 2), "
            "(4, 'C', 7, -0.1)");
    const std::vector<std::string_view> flags{"activ"};
    const struct {
        const char *sql;
        const char *rows;
    } cases[] = {
        {"SELECT * FROM r WHERE id < 4 ORDER BY id",
         R"([{"id":1,"denumire":"Firmă \"A\"","activ":true,"valoare":1500.5},)"
         R"({"id":2,"denumire":null,"activ":false,"valoare":null},)"
         R"({"id":3,"denumire":"B","activ":false,"valoare":2.0}])"},
        {"SELECT id, denumire AS x, activ AS x, id AS y FROM r WHERE id = 1", R"([{"id":1,"x":1,"y":1}])"},
        {"SELECT id AS x, valoare, denumire AS x, activ FROM r WHERE id = 4",
         R"([{"x":"C","valoare":-0.1,"activ":true}])"},
        {"SELECT -9223372036854775807 - 1 AS n, X'00FF41' AS b", R"([{"n":-9223372036854775808,"b":"\u0000�A"}])"},
        {"SELECT * FROM r WHERE id = 42", "[]"},
    };
    for (const auto &c : cases) {
        const std::string rows = db.prepare(c.sql).rowsJson(flags).text;
        EXPECT_EQ(rows, c.rows) << c.sql;
        EXPECT_EQ(rows, dumpJson(Json::parse(c.rows))) << "written as the library writes: " << c.sql;
        Statement single = db.prepare(c.sql);
        if (single.step()) {
            EXPECT_EQ(dumpJson(single.rowJson(flags)), dumpJson(Json::parse(c.rows).front())) << c.sql;
        }
    }
}

// The server writes its lists' strings itself; every byte sequence must come out exactly as the
// JSON library writes it: escapes for quotes, backslashes and control characters, UTF-8 kept
// as it is, and U+FFFD in place of every byte that is not well-formed UTF-8.
TEST(JsonStrings, AreWrittenByteForByteAsTheLibraryWritesThem)
{
    std::string controls;
    for (char c = 0; c < 0x20; ++c)
        controls += c;
    const std::string cases[] = {
        "",
        "Contract de prestări servicii „Întreținere” — ăâîșț ĂÂÎȘȚ",
        R"(ghilimele " și backslash \ și slash /)",
        controls + "\x7f",
        "\xF0\x9F\x93\x84 document",     // four bytes, U+1F4C4
        "\xEF\xBF\xBF \xF4\x8F\xBF\xBF", // the last code points of three and four bytes
        "\x80 stray continuation",
        "\xC0\xAF overlong slash",
        "\xE0\x80\xAF overlong three bytes",
        "\xED\xA0\x80 surrogate",
        "\xF4\x90\x80\x80 above U+10FFFF",
        "\xF5\x80\x80\x80 lead byte out of range",
        "cut short \xE2\x82",
        "ț\xFFț\xC3",
    };
    for (const std::string &text : cases) {
        std::string written;
        appendJsonString(written, text);
        EXPECT_EQ(written, dumpJson(Json(text))) << testing::PrintToString(text);
        EXPECT_TRUE(Json::accept(written)) << written;
    }
}

// What a PostgreSQL address connects with: the address's choices, libpq's variables, our limits.
struct AddressCase {
    std::string name;
    std::string url;
    std::map<std::string, std::string> environment;
    // Settings expected, "" for a keyword that must be left to libpq.
    std::map<std::string, std::string> expected;
};

constexpr const char *ourServerLimits =
    "-c statement_timeout=30s -c lock_timeout=15s -c idle_in_transaction_session_timeout=60s";

TEST(PostgresAddress, LimitsAndTlsFillInWhatTheAddressLeavesOut)
{
    const std::string limits = ourServerLimits;
    const std::vector<AddressCase> cases{
        {"another machine",
         "postgresql://scrivela@db.example.ro/scrivela",
         {},
         {{"sslmode", "require"},
          {"host", "db.example.ro"},
          {"user", "scrivela"},
          {"dbname", "scrivela"},
          {"connect_timeout", "5"},
          {"keepalives", "1"},
          {"keepalives_idle", "10"},
          {"tcp_user_timeout", "20000"},
          {"options", limits},
          {"client_encoding", "UTF8"}}},
        {"loopback address", "postgresql://127.0.0.1:5433/scrivela", {}, {{"sslmode", ""}, {"port", "5433"}}},
        {"localhost", "postgresql://localhost/scrivela", {}, {{"sslmode", ""}}},
        {"IPv6 loopback", "postgresql://[::1]/scrivela", {}, {{"sslmode", ""}}},
        {"Unix socket folder", "postgresql:///scrivela?host=/var/run/postgresql", {}, {{"sslmode", ""}}},
        {"no host at all", "postgresql:///scrivela", {}, {{"sslmode", ""}, {"options", limits}}},
        {"a name that only starts like the loopback",
         "postgresql://127.0.0.1.nip.io/scrivela",
         {},
         {{"sslmode", "require"}}},
        {"host from PGHOST", "postgresql:///scrivela", {{"PGHOST", "db.example.ro"}}, {{"sslmode", "require"}}},
        {"local host from PGHOST", "postgresql:///scrivela", {{"PGHOST", "localhost"}}, {{"sslmode", ""}}},
        {"one remote host in a list", "postgresql://localhost,db2.example.ro/scrivela", {}, {{"sslmode", "require"}}},
        {"address chooses no TLS", "postgresql://db.example.ro/scrivela?sslmode=disable", {}, {{"sslmode", "disable"}}},
        {"PGSSLMODE chooses", "postgresql://db.example.ro/scrivela", {{"PGSSLMODE", "verify-full"}}, {{"sslmode", ""}}},
        {"address sets its own timeouts",
         "postgresql://db.example.ro/x?connect_timeout=20&keepalives=0",
         {},
         {{"connect_timeout", "20"}, {"keepalives", "0"}, {"keepalives_count", "3"}}},
        {"PGCONNECT_TIMEOUT chooses",
         "postgresql://db.example.ro/x",
         {{"PGCONNECT_TIMEOUT", "12"}},
         {{"connect_timeout", ""}}},
        {"address options come after ours and win",
         "postgresql://db.example.ro/x?options=-c%20statement_timeout%3D0",
         {},
         {{"options", limits + " -c statement_timeout=0"}}},
        {"PGOPTIONS kept after ours",
         "postgresql://db.example.ro/x",
         {{"PGOPTIONS", "-c lock_timeout=1s"}},
         {{"options", limits + " -c lock_timeout=1s"}}},
        {"the encoding is always UTF-8",
         "postgresql://db.example.ro/x?client_encoding=LATIN1",
         {},
         {{"client_encoding", "UTF8"}}},
        {"the password passes through", "postgresql://u:tainic@db.example.ro/x", {}, {{"password", "tainic"}}},
    };
    for (const AddressCase &test : cases) {
        const auto lookup = [&test](const std::string &name) -> std::optional<std::string> {
            const auto found = test.environment.find(name);
            return found == test.environment.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        const ConnectionSettings settings = postgresConnectionSettings(test.url, lookup);
        std::map<std::string, std::vector<std::string>> byKeyword;
        for (const auto &[keyword, value] : settings)
            byKeyword[keyword].push_back(value);
        for (const auto &[keyword, values] : byKeyword)
            EXPECT_EQ(values.size(), 1U) << test.name << ": " << keyword << " given more than once";
        for (const auto &[keyword, value] : test.expected) {
            const auto found = byKeyword.find(keyword);
            if (value.empty())
                EXPECT_EQ(found, byKeyword.end()) << test.name << ": " << keyword << " should be left to libpq";
            else if (found == byKeyword.end())
                ADD_FAILURE() << test.name << ": " << keyword << " missing";
            else
                EXPECT_EQ(found->second.front(), value) << test.name << ": " << keyword;
        }
    }
}

TEST(PostgresAddress, AnUnreadableAddressIsRefusedWithoutRepeatingIt)
{
    try {
        (void)postgresConnectionSettings("postgresql://u:tainic@db.example.ro/x?necunoscut=1",
                                         [](const std::string &) { return std::nullopt; });
        ADD_FAILURE() << "an unknown setting was accepted";
    } catch (const std::runtime_error &error) {
        EXPECT_EQ(std::string(error.what()).find("tainic"), std::string::npos) << error.what();
        EXPECT_EQ(std::string(error.what()).find("necunoscut"), std::string::npos) << error.what();
    }
}

} // namespace
