#include "http/api_server.h"

#include "http/dispatch.h"
#include "http/guarded_server.h"
#include "http/sessions.h"
#include "storage/storage.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <regex>
#include <thread>

namespace {

const std::string apiPattern = R"(/scrivela/api/([^/]+))";

// Content-Disposition that names the file safely: an ASCII fallback and the UTF-8 name encoded.
std::string attachmentHeader(const std::string &fileName)
{
    std::string fallback;
    std::string encoded;
    static const char *hex = "0123456789ABCDEF";
    for (unsigned char c : fileName) {
        const bool plain = std::isalnum(c) || c == '.' || c == '-' || c == '_';
        fallback += plain ? static_cast<char>(c) : '_';
        if (plain) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 0xF];
        }
    }
    return "attachment; filename=\"" + fallback + "\"; filename*=UTF-8''" + encoded;
}

void writeEnvelope(httplib::Response &response, int status, std::string envelope)
{
    response.status = status;
    // As set_content() does, without copying the text once more.
    response.body = std::move(envelope);
    response.headers.erase("Content-Type");
    response.set_header("Content-Type", "application/json; charset=utf-8");
}

// Every open keep-alive connection holds a worker thread while it waits for its next request, so
// there are far more workers than cores: with fewer workers than connections, a new connection
// waits until another one has been idle for the whole keep-alive timeout. The requests
// themselves take turns on the storage lock where they must.
std::size_t workerThreadCount()
{
    const std::size_t cores = std::thread::hardware_concurrency();
    return std::max<std::size_t>(64, 8 * cores);
}

// Room for the request line and headers beside the largest body.
constexpr std::size_t maxHeaderBytes = 64 * 1024;

// Whether the method carries a body that the library would read.
bool carriesBody(const std::string &method)
{
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE" || method == "PRI";
}

// Connections that may wait to be accepted (the library listens with a backlog of 5); the kernel
// caps it at net.core.somaxconn.
constexpr int listenBacklog = SOMAXCONN;

// Answers a request whose body, or what is left of it, is never read: the connection cannot serve
// another request after it.
const std::string bodyTooLarge = "Cererea depășește dimensiunea maximă permisă (24 MB).";

bool refuseUnread(httplib::Response &response, int status, const std::string &message)
{
    writeEnvelope(response, status, Reply::refusal(status, message).envelope());
    closeConnectionAfterReply();
    return true;
}

std::string hostForUrl(const std::string &host)
{
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

} // namespace

ApiServer::ApiServer(const Router &router, Storage &storage, const Sessions &sessions, const ListenOptions &options)
    : m_router(router), m_storage(storage), m_sessions(sessions), m_options(options)
{
    const ConnectionLimits limits{
        .requestTimeout = m_options.requestTimeout,
        .maxRequestBytes = maxReadBodyBytes + maxHeaderBytes,
        .maxConnectionsPerAddress = m_options.maxConnectionsPerAddress,
        .trustedProxy = m_options.trustedProxy,
    };
    if (m_options.tlsCertificate && m_options.tlsKey) {
        auto secure = std::make_unique<GuardedServer<httplib::SSLServer>>(limits, m_options.tlsCertificate->c_str(),
                                                                          m_options.tlsKey->c_str());
        // Chosen here rather than left to the system's OpenSSL settings.
        if (!secure->is_valid() || SSL_CTX_set_min_proto_version(secure->ssl_context(), TLS1_2_VERSION) != 1)
            throw std::runtime_error("Certificatul sau cheia TLS nu pot fi încărcate.");
        m_server = std::move(secure);
    } else {
        m_server = std::make_unique<GuardedServer<httplib::Server>>(limits);
    }

    m_server->new_task_queue = [] { return new httplib::ThreadPool(workerThreadCount()); };
    // The listening socket, for enlarging its backlog once it is bound; the library's own
    // options (address reuse) still apply.
    m_server->set_socket_options([this](socket_t socket) {
        httplib::default_socket_options(socket);
        m_listenSocket = socket;
    });
    m_server->set_payload_max_length(maxReadBodyBytes);
    m_server->set_keep_alive_timeout(5);
    // A client keeps its connection for many requests (the library closes it after 5 by default).
    m_server->set_keep_alive_max_count(1000);
    // Small JSON answers go out at once instead of waiting for the client's delayed
    // acknowledgement, which added about 40 ms to every request.
    m_server->set_tcp_nodelay(true);
    m_server->set_read_timeout(30);
    m_server->set_write_timeout(30);
    m_server->set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &response) {
        return refuseForwardedClientOverItsLimit(request, response) || refuseBodyBeforeReading(request, response)
                   ? httplib::Server::HandlerResponse::Handled
                   : httplib::Server::HandlerResponse::Unhandled;
    });
    m_server->Get(apiPattern, [this](const httplib::Request &request, httplib::Response &response) {
        handle(request, response, HttpMethod::Get);
    });
    m_server->Post(apiPattern, [this](const httplib::Request &request, httplib::Response &response) {
        handle(request, response, HttpMethod::Post);
    });
    // Answers that the library produces itself (unknown address, body too large, malformed HTTP)
    // get the envelope too.
    m_server->set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &response) {
            if (!response.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            std::string message = "Cerere invalidă.";
            if (response.status == 404)
                message = "Adresă necunoscută.";
            else if (response.status == 405)
                message = "Metoda HTTP nu este permisă.";
            else if (response.status == 413)
                message = bodyTooLarge;
            writeEnvelope(response, response.status, Reply::refusal(response.status, message).envelope());
            return httplib::Server::HandlerResponse::Handled;
        }));
    m_server->set_exception_handler([](const httplib::Request &, httplib::Response &response, std::exception_ptr) {
        writeEnvelope(response, 500, Reply::refusal(500, "Eroare internă a serverului.").envelope());
    });
    // The log names the script and action only: query strings can carry a session token.
    m_server->set_logger([](const httplib::Request &request, const httplib::Response &response) {
        const std::string action = request.get_param_value("action");
        std::clog << request.method << ' ' << request.path
                  << (isPlainName(action) ? " action=" + action : std::string()) << " -> " << response.status
                  << std::endl;
    });
}

ApiServer::~ApiServer() = default;

void ApiServer::bind()
{
    if (m_options.port == 0) {
        m_boundPort = m_server->bind_to_any_port(m_options.host);
    } else if (m_server->bind_to_port(m_options.host, m_options.port)) {
        m_boundPort = m_options.port;
    }
    if (m_boundPort <= 0)
        throw std::runtime_error("Nu pot asculta pe " + m_options.host + ":" + std::to_string(m_options.port) +
                                 " (adresă invalidă sau port ocupat).");
    // Listening again on a listening socket only changes its backlog.
    if (m_listenSocket >= 0)
        ::listen(m_listenSocket, listenBacklog);
}

std::string ApiServer::url() const
{
    const bool secure = m_options.tlsCertificate && m_options.tlsKey;
    return std::string(secure ? "https" : "http") + "://" + hostForUrl(m_options.host) + ":" +
           std::to_string(m_boundPort);
}

void ApiServer::serve()
{
    m_server->listen_after_bind();
}

void ApiServer::stop()
{
    m_server->stop();
}

bool ApiServer::refuseForwardedClientOverItsLimit(const httplib::Request &request, httplib::Response &response) const
{
    if (holdForwardedClient(clientAddress(request)))
        return false;
    return refuseUnread(response, 429,
                        "Prea multe conexiuni deschise de la aceeași adresă. Încercați din nou mai târziu.");
}

bool ApiServer::refuseBodyBeforeReading(const httplib::Request &request, httplib::Response &response) const
{
    const auto refuse = [&response](int status, const std::string &message) {
        return refuseUnread(response, status, message);
    };
    // The library reads a body without a length, or decodes a compressed one, without any limit.
    if (request.has_header("Transfer-Encoding"))
        return refuse(411, "Cererea trebuie să aibă lungimea declarată (Content-Length), fără transmitere "
                           "fragmentată.");
    const std::string encoding = request.get_header_value("Content-Encoding");
    if (!encoding.empty() && encoding != "identity")
        return refuse(415, "Corpul cererii nu poate fi comprimat.");
    if (!carriesBody(request.method))
        return false;
    const std::string length = request.get_header_value("Content-Length");
    if (length.empty())
        return refuse(411, "Cererea trebuie să aibă lungimea declarată (Content-Length).");
    if (length.size() > 12 || length.find_first_not_of("0123456789") != std::string::npos)
        return refuse(400, "Lungimea declarată a cererii (Content-Length) nu este validă.");
    static const std::regex api(apiPattern);
    std::smatch script;
    const Route *route = std::regex_match(request.path, script, api)
                             ? m_router.find(script[1], request.get_param_value("action"))
                             : nullptr;
    if (route && route->audience == Audience::Anyone && std::stoull(length) > maxAnonymousBodyBytes)
        return refuse(413, "Cererea depășește dimensiunea maximă permisă pentru această acțiune (16 KB).");
    return false;
}

void ApiServer::handle(const httplib::Request &request, httplib::Response &response, HttpMethod method) const
{
    Reply reply = dispatch(request, method);
    response.set_header("Cache-Control", "no-store");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Referrer-Policy", "no-referrer");
    if (reply.file) {
        response.status = 200;
        response.set_header("Content-Disposition", attachmentHeader(reply.file->fileName));
        response.set_content(reply.file->bytes, reply.file->mimeType);
        return;
    }
    const int status = reply.status;
    writeEnvelope(response, status, reply.envelope());
}

std::string ApiServer::clientAddress(const httplib::Request &request) const
{
    return clientAddressOf(request.remote_addr, request.get_header_value("X-Forwarded-For"), m_options.trustedProxy);
}

std::optional<Caller> ApiServer::authenticate(const std::string &token) const
{
    auto access = m_storage.lock();
    return m_sessions.resolve(access.db(), token);
}

Reply ApiServer::dispatch(const httplib::Request &request, HttpMethod method) const
{
    if (request.body.size() > maxBodyBytes)
        return Reply::refusal(413, bodyTooLarge);
    const IncomingRequest incoming{
        .method = method,
        .script = request.matches[1],
        .target = request.target,
        .authorization = request.get_header_value("Authorization"),
        .body = request.body,
        .clientAddress = clientAddress(request),
    };
    return answerRequest(
        m_router, [this](const std::string &token) { return authenticate(token); }, incoming);
}
