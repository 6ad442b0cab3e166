#pragma once

#include "common/client_address.h"
#include "http/router.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

class Sessions;
class Storage;

struct ListenOptions {
    std::string host = "127.0.0.1";
    int port = 8787; // 0: any free port
    std::optional<std::filesystem::path> tlsCertificate;
    std::optional<std::filesystem::path> tlsKey;
    std::chrono::seconds requestTimeout{120};
    std::size_t maxConnectionsPerAddress = 32;
    // The reverse proxy whose X-Forwarded-For names the client (--trusted-proxy).
    std::optional<AddressRange> trustedProxy;
};

// The HTTP(S) front: every script under /scrivela/api/, the response envelope, the session
// check and the limits on requests.
class ApiServer {
public:
    ApiServer(const Router &router, Storage &storage, const Sessions &sessions, const ListenOptions &options);
    ~ApiServer();
    ApiServer(const ApiServer &) = delete;
    ApiServer &operator=(const ApiServer &) = delete;

    // Binds the listening socket; connections queue from then on. Throws when it cannot.
    void bind();
    [[nodiscard]] std::string url() const;
    // Serves until stop() is called.
    void serve();
    void stop();

    // Largest request body accepted: a file of the largest size, in base64, inside JSON.
    static constexpr std::size_t maxBodyBytes = 24 * 1024 * 1024;
    // Largest body still read to its end. A client sends its whole body before it reads the
    // answer: a body a little over the limit is read and then refused, so that the client gets
    // the refusal instead of a connection reset while it is still sending. Beyond this the
    // connection is closed after this many bytes.
    static constexpr std::size_t maxReadBodyBytes = maxBodyBytes + 8 * 1024 * 1024;
    // Largest body of an action that anyone may call (login, password recovery): a few fields.
    static constexpr std::size_t maxAnonymousBodyBytes = 16 * 1024;

private:
    // Refuses, before the body is read, a body that could not be bounded or is larger than its
    // action accepts.
    [[nodiscard]] bool refuseBodyBeforeReading(const httplib::Request &request, httplib::Response &response) const;
    // Refuses a request whose client, named by the trusted proxy, holds all its connections already.
    [[nodiscard]] bool refuseForwardedClientOverItsLimit(const httplib::Request &request,
                                                         httplib::Response &response) const;
    void handle(const httplib::Request &request, httplib::Response &response, HttpMethod method) const;
    [[nodiscard]] Reply dispatch(const httplib::Request &request, HttpMethod method) const;
    [[nodiscard]] std::optional<Caller> authenticate(const std::string &token) const;
    [[nodiscard]] std::string clientAddress(const httplib::Request &request) const;

    const Router &m_router;
    Storage &m_storage;
    const Sessions &m_sessions;
    ListenOptions m_options;
    std::unique_ptr<httplib::Server> m_server;
    int m_boundPort = 0;
    int m_listenSocket = -1; // the socket the library last created, before it was bound
};
