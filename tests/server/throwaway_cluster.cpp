#include "throwaway_cluster.h"

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace {

// The newest installed PostgreSQL's programs, or empty.
std::string binFolder()
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
        if (std::filesystem::exists(entry.path() / "bin" / "pg_ctl"))
            found.push_back(entry.path() / "bin");
    }
    if (found.empty())
        return {};
    // Version folders are numbers ("15", "16"): the longest, then the greatest, is the newest.
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        const std::string x = a.parent_path().filename().string();
        const std::string y = b.parent_path().filename().string();
        return x.size() != y.size() ? x.size() < y.size() : x < y;
    });
    return found.back().string();
}

int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("no free loopback port");
    ::close(fd);
    return ntohs(address.sin_port);
}

} // namespace

std::string ThrowawayCluster::missing()
{
    return binFolder().empty() ? "PostgreSQL is not installed (scripts/setup installs it)" : std::string();
}

ThrowawayCluster::ThrowawayCluster() : m_bin(binFolder()), m_port(freeLoopbackPort())
{
    if (m_bin.empty())
        throw std::runtime_error(missing());
    if (::getuid() == 0) {
        const passwd *owner = ::getpwnam("postgres");
        if (!owner || ::chown(m_folder.path().c_str(), owner->pw_uid, owner->pw_gid) != 0)
            throw std::runtime_error("the cluster's folder cannot be given to the postgres user");
    }
    const CommandResult made = run("initdb", {"-D", (m_folder.path() / "db").string(), "-A", "trust", "-U", "scrivela",
                                              "-E", "UTF8", "--locale=C.UTF-8"});
    if (made.exitCode != 0)
        throw std::runtime_error("initdb failed: " + made.err);
    start();
}

ThrowawayCluster::~ThrowawayCluster()
{
    if (m_running)
        stop();
}

std::string ThrowawayCluster::url() const
{
    return "postgresql://scrivela@127.0.0.1:" + std::to_string(m_port) + "/postgres";
}

void ThrowawayCluster::stop()
{
    const CommandResult stopped = run("pg_ctl", {"-D", (m_folder.path() / "db").string(), "stop", "-m", "fast"});
    if (stopped.exitCode != 0)
        throw std::runtime_error("pg_ctl stop failed: " + stopped.err);
    m_running = false;
}

void ThrowawayCluster::start()
{
    // As scripts/with_postgres.sh: fsync off, the cluster lasts one test.
    const CommandResult started = run("pg_ctl", {"-D", (m_folder.path() / "db").string(), "-l",
                                                 (m_folder.path() / "server.log").string(), "-w", "-o",
                                                 "-p " + std::to_string(m_port) + " -k " + m_folder.path().string() +
                                                     " -c listen_addresses=127.0.0.1 -c fsync=off",
                                                 "start"});
    if (started.exitCode != 0)
        throw std::runtime_error("pg_ctl start failed: " + started.err + started.out);
    m_running = true;
}

CommandResult ThrowawayCluster::run(const std::string &program, const std::vector<std::string> &arguments) const
{
    const std::string path = m_bin + "/" + program;
    if (::getuid() != 0)
        return runServerCommand(arguments, {}, path);
    std::vector<std::string> asOwner{"-u", "postgres", "--", path};
    asOwner.insert(asOwner.end(), arguments.begin(), arguments.end());
    return runServerCommand(asOwner, {}, "/usr/sbin/runuser");
}
