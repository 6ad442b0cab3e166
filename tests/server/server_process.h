#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// A folder under /tmp that is removed with everything in it when the object goes away.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    [[nodiscard]] const std::filesystem::path &path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

using Environment = std::map<std::string, std::string>;

// The scrivela-server under test (SCRIVELA_SERVER_BIN).
std::string serverBinary();

struct CommandResult {
    int exitCode = -1;
    std::string out;
    std::string err;

    // The lines of the standard output, without their line ends.
    [[nodiscard]] std::vector<std::string> outLines() const;
};

// The scrivela-server that users run (SCRIVELA_SHIPPED_SERVER_BIN); the one under test is built for
// the tests and accepts their cheap password hashing.
std::string shippedServerBinary();

// Runs a one-shot scrivela-server command (create-account, seed-demo, ...) to its end.
CommandResult runServerCommand(const std::vector<std::string> &arguments, const Environment &environment = {},
                               const std::string &binary = serverBinary());

// `scrivela-server serve` as a child process, from the moment it announced its address until
// it is stopped (SIGTERM when the object goes away). Its log goes to `logFile`.
class ServerProcess {
public:
    struct Options {
        std::vector<std::string> storage; // --data DIR or --database URL (TestStore::arguments)
        std::filesystem::path logFile;
        Environment environment = {};
        std::vector<std::string> extraArguments = {};
    };

    explicit ServerProcess(Options options);
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    [[nodiscard]] const std::string &announcedUrl() const { return m_url; }
    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] pid_t pid() const { return m_pid; }

    // Sends the signal and answers the exit code (-1 when it did not exit normally).
    int stop(int signal);
    // SIGKILL, as a crash would.
    void kill();

private:
    int waitForExit();

    pid_t m_pid = -1;
    std::string m_url;
    int m_port = 0;
};
