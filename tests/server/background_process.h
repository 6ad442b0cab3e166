#pragma once

#include "server_process.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// A program the test starts and leaves running (an SMTP sink, a daily run to be killed half-way),
// its output in files. SIGKILLed when the object goes away, if still running.
class BackgroundProcess {
public:
    BackgroundProcess(const std::vector<std::string> &argv, const Environment &environment,
                      const std::filesystem::path &outFile, const std::filesystem::path &errFile);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess &) = delete;
    BackgroundProcess &operator=(const BackgroundProcess &) = delete;

    [[nodiscard]] pid_t pid() const { return m_pid; }
    // Sends the signal and waits for the end; answers the exit code (-1 when killed by a signal).
    int stop(int signal);
    // Waits for the end; answers the exit code.
    int wait();

private:
    pid_t m_pid = -1;
};

// Checks `done` until it holds or `limit` passes (an upper bound for slow machines, never a
// measured duration); answers whether it held.
bool eventually(const std::function<bool()> &done, std::chrono::seconds limit = std::chrono::seconds(60));
