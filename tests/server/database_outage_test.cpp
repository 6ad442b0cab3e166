// A server whose PostgreSQL database goes away under load and comes back: while it is away every
// request is refused at once with 503, none waits for it, and the server serves again by itself
// once it is back, with everything it acknowledged kept and its text still UTF-8.

#include "background_process.h"
#include "server_fixture.h"
#include "throwaway_cluster.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Far beyond the few milliseconds a refusal takes, far below the minutes a request blocked on a
// lost database would wait: a request slower than this is one that hung.
constexpr auto hangBound = std::chrono::seconds(20);

// Writers that add clients until told to stop, recording every answer.
class WriteLoad {
public:
    struct Acknowledged {
        std::int64_t id;
        std::string name;
    };

    WriteLoad(int port, const std::string &token, int writers)
    {
        for (int writer = 0; writer < writers; ++writer)
            m_threads.emplace_back([this, port, token, writer] { write(ApiClient(port, token), writer); });
    }
    ~WriteLoad() { finish(); }
    WriteLoad(const WriteLoad &) = delete;
    WriteLoad &operator=(const WriteLoad &) = delete;

    void finish()
    {
        m_stop = true;
        for (std::thread &thread : m_threads) {
            if (thread.joinable())
                thread.join();
        }
    }

    [[nodiscard]] int count(int status) const
    {
        const std::lock_guard lock(m_mutex);
        return m_statuses.contains(status) ? m_statuses.at(status) : 0;
    }
    // Answers other than a success or a 503, and how each looked.
    [[nodiscard]] std::vector<std::string> unexpected() const
    {
        const std::lock_guard lock(m_mutex);
        return m_unexpected;
    }
    [[nodiscard]] std::vector<Acknowledged> acknowledged() const
    {
        const std::lock_guard lock(m_mutex);
        return m_acknowledged;
    }
    [[nodiscard]] Clock::duration slowest() const
    {
        const std::lock_guard lock(m_mutex);
        return m_slowest;
    }

private:
    void write(const ApiClient &api, int writer)
    {
        for (int n = 0; !m_stop; ++n) {
            // Romanian letters: a session that lost its UTF-8 encoding would store them mangled.
            const std::string name = "Clientul știut țară " + std::to_string(writer) + "-" + std::to_string(n);
            const Clock::time_point start = Clock::now();
            const ApiResponse response = api.post("clienti.php", "add", {{"denumire", name}});
            const Clock::duration took = Clock::now() - start;
            const std::lock_guard lock(m_mutex);
            m_slowest = std::max(m_slowest, took);
            ++m_statuses[response.status];
            if (response.success())
                m_acknowledged.push_back({response.data()["id"].get<std::int64_t>(), name});
            else if (response.status != 503 || response.message().find("Serviciu indisponibil") == std::string::npos)
                m_unexpected.push_back(response.describe());
            if (!response.success())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::atomic<bool> m_stop = false;
    mutable std::mutex m_mutex;
    std::map<int, int> m_statuses;
    std::vector<std::string> m_unexpected;
    std::vector<Acknowledged> m_acknowledged;
    Clock::duration m_slowest{};
    std::vector<std::thread> m_threads;
};

class DatabaseOutageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SCRIVELA_SKIP_WITHOUT_BACKEND();
        if (!TestStore::postgresChosen())
            GTEST_SKIP() << "a data folder has no database to lose";
        if (const std::string missing = ThrowawayCluster::missing(); !missing.empty())
            FAIL() << missing;
        m_cluster = std::make_unique<ThrowawayCluster>();
    }

    std::unique_ptr<ThrowawayCluster> m_cluster;
    TempFolder m_folder;
};

TEST_F(DatabaseOutageTest, RequestsAreRefusedQuicklyWhileTheDatabaseIsAwayAndServedWhenItIsBack)
{
    const std::vector<std::string> storage{"--database", m_cluster->url()};
    const Environment fastHashing{{"SCRIVELA_TEST_FAST_PWHASH", "1"}};
    std::vector<std::string> create{"create-account", "--email", "pana@firma.ro"};
    create.insert(create.end(), storage.begin(), storage.end());
    const CommandResult account = runServerCommand(create, fastHashing);
    ASSERT_EQ(account.exitCode, 0) << account.err;
    // A session whose encoding fell back to this after a reconnection would mangle the text.
    Environment environment = fastHashing;
    environment["PGCLIENTENCODING"] = "LATIN1";
    const ServerProcess server({storage, m_folder.path() / "server.log", environment});
    ApiClient api(server.port());
    const ApiResponse login =
        api.post("auth.php", "login", {{"email", "pana@firma.ro"}, {"parola", account.outLines().back()}});
    ASSERT_TRUE(login.success()) << login.describe();
    api.setToken(login.data()["token"]);

    WriteLoad load(server.port(), api.token(), 3);
    ASSERT_TRUE(eventually([&] { return load.count(200) >= 20; })) << "the load never got going";
    m_cluster->stop();
    ASSERT_TRUE(eventually([&] { return load.count(503) >= 10; })) << "no refusals while the database is away";
    m_cluster->start();
    const int servedBefore = load.count(200);
    EXPECT_TRUE(eventually([&] { return load.count(200) >= servedBefore + 20; }))
        << "the server did not serve again once the database was back";
    load.finish();

    EXPECT_EQ(load.unexpected(), std::vector<std::string>{});
    EXPECT_LT(load.slowest(), hangBound);
    std::map<std::int64_t, std::string> listed;
    for (const Json &row : api.list("clienti.php"))
        listed[row["id"].get<std::int64_t>()] = row["denumire"].get<std::string>();
    for (const WriteLoad::Acknowledged &written : load.acknowledged()) {
        const auto found = listed.find(written.id);
        ASSERT_NE(found, listed.end()) << "acknowledged but lost: " << written.name;
        EXPECT_EQ(found->second, written.name);
    }
}

} // namespace
