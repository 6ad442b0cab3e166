#pragma once

#include <chrono>
#include <string>
#include <string_view>

// A TCP connection to the server under test that sends bytes exactly as given, from a chosen
// loopback source address: for what no well-behaved HTTP client sends (trickled headers, endless
// bodies, many idle connections).
class RawConnection {
public:
    explicit RawConnection(int port, const std::string &sourceAddress = "127.0.0.1");
    ~RawConnection();
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    // False once the server no longer takes bytes (it closed or reset the connection).
    bool send(std::string_view bytes);
    // Everything that arrives until the server closes the connection or `wait` passes.
    std::string receive(std::chrono::milliseconds wait);
    // Whether the server closed the connection within `wait` (unread answers are skipped).
    bool closedWithin(std::chrono::milliseconds wait);

private:
    int m_socket = -1;
    bool m_closed = false;
};

// The resident memory of a process in KiB: now (VmRSS) or at its peak so far (VmHWM).
long residentKib(int pid, const std::string &field);
