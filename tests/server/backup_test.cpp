// A data folder's backup taken while its server writes, and its restoration: the restored folder
// holds a sound database with everything acknowledged before the backup began, its stored files
// and its key, and a server runs on it as on the original.

#include "background_process.h"
#include "server_fixture.h"

#include <sqlite3.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

namespace {

// Given to account creation and to both servers, but not to the backup and restore commands.
const Environment fastHashing{{"SCRIVELA_TEST_FAST_PWHASH", "1"}};

// The first column of every row of a query on a SQLite file.
std::vector<std::string> sqliteColumn(const std::filesystem::path &file, const std::string &sql)
{
    // Opened read-only, so reading the restored database never changes it. When the open or the
    // prepare fails the answer is empty, and the comparison with {"ok"} below then reports it.
    // sqlite3_close runs either way, as an open that fails can still leave a handle to free.
    sqlite3 *db = nullptr;
    std::vector<std::string> values;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                values.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return values;
}

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (TestStore::postgresChosen())
            GTEST_SKIP() << "a PostgreSQL database is backed up with pg_dump";
    }

    // All three paths sit in one temporary folder: the live data, the archive, and the folder
    // restored into.
    [[nodiscard]] std::filesystem::path data() const { return m_folder.path() / "data"; }
    [[nodiscard]] std::filesystem::path archive() const { return m_folder.path() / "copie.zip"; }
    [[nodiscard]] std::filesystem::path restored() const { return m_folder.path() / "restaurat"; }

    // A new account on `folder`; answers its password.
    static std::string newAccount(const std::filesystem::path &folder, const std::string &email)
    {
        const CommandResult created =
            runServerCommand({"create-account", "--data", folder.string(), "--email", email}, fastHashing);
        EXPECT_EQ(created.exitCode, 0) << created.err;
        // The password is the last line the command prints; with no output the answer is empty and
        // the later login fails its expectation.
        return created.outLines().empty() ? "" : created.outLines().back();
    }

    static ApiClient loggedIn(int port, const std::string &email, const std::string &password)
    {
        ApiClient api(port);
        const ApiResponse login = api.post("auth.php", "login", {{"email", email}, {"parola", password}});
        EXPECT_TRUE(login.success()) << login.describe();
        // The token is set only on success, so a failed login gives a client without a session
        // instead of reading a missing field.
        if (login.success())
            api.setToken(login.data()["token"]);
        return api;
    }

    TempFolder m_folder;
};

TEST_F(BackupTest, ABackupDuringWritesRestoresEverythingAcknowledgedBeforeIt)
{
    const std::string password = newAccount(data(), "copie@firma.ro");
    std::string token;
    std::int64_t document = 0;
    std::set<std::int64_t> acknowledgedBefore;
    {
        // The server is scoped to this block, so it has ended before the restore and before a
        // server starts on the restored folder.
        const ServerProcess server({{"--data", data().string()}, m_folder.path() / "server.log", fastHashing});
        const ApiClient api = loggedIn(server.port(), "copie@firma.ro", password);
        document = testdata::uploadDocument(api, "Document păstrat", "conținutul fișierului");

        std::atomic<bool> stop = false;
        std::mutex mutex;
        std::set<std::int64_t> acknowledged;
        std::vector<std::thread> writers;
        // Two writers, each with its own client on the same token, add clients until stop is set;
        // only the ids of adds that succeeded are recorded, under the mutex.
        for (int writer = 0; writer < 2; ++writer) {
            writers.emplace_back([&, writer] {
                const ApiClient own(server.port(), api.token());
                for (int n = 0; !stop; ++n) {
                    const ApiResponse added =
                        own.post("clienti.php", "add",
                                 {{"denumire", "Client " + std::to_string(writer) + "-" + std::to_string(n)}});
                    if (added.success()) {
                        const std::lock_guard lock(mutex);
                        acknowledged.insert(added.data()["id"].get<std::int64_t>());
                    }
                }
            });
        }
        // At least 30 acknowledged writes come first, so the backup starts while writes are going
        // on.
        ASSERT_TRUE(eventually([&] {
            const std::lock_guard lock(mutex);
            return acknowledged.size() >= 30;
        }));
        {
            const std::lock_guard lock(mutex);
            // Copied before the backup command starts, so every id here was acknowledged before
            // the backup began.
            acknowledgedBefore = acknowledged;
        }
        const CommandResult backup =
            runServerCommand({"backup", "--data", data().string(), "--to", archive().string()});
        // The writes go on a little after the backup, as they would.
        const std::size_t atBackup = acknowledgedBefore.size();
        // An EXPECT, not an ASSERT, so that on a timeout the code still reaches the join below;
        // returning with joinable threads would end the program.
        EXPECT_TRUE(eventually([&] {
            const std::lock_guard lock(mutex);
            return acknowledged.size() >= atBackup + 10;
        }));
        stop = true;
        for (std::thread &writer : writers)
            writer.join();
        // Checked only after the join, for the same reason.
        ASSERT_EQ(backup.exitCode, 0) << backup.err;
    }

    const CommandResult restore =
        runServerCommand({"restore", "--from", archive().string(), "--data", restored().string()});
    ASSERT_EQ(restore.exitCode, 0) << restore.err;
    const std::filesystem::path database = restored() / "scrivela.db";
    // integrity_check answers a single row holding ok for a sound database.
    EXPECT_EQ(sqliteColumn(database, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    std::set<std::int64_t> restoredIds;
    for (const std::string &id : sqliteColumn(database, "SELECT id FROM clienti"))
        restoredIds.insert(std::stoll(id));
    // Ids acknowledged during or after the backup may be missing; only those from before it must
    // be there.
    for (const std::int64_t id : acknowledgedBefore)
        EXPECT_TRUE(restoredIds.contains(id)) << "client " << id << " acknowledged before the backup is missing";
    // Only the key file's size is compared, not its bytes.
    EXPECT_EQ(std::filesystem::file_size(restored() / "secret.key"), std::filesystem::file_size(data() / "secret.key"));

    // A server on the restored folder serves the same account, its stored file included.
    const ServerProcess server({{"--data", restored().string()}, m_folder.path() / "restored.log", fastHashing});
    const ApiClient api = loggedIn(server.port(), "copie@firma.ro", password);
    // The document uploaded before the writes must come back with its content, so its stored file
    // was restored too.
    EXPECT_EQ(api.download("documente_mele.php", document, api.token()).body, "conținutul fișierului");
}

TEST_F(BackupTest, RestoringOverExistingDataOrFromAForeignFileIsRefused)
{
    newAccount(data(), "copie@firma.ro");
    ASSERT_EQ(runServerCommand({"backup", "--data", data().string(), "--to", archive().string()}).exitCode, 0);

    std::filesystem::create_directories(restored());
    // A file in the target folder makes it non-empty; the restore must refuse and leave that
    // folder holding only this file.
    std::ofstream(restored() / "altceva.txt") << "date de păstrat";
    const CommandResult overData =
        runServerCommand({"restore", "--from", archive().string(), "--data", restored().string()});
    EXPECT_NE(overData.exitCode, 0);
    EXPECT_NE(overData.err.find("nu este gol"), std::string::npos) << overData.err;
    EXPECT_EQ(std::vector<std::filesystem::path>(std::filesystem::directory_iterator(restored()), {}),
              std::vector<std::filesystem::path>{restored() / "altceva.txt"});

    const std::filesystem::path foreign = m_folder.path() / "altceva.zip";
    // A text file with a .zip name, which the restore must reject as not a backup, leaving no
    // scrivela.db in a folder not yet created.
    std::ofstream(foreign) << "nu este o arhivă";
    const std::filesystem::path empty = m_folder.path() / "gol";
    const CommandResult fromForeign =
        runServerCommand({"restore", "--from", foreign.string(), "--data", empty.string()});
    EXPECT_NE(fromForeign.exitCode, 0);
    EXPECT_NE(fromForeign.err.find("nu este o copie"), std::string::npos) << fromForeign.err;
    EXPECT_FALSE(std::filesystem::exists(empty / "scrivela.db"));
}

} // namespace
