/*
 * Implements the raw test connection on a blocking POSIX TCP socket, plus a reader for a process's
 * memory figures in /proc. The constructor binds the socket to the chosen source address and
 * connects it to the loopback port. send and receive share the m_closed flag: a failed write or
 * the end of the stream sets it, and from then on both return without touching the socket again.
 * closedWithin drains the connection through receive and reports that flag.
 */
#include "raw_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <stdexcept>

RawConnection::RawConnection(int port, const std::string &sourceAddress)
{
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<std::uint16_t>(port));
    // The chain short-circuits, so the first failing step skips the rest; binding before connect
    // is what makes the server see `sourceAddress` as the peer address.
    if (m_socket < 0 || ::inet_pton(AF_INET, sourceAddress.c_str(), &source.sin_addr) != 1 ||
        ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr) != 1 ||
        ::bind(m_socket, reinterpret_cast<sockaddr *>(&source), sizeof(source)) != 0 ||
        ::connect(m_socket, reinterpret_cast<sockaddr *>(&server), sizeof(server)) != 0) {
        if (m_socket >= 0)
            ::close(m_socket);
        throw std::runtime_error("cannot connect from " + sourceAddress + " to port " + std::to_string(port));
    }
}

RawConnection::~RawConnection()
{
    ::close(m_socket);
}

bool RawConnection::send(std::string_view bytes)
{
    while (!bytes.empty() && !m_closed) {
        // MSG_NOSIGNAL makes a write to a connection the server has closed fail with an error
        // instead of raising SIGPIPE, which would end the whole test process.
        const ssize_t sent = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        // A zero return or any error other than EINTR marks the connection closed for good; a
        // partial write loops on the unsent rest.
        if (sent <= 0)
            m_closed = true;
        else
            bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return !m_closed;
}

std::string RawConnection::receive(std::chrono::milliseconds wait)
{
    std::string received;
    const auto until = std::chrono::steady_clock::now() + wait;
    std::array<char, 64 * 1024> buffer{};
    while (!m_closed) {
        // The remaining time is worked out again on each pass, so the total stays within `wait`:
        // with 500 ms and a chunk after 200 ms, the next poll gets about 300 ms.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        pollfd watched{m_socket, POLLIN, 0};
        // A poll timeout or error ends the read without marking the connection closed; only a recv
        // of 0 bytes or a recv failure does that.
        if (left <= 0 || ::poll(&watched, 1, static_cast<int>(left)) <= 0)
            break;
        const ssize_t got = ::recv(m_socket, buffer.data(), buffer.size(), 0);
        if (got <= 0)
            m_closed = true;
        else
            received.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return received;
}

bool RawConnection::closedWithin(std::chrono::milliseconds wait)
{
    receive(wait);
    return m_closed;
}

long residentKib(int pid, const std::string &field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string name;
    long kib = -1;
    while (status >> name) {
        // Matches a status key such as "VmRSS:" and reads the number that follows it, before the
        // kB unit; any other line is skipped up to its newline.
        if (name == field + ":" && status >> kib)
            return kib;
        status.ignore(4096, '\n');
    }
    // Also reached when the status file cannot be opened, because the loop then never runs.
    throw std::runtime_error("no " + field + " for process " + std::to_string(pid));
}
