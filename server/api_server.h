#pragma once

#include "router.h"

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

private:
    void handle(const httplib::Request &request, httplib::Response &response, HttpMethod method) const;
    [[nodiscard]] Reply dispatch(const httplib::Request &request, HttpMethod method) const;
    [[nodiscard]] std::optional<Caller> authenticate(const std::string &token) const;

    const Router &m_router;
    Storage &m_storage;
    const Sessions &m_sessions;
    ListenOptions m_options;
    std::unique_ptr<httplib::Server> m_server;
    int m_boundPort = 0;
    int m_listenSocket = -1; // the socket the library last created, before it was bound
};
