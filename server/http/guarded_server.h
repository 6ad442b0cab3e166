#pragma once

#include "common/client_address.h"

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// What one client may hold of the server before any of its requests reaches a handler.
struct ConnectionLimits {
    // From the first byte of a request to its last: a sender that trickles bytes is cut off here,
    // however often it sends one.
    std::chrono::seconds requestTimeout{120};
    // Request line, headers and body together; the library reads some parts of a request (its
    // lines) without any bound of its own.
    std::size_t maxRequestBytes = 0;
    // Open connections per client address, so that one address cannot take every worker.
    std::size_t maxConnectionsPerAddress = 32;
    // Connections from this range (a reverse proxy) carry many clients: they are not limited as
    // one address; each of their requests counts, while it is served, against the limit of the
    // client the proxy names (holdForwardedClient).
    std::optional<AddressRange> trustedProxy;
};

// The number of open connections of each client address.
class AddressSlots {
public:
    explicit AddressSlots(std::size_t perAddress) : m_perAddress(perAddress) {}

    // False when the address holds all its connections already.
    [[nodiscard]] bool take(const std::string &address);
    void give(const std::string &address);

private:
    std::size_t m_perAddress;
    std::mutex m_mutex;
    std::map<std::string, std::size_t> m_open;
};

// Called from a handler that answered before the request's body was read: the connection closes
// after the answer instead of reading the rest of that body as a next request.
void closeConnectionAfterReply();

// Called once a request's headers are read, with the client its trusted proxy names: on a
// connection from the trusted proxy, the request holds one of that client's connections until it
// is answered. False when the client holds all its connections already. On other connections,
// counted under their own address when they opened, it does nothing.
bool holdForwardedClient(const std::string &address);

// The library's server (plain or TLS) with a connection loop of our own: the per-address limit,
// the per-request deadline and byte budget, all checked by the stream the library reads from.
template<typename Base>
class GuardedServer : public Base {
public:
    template<typename... Arguments>
    explicit GuardedServer(const ConnectionLimits &limits, Arguments &&...arguments)
        : Base(std::forward<Arguments>(arguments)...), m_limits(limits), m_slots(limits.maxConnectionsPerAddress)
    {}

private:
    // Overrides the library's own loop for each accepted socket.
    bool process_and_close_socket(socket_t socket) override;

    ConnectionLimits m_limits;
    AddressSlots m_slots;
};

extern template class GuardedServer<httplib::Server>;
extern template class GuardedServer<httplib::SSLServer>;
