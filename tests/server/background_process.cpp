/*
 * Starts a program with posix_spawn, its standard output and error written to files created or
 * truncated with mode 0600. Its environment is the parent's environ, with each variable named in
 * `environment` replaced or added. The object holds the child's pid until wait reaps it. stop
 * sends a signal and then waits, and the destructor SIGKILLs a child not yet reaped. eventually
 * polls a condition every 20 ms until a deadline.
 */
#include "background_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

extern "C" char **environ;

BackgroundProcess::BackgroundProcess(const std::vector<std::string> &argv, const Environment &environment,
                                     const std::filesystem::path &outFile, const std::filesystem::path &errFile)
{
    // Copied so that data() gives writable char pointers; argPointers and envPointers point into
    // these copies, which must live until posix_spawn returns.
    std::vector<std::string> arguments = argv;
    std::vector<char *> argPointers;
    for (std::string &argument : arguments)
        argPointers.push_back(argument.data());
    argPointers.push_back(nullptr);
    std::vector<std::string> entries;
    for (char **variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        // The name is the text before the first '='; e.g. HOME=/x is kept unless `environment`
        // holds HOME.
        if (!environment.contains(entry.substr(0, entry.find('='))))
            entries.push_back(entry);
    }
    for (const auto &[name, value] : environment)
        entries.push_back(name + "=" + value);
    std::vector<char *> envPointers;
    for (std::string &entry : entries)
        envPointers.push_back(entry.data());
    envPointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn does not search PATH, so argv[0] must be a path to the program.
    const int result = posix_spawn(&m_pid, argPointers[0], &actions, nullptr, argPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        throw std::runtime_error("cannot start " + argv.front());
}

BackgroundProcess::~BackgroundProcess()
{
    if (m_pid > 0)
        stop(SIGKILL);
}

int BackgroundProcess::stop(int signal)
{
    if (m_pid > 0)
        ::kill(m_pid, signal);
    return wait();
}

int BackgroundProcess::wait()
{
    if (m_pid <= 0)
        return -1;
    int status = 0;
    // Retried only on EINTR; m_pid becomes -1 either way, so later calls answer -1.
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool eventually(const std::function<bool()> &done, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
