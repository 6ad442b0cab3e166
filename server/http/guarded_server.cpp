/*
 * Serves each accepted socket with a connection loop of its own in place of the library's. The
 * loop first counts the connection against its client address; a trusted proxy's connection is not
 * counted, and each of its requests may instead hold a slot of the client it names. It then makes
 * the socket non-blocking, runs the TLS handshake for the TLS server, and passes one GuardedStream
 * to the library for every keep-alive request. GuardedStream reads through Transport into a 16 KB
 * buffer and bounds each request by the deadline and byte budget that beginRequest sets before
 * process_request runs. Thread-local state links handlers to the loop, so
 * closeConnectionAfterReply and holdForwardedClient must run on the thread that serves the
 * connection.
 */
#include "http/guarded_server.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <type_traits>

namespace {

using Clock = std::chrono::steady_clock;

// Set by a handler of the request being served on this thread; each connection is served by one
// thread from start to end, so the flag always belongs to the connection that thread serves.
thread_local bool t_closeAfterReply = false;

// Waits until the socket is ready for `events` or `until` passes.
bool waitFor(int socket, short events, Clock::time_point until)
{
    for (;;) {
        // The time left is worked out again on every pass, so a poll cut short by a signal resumes
        // with only what remains. Rounding up turns a remainder of 0.3 ms into a 1 ms wait rather
        // than an early timeout.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd watched{socket, events, 0};
        // poll takes its timeout as an int of milliseconds, so a longer wait is clamped to
        // INT_MAX.
        const int ready = ::poll(&watched, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
        if (ready < 0 && errno == EINTR)
            continue;
        // poll also reports errors and hang-ups when they were not asked for, so they count as
        // ready and the next read or write sees them.
        return ready > 0;
    }
}

std::string addressText(const sockaddr_storage &address)
{
    // The buffer starts zeroed, so an unknown family, including the AF_UNSPEC that peerOf sets on
    // failure, gives an empty string.
    std::array<char, INET6_ADDRSTRLEN> text{};
    if (address.ss_family == AF_INET) {
        const auto &v4 = reinterpret_cast<const sockaddr_in &>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text.data(), text.size());
    } else if (address.ss_family == AF_INET6) {
        const auto &v6 = reinterpret_cast<const sockaddr_in6 &>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text.data(), text.size());
    }
    return text.data();
}

int portOf(const sockaddr_storage &address)
{
    // The port comes back in host byte order, and is 0 for any other family.
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
    return 0;
}

sockaddr_storage peerOf(int socket, bool local)
{
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    auto *raw = reinterpret_cast<sockaddr *>(&address);
    // local picks getsockname, which gives this server's end; otherwise getpeername gives the
    // client's end. On failure the family becomes AF_UNSPEC, so the text is empty and the port is
    // 0.
    if ((local ? ::getsockname(socket, raw, &length) : ::getpeername(socket, raw, &length)) != 0)
        address.ss_family = AF_UNSPEC;
    return address;
}

// What a non-blocking transfer needs before it can go on.
enum class Need { Nothing, Readable, Writable, Failed };

// One attempt to receive or send, plain or through TLS: bytes moved (0 for a closed connection),
// or -1 with what to wait for.
class Transport {
public:
    // A null tls means the socket is used plainly. Transport only keeps the socket and the session
    // and never closes or frees them.
    Transport(int socket, SSL *tls) : m_socket(socket), m_tls(tls) {}

    ssize_t receive(char *data, std::size_t size, Need &need) const
    {
        if (m_tls) {
            // The error queue is cleared so that SSL_get_error in tlsFailure judges only this
            // call.
            ERR_clear_error();
            // SSL_read and SSL_write take an int length, so larger requests are clamped and return
            // as a partial transfer.
            const int moved = SSL_read(m_tls, data, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
            return moved > 0 ? moved : tlsFailure(moved, need);
        }
        for (;;) {
            // A result of 0 means the peer closed. An interrupted call is retried, and any other
            // error goes to socketFailure.
            const ssize_t moved = ::recv(m_socket, data, size, 0);
            if (moved >= 0)
                return moved;
            if (errno != EINTR)
                return socketFailure(Need::Readable, need);
        }
    }

    ssize_t send(const char *data, std::size_t size, Need &need) const
    {
        if (m_tls) {
            ERR_clear_error();
            const int moved = SSL_write(m_tls, data, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
            return moved > 0 ? moved : tlsFailure(moved, need);
        }
        for (;;) {
            // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising
            // SIGPIPE.
            const ssize_t moved = ::send(m_socket, data, size, MSG_NOSIGNAL);
            if (moved >= 0)
                return moved;
            if (errno != EINTR)
                return socketFailure(Need::Writable, need);
        }
    }

    // TLS can hold decrypted bytes already taken off the socket, which poll cannot see. Callers
    // check this before they wait.
    [[nodiscard]] bool hasPending() const { return m_tls && SSL_pending(m_tls) > 0; }

private:
    static ssize_t socketFailure(Need retry, Need &need)
    {
        // On a non-blocking socket, EAGAIN only means "not yet", so the caller waits in the given
        // direction; any other errno fails.
        need = errno == EAGAIN || errno == EWOULDBLOCK ? retry : Need::Failed;
        return -1;
    }

    ssize_t tlsFailure(int result, Need &need) const
    {
        // TLS may have to write during a read or read during a write, so the direction to wait
        // comes from SSL_get_error and not from the operation. ZERO_RETURN is the peer's orderly
        // close and is reported as 0, like a plain EOF.
        switch (SSL_get_error(m_tls, result)) {
        case SSL_ERROR_WANT_READ:
            need = Need::Readable;
            return -1;
        case SSL_ERROR_WANT_WRITE:
            need = Need::Writable;
            return -1;
        case SSL_ERROR_ZERO_RETURN:
            return 0;
        default:
            need = Need::Failed;
            return -1;
        }
    }

    int m_socket;
    SSL *m_tls;
};

// The bytes of one connection as the library reads and writes them. Reading stops at the
// request's deadline and after its byte budget; writing stops when the client takes nothing for
// the write timeout.
class GuardedStream final : public httplib::Stream {
public:
    GuardedStream(int socket, SSL *tls, std::chrono::seconds writeTimeout)
        : m_socket(socket), m_transport(socket, tls), m_writeTimeout(writeTimeout)
    {}

    // Must be called before each request. The budget counts every byte handed to the library from
    // here on, including bytes left in the buffer by the previous request.
    void beginRequest(Clock::time_point deadline, std::size_t budget)
    {
        m_deadline = deadline;
        m_budget = budget;
    }

    // Whether a request ran out of time or bytes: what is left of it on the connection cannot be
    // told from a next request.
    [[nodiscard]] bool cutOff() const { return m_cutOff; }

    // Whether the next request starts within `idle`, giving up early once `running` says so.
    template<typename Running>
    bool awaitRequest(std::chrono::seconds idle, const Running &running) const
    {
        // Bytes already buffered or held by TLS mean a pipelined request is already waiting, and
        // poll on the socket would not report it.
        if (m_begin < m_end || m_transport.hasPending())
            return true;
        const auto until = Clock::now() + idle;
        // The wait runs in slices of at most 200 ms, so a stopping server ends an idle keep-alive
        // connection about that quickly instead of after the full idle time.
        while (running() && Clock::now() < until) {
            if (waitFor(m_socket, POLLIN, std::min(until, Clock::now() + std::chrono::milliseconds(200))))
                return true;
        }
        return false;
    }

    bool is_readable() const override
    {
        // The wait reaches only to the request's deadline, so a slow sender gets no more than what
        // is left of its request's time.
        return m_begin < m_end || m_transport.hasPending() || waitFor(m_socket, POLLIN, m_deadline);
    }

    // Each call waits up to the write timeout measured from now, so a client that takes bytes
    // slowly but steadily is not cut off.
    bool is_writable() const override { return waitFor(m_socket, POLLOUT, Clock::now() + m_writeTimeout); }

    ssize_t read(char *data, size_t size) override
    {
        // Once the budget is spent, the read fails and marks the request cut off, and the loop
        // then closes the connection.
        if (m_budget == 0) {
            m_cutOff = true;
            return -1;
        }
        if (m_begin == m_end) {
            const ssize_t filled = fill();
            // 0 for a closed connection and -1 for a failure or a passed deadline go straight back
            // to the library.
            if (filled <= 0)
                return filled;
        }
        // For example, a request of 4096 with 10000 bytes buffered and a budget of 3000 moves 3000
        // bytes. The next read finds the budget at 0 and cuts the request off.
        const std::size_t moved = std::min({size, m_end - m_begin, m_budget});
        std::memcpy(data, m_buffer.data() + m_begin, moved);
        m_begin += moved;
        m_budget -= moved;
        return static_cast<ssize_t>(moved);
    }

    ssize_t write(const char *data, size_t size) override
    {
        std::size_t written = 0;
        while (written < size) {
            Need need = Need::Nothing;
            // A partial send advances written and tries again with the rest.
            const ssize_t moved = m_transport.send(data + written, size - written, need);
            if (moved > 0) {
                written += static_cast<std::size_t>(moved);
                continue;
            }
            // await refuses a Failed need at once, so a broken connection ends the write without
            // waiting. A stall longer than the write timeout ends it too.
            if (!await(need, Clock::now() + m_writeTimeout))
                return -1;
        }
        return static_cast<ssize_t>(written);
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override { addressOf(false, ip, port); }
    void get_local_ip_and_port(std::string &ip, int &port) const override { addressOf(true, ip, port); }
    socket_t socket() const override { return m_socket; }

private:
    // Called only when the buffer is empty, so it refills from offset 0. A closed connection
    // leaves m_end at 0.
    ssize_t fill()
    {
        for (;;) {
            Need need = Need::Nothing;
            const ssize_t moved = m_transport.receive(m_buffer.data(), m_buffer.size(), need);
            if (moved >= 0) {
                m_begin = 0;
                m_end = static_cast<std::size_t>(moved);
                return moved;
            }
            // A failure or the request's deadline, not only running out of budget, also marks the
            // request cut off.
            if (!await(need, m_deadline)) {
                m_cutOff = true;
                return -1;
            }
        }
    }

    bool await(Need need, Clock::time_point until) const
    {
        if (need == Need::Readable)
            return waitFor(m_socket, POLLIN, until);
        if (need == Need::Writable)
            return waitFor(m_socket, POLLOUT, until);
        // Failed and Nothing give no wait, so the caller stops.
        return false;
    }

    void addressOf(bool local, std::string &ip, int &port) const
    {
        const sockaddr_storage address = peerOf(m_socket, local);
        ip = addressText(address);
        port = portOf(address);
    }

    int m_socket;
    Transport m_transport;
    std::chrono::seconds m_writeTimeout;
    Clock::time_point m_deadline = Clock::now();
    // A budget of 0 makes read refuse everything until beginRequest sets one.
    std::size_t m_budget = 0;
    bool m_cutOff = false;
    std::array<char, 16 * 1024> m_buffer{};
    // m_begin to m_end are the bytes of the last receive not yet given to the library.
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};

// A client address's hold on one of its connections, for as long as the connection is served.
class AddressHold {
public:
    // The slot is taken on construction. m_held records whether it was granted, so the destructor
    // gives back only a slot this hold really took. Copying is deleted so that a slot is returned
    // once.
    AddressHold(AddressSlots &slots, std::string address)
        : m_slots(slots), m_address(std::move(address)), m_held(m_slots.take(m_address))
    {}
    ~AddressHold()
    {
        if (m_held)
            m_slots.give(m_address);
    }
    AddressHold(const AddressHold &) = delete;
    AddressHold &operator=(const AddressHold &) = delete;

    [[nodiscard]] bool held() const { return m_held; }

private:
    AddressSlots &m_slots;
    std::string m_address;
    bool m_held;
};

struct TlsFree {
    // Frees the session when the unique_ptr goes out of scope, on every path out of the connection
    // loop.
    void operator()(SSL *tls) const { SSL_free(tls); }
};
using TlsSession = std::unique_ptr<SSL, TlsFree>;

// The TLS handshake, bounded by the same deadline as a request.
bool acceptTls(SSL *tls, int socket, Clock::time_point deadline)
{
    // The handshake is retried each time it only waits on the socket within the deadline. Any
    // other error, or the deadline passing, fails it.
    for (;;) {
        ERR_clear_error();
        const int result = SSL_accept(tls);
        if (result == 1)
            return true;
        const int error = SSL_get_error(tls, result);
        if (error == SSL_ERROR_WANT_READ && waitFor(socket, POLLIN, deadline))
            continue;
        if (error == SSL_ERROR_WANT_WRITE && waitFor(socket, POLLOUT, deadline))
            continue;
        return false;
    }
}

} // namespace

bool AddressSlots::take(const std::string &address)
{
    const std::lock_guard lock(m_mutex);
    // operator[] starts an unseen address at 0. With a limit of 32, the 33rd open connection of an
    // address is refused.
    std::size_t &open = m_open[address];
    if (open >= m_perAddress)
        return false;
    ++open;
    return true;
}

void AddressSlots::give(const std::string &address)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_open.find(address);
    // An entry is erased when it reaches 0, so the map keeps only addresses that have connections
    // open. An unknown address is ignored.
    if (found != m_open.end() && --found->second == 0)
        m_open.erase(found);
}

void closeConnectionAfterReply()
{
    // Thread-local: it affects only the connection that this thread is serving.
    t_closeAfterReply = true;
}

namespace {

// The slots of the server whose trusted-proxy connection this thread serves (none on any other
// connection), and the forwarded client the current request holds one of.
thread_local AddressSlots *t_forwardedSlots = nullptr;
// The hold of the request being served on a proxy connection. Resetting it after the request gives
// the forwarded client's slot back.
thread_local std::optional<AddressHold> t_forwardedHold;

} // namespace

bool holdForwardedClient(const std::string &address)
{
    // On any other connection this returns true, because the connection was already counted under
    // its own address when it opened.
    if (!t_forwardedSlots)
        return true;
    // emplace destroys an earlier hold of the same request before taking the new one, so a request
    // holds at most one forwarded slot.
    t_forwardedHold.emplace(*t_forwardedSlots, address);
    return t_forwardedHold->held();
}

template<typename Base>
bool GuardedServer<Base>::process_and_close_socket(socket_t socket)
{
    // Stays false when the address limit, the non-blocking setup or the TLS handshake refuses the
    // connection. The socket is closed either way.
    bool servedAll = false;
    {
        const std::string peer = addressText(peerOf(socket, false));
        const bool fromProxy = m_limits.trustedProxy && m_limits.trustedProxy->contains(peer);
        std::optional<AddressHold> hold;
        // A proxy connection is not counted under the proxy's own address.
        if (!fromProxy)
            hold.emplace(m_slots, peer);
        // Set for every connection, so a thread that served a proxy connection earlier does not
        // keep counting forwarded clients on the next one.
        t_forwardedSlots = fromProxy ? &m_slots : nullptr;
        TlsSession tls;
        // Non-blocking mode is needed because Transport relies on EAGAIN and poll to wait within
        // deadlines.
        bool ready = (!hold || hold->held()) && ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK) == 0;
        if constexpr (std::is_base_of_v<httplib::SSLServer, Base>) {
            if (ready) {
                tls.reset(SSL_new(this->ssl_context()));
                // The handshake gets one request timeout, measured from now.
                ready = tls && SSL_set_fd(tls.get(), socket) == 1 &&
                        acceptTls(tls.get(), socket, Clock::now() + m_limits.requestTimeout);
            }
        }
        if (ready) {
            // One stream serves every request of the connection, so bytes of a pipelined request
            // stay in its buffer between requests.
            GuardedStream stream(socket, tls.get(), std::chrono::seconds(this->write_timeout_sec_));
            const auto running = [this] { return this->is_running(); };
            // At most keep_alive_max_count_ requests are served. last tells the library that this
            // answer ends the connection.
            for (std::size_t served = 0; served < this->keep_alive_max_count_; ++served) {
                if (!stream.awaitRequest(std::chrono::seconds(this->keep_alive_timeout_sec_), running))
                    break;
                stream.beginRequest(Clock::now() + m_limits.requestTimeout, m_limits.maxRequestBytes);
                // Cleared so that a flag set during an earlier request does not close this one.
                t_closeAfterReply = false;
                bool closedByClient = false;
                const bool last = served + 1 == this->keep_alive_max_count_;
                const bool answered = this->process_request(stream, last, closedByClient, nullptr);
                t_forwardedHold.reset();
                // The loop stops when the library failed, the client asked to close, a handler
                // asked to close, or the request was cut off, because its remainder cannot be told
                // apart from a next request.
                if (!answered || closedByClient || t_closeAfterReply || stream.cutOff())
                    break;
            }
            servedAll = true;
            // Sends the TLS close notice once, without waiting for the client's reply.
            if (tls)
                SSL_shutdown(tls.get());
        }
    }
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
    return servedAll;
}

// These explicit instantiations match the extern templates in the header, so the members are
// compiled only here.
template class GuardedServer<httplib::Server>;
template class GuardedServer<httplib::SSLServer>;
