/*
 * Launches the scrivela-server binary as a child process in two ways: runServerCommand runs a
 * one-shot command to its end and collects its stdout, stderr and exit code, while ServerProcess
 * starts `serve` on a kernel-chosen loopback port and reads the address it announces. Both go
 * through spawn, which lays the caller's Environment over the inherited one and points the child's
 * stdout and stderr at given descriptors. TempFolder makes a mkdtemp folder that is removed
 * recursively on destruction. A ServerProcess owns its child's pid until stop, kill or its
 * destructor reaps it; after that the pid is -1 and further stops do nothing.
 */
#include "server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// The inherited environment, which spawn walks to copy each variable the caller does not override.
extern "C" char **environ;

// Starts the server binary with the arguments; stdout goes to outFd, stderr to errFd. Every
// string the child needs is prepared before fork(): between fork and exec only
// async-signal-safe calls are allowed in a threaded program.
pid_t spawn(const std::string &binary, const std::vector<std::string> &arguments, const Environment &environment,
            int outFd, int errFd)
{
    std::vector<std::string> argvStrings{binary};
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envStrings;
    // An inherited variable whose name is also in `environment` is dropped, so the override
    // appears only once; an entry without '=' is compared by its whole text, because find gives
    // npos and substr then takes everything.
    for (char **variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        if (!environment.contains(entry.substr(0, entry.find('='))))
            envStrings.push_back(entry);
    }
    for (const auto &[name, value] : environment)
        envStrings.push_back(name + "=" + value);
    // argv and envp point into argvStrings and envStrings, which are not resized after this point,
    // so the pointers stay valid through execve.
    std::vector<char *> argv;
    for (std::string &argument : argvStrings)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (std::string &entry : envStrings)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    // In the child, exit code 127 reports a failed execve, which the parent sees as an ordinary
    // exit status.
    if (pid == 0) {
        // A test that crashes takes its server down with it instead of leaving it running.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::dup2(outFd, STDOUT_FILENO);
        ::dup2(errFd, STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

int exitCodeOf(int status)
{
    // Only a normal exit has a code; a death by signal, such as SIGKILL from kill, maps to -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t count = 0;
    // Reads until end of file, which comes once every write end is closed, in practice when the
    // child exits; a read error also ends the loop.
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(count));
    return text;
}

} // namespace

TempFolder::TempFolder()
{
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern string becomes the path of the
    // created folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "scrivela-server-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    // Errors during removal are swallowed so that the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

namespace {

std::string programNamedBy(const std::string &variable)
{
    const char *binary = std::getenv(variable.c_str());
    // An unset variable and an empty one both throw, so callers never get an empty binary path.
    if (!binary || !*binary)
        throw std::runtime_error(variable + " is not set");
    return binary;
}

} // namespace

std::string serverBinary()
{
    return programNamedBy("SCRIVELA_SERVER_BIN");
}

std::string shippedServerBinary()
{
    return programNamedBy("SCRIVELA_SHIPPED_SERVER_BIN");
}

std::vector<std::string> CommandResult::outLines() const
{
    std::vector<std::string> lines;
    std::istringstream stream(out);
    // getline drops each '\n'; a last line without one is still returned, and a trailing newline
    // adds no empty line.
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

CommandResult runServerCommand(const std::vector<std::string> &arguments, const Environment &environment,
                               const std::string &binary)
{
    int outPipe[2];
    int errPipe[2];
    // O_CLOEXEC keeps these descriptors out of the exec'd program; dup2 in spawn gives the child
    // copies without the flag as its stdout and stderr.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // The parent closes its write ends at once; otherwise readAll would never see end of file.
    const pid_t pid = spawn(binary, arguments, environment, outPipe[1], errPipe[1]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    CommandResult result;
    // stderr is read on its own thread so that neither pipe can fill up and stall the child.
    std::thread errReader([&] { result.err = readAll(errPipe[0]); });
    result.out = readAll(outPipe[0]);
    errReader.join();
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    // The child is reaped only after both pipes reached end of file, so all output is collected
    // before the status is read.
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitCode = exitCodeOf(status);
    return result;
}

ServerProcess::ServerProcess(Options options)
{
    int outPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const int logFd = ::open(options.logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    std::vector<std::string> arguments{"serve"};
    arguments.insert(arguments.end(), options.storage.begin(), options.storage.end());
    // Port 0 lets the kernel pick a free port, which the server then reports in its first stdout
    // line.
    arguments.insert(arguments.end(), {"--listen", "127.0.0.1:0"});
    arguments.insert(arguments.end(), options.extraArguments.begin(), options.extraArguments.end());
    m_pid = spawn(serverBinary(), arguments, options.environment, outPipe[1], logFd);
    ::close(outPipe[1]);
    ::close(logFd);

    // The first line on stdout announces the address; nothing else is written there.
    std::string line;
    pollfd waiting{outPipe[0], POLLIN, 0};
    // Waits up to 20 seconds, in 200 ms polls, for a complete first line; a read of 0 (stdout
    // closed) or an error stops early.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (::poll(&waiting, 1, 200) <= 0)
            continue;
        char buffer[256];
        const ssize_t count = ::read(outPipe[0], buffer, sizeof buffer);
        if (count <= 0)
            break;
        line.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(outPipe[0]);

    static const std::regex announced(R"(^scrivela-server listening on (https?://127\.0\.0\.1:(\d+))\n$)");
    std::smatch match;
    if (!std::regex_match(line, match, announced)) {
        // The child is killed and reaped before throwing, since a constructor that throws runs no
        // destructor; the log is read to explain the failure.
        kill();
        std::ifstream log(options.logFile);
        std::stringstream logText;
        logText << log.rdbuf();
        throw std::runtime_error("scrivela-server did not announce its address; stdout: '" + line +
                                 "'; log: " + logText.str());
    }
    m_url = match[1];
    m_port = std::stoi(match[2]);
}

ServerProcess::~ServerProcess()
{
    if (m_pid > 0)
        stop(SIGTERM);
}

int ServerProcess::waitForExit()
{
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    // Marking the pid as gone turns later stop, kill and the destructor into no-ops.
    m_pid = -1;
    return exitCodeOf(status);
}

int ServerProcess::stop(int signal)
{
    if (m_pid <= 0)
        return -1;
    ::kill(m_pid, signal);
    return waitForExit();
}

void ServerProcess::kill()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    waitForExit();
}
