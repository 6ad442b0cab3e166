#pragma once

#include "server_fixture.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A store, a server and a subscriber of each test's own: the daily work runs over every
// subscriber of a store and remembers the days it ran, so tests that choose the day must not
// share one.
class OwnStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SCRIVELA_SKIP_WITHOUT_BACKEND();
        m_store = std::make_unique<TestStore>(m_folder.path() / "data");
        startServer({});
    }

    // (Re)starts the test's server with options beyond the storage.
    void startServer(const std::vector<std::string> &extraArguments)
    {
        m_server.reset();
        m_server = std::make_unique<ServerProcess>(ServerProcess::Options{
            m_store->arguments(), m_folder.path() / "server.log", environment(), extraArguments});
    }

    static Environment environment() { return {{"SCRIVELA_TEST_FAST_PWHASH", "1"}}; }

    // A new account, logged in.
    [[nodiscard]] ApiClient subscriber(const std::string &email) const
    {
        std::vector<std::string> arguments{"create-account"};
        const auto storage = m_store->arguments();
        arguments.insert(arguments.end(), storage.begin(), storage.end());
        arguments.insert(arguments.end(), {"--email", email});
        const CommandResult created = runServerCommand(arguments, environment());
        EXPECT_EQ(created.exitCode, 0) << created.err;
        ApiClient api(m_server->port());
        const ApiResponse login =
            api.post("auth.php", "login",
                     {{"email", email}, {"parola", created.outLines().empty() ? "" : created.outLines().back()}});
        EXPECT_TRUE(login.success()) << login.describe();
        if (login.success())
            api.setToken(login.data()["token"]);
        return api;
    }

    // `scrivela-server daily` on the test's store for `day`, with further options.
    CommandResult daily(const std::string &day, const std::vector<std::string> &extra = {}) const
    {
        std::vector<std::string> arguments{"daily"};
        const auto storage = m_store->arguments();
        arguments.insert(arguments.end(), storage.begin(), storage.end());
        arguments.insert(arguments.end(), {"--date", day});
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        CommandResult result = runServerCommand(arguments, environment());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result;
    }

    [[nodiscard]] std::vector<std::string> dailyArguments(const std::string &day) const
    {
        std::vector<std::string> arguments{serverBinary(), "daily"};
        const auto storage = m_store->arguments();
        arguments.insert(arguments.end(), storage.begin(), storage.end());
        arguments.insert(arguments.end(), {"--date", day});
        return arguments;
    }

    [[nodiscard]] const TestStore &store() const { return *m_store; }
    [[nodiscard]] const std::filesystem::path &folder() const { return m_folder.path(); }
    [[nodiscard]] std::filesystem::path serverLog() const { return m_folder.path() / "server.log"; }

private:
    TempFolder m_folder;
    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<ServerProcess> m_server;
};
