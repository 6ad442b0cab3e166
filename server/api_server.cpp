/*
 * Serves the HTTP or HTTPS API. Each GET or POST under /scrivela/api/<script> goes through
 * dispatch, which checks the script, the action query parameter and the HTTP method against the
 * Router. For subscriber routes it then checks the session token, and only after that parses the
 * body and calls the route's handler. Every failure becomes a Reply refusal, and handle writes a
 * Reply either as a file download or as the JSON envelope. Answers the library produces itself,
 * and exceptions that escape a handler, get the same envelope. bind must be called before serve,
 * and stop ends serve.
 */
#include "api_server.h"

#include "api_error.h"
#include "fields.h"
#include "sessions.h"
#include "storage.h"

#include <httplib.h>

#include <chrono>
#include <iostream>
#include <map>
#include <regex>
#include <string_view>

namespace {

// The one capture is the script name, which dispatch reads as request.matches[1]. A further slash
// does not match, so deeper paths get the library's 404.
const std::string apiPattern = R"(/scrivela/api/([^/]+))";

// Refuses bodies nested deeper than any request of ours needs, before they can exhaust the stack.
struct TooDeep {};

// Only plain names (of actions, parameters and body keys) are echoed in messages and logs.
bool isPlainName(const std::string &text)
{
    // One to 40 lowercase letters or underscores. Any other name is left out of messages and logs,
    // or replaced by a neutral word.
    static const std::regex plain("[a-z_]{1,40}");
    return std::regex_match(text, plain);
}

// The refusal of a number too large for a double (1e400), naming the key it came under when
// that key is a plain field name.
ApiError numberOutOfRange(const std::string &key)
{
    if (isPlainName(key))
        return ApiError::badRequest(fieldMessage(key, "conține un număr în afara intervalului permis."));
    return ApiError::badRequest("Corpul cererii conține un număr în afara intervalului permis.");
}

Json parseBody(const std::string &text)
{
    // An empty body is refused before parsing. The callback sees every parse event, so it can cap
    // the depth and remember the latest key.
    if (text.empty())
        throw ApiError::badRequest("Corpul cererii lipsește; se așteaptă un obiect JSON.");
    Json body;
    std::string lastKey;
    try {
        body = Json::parse(text, [&lastKey](int depth, Json::parse_event_t event, Json &parsed) {
            // Nesting deeper than 64 throws TooDeep. It is not a Json exception, so it stops the
            // parser and reaches its own catch below, which answers 400.
            if (depth > 64)
                throw TooDeep{};
            // Each key is recorded as it is read, so a number that overflows can be reported under
            // the key just before it.
            if (event == Json::parse_event_t::key)
                lastKey = parsed.get<std::string>();
            // Returning true keeps every element; the callback only watches the parse.
            return true;
        });
    } catch (const TooDeep &) {
        throw ApiError::badRequest("Corpul cererii are o structură JSON prea adâncă.");
    } catch (const Json::parse_error &) {
        throw ApiError::badRequest("Corpul cererii nu este JSON valid.");
    } catch (const Json::out_of_range &) {
        // The parser reports a number that overflows a double this way, before its key's value
        // could be checked.
        throw numberOutOfRange(lastKey);
    }
    // Top-level arrays, strings, numbers and null are refused, so handlers always receive an
    // object.
    if (!body.is_object())
        throw ApiError::badRequest("Corpul cererii trebuie să fie un obiect JSON.");
    return body;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(std::string_view text)
{
    std::string decoded;
    // '+' becomes a space, and each '%' must be followed by two hex digits in either case, or the
    // whole request is refused. For example, "a%2Bb+c" decodes to "a+b c".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] == '%') {
            // The two digits are read only when two characters follow the '%'. A '%' in one of the
            // last two places reads as -1 and is refused.
            const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0)
                throw ApiError::badRequest("Adresa cererii nu este codificată corect.");
            decoded += static_cast<char>(high * 16 + low);
            // Skips the two digits just consumed.
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// The query of the request target, read by the usual rules: pairs split at "&", each at its
// first "=". A parameter given twice is refused rather than guessed at.
std::multimap<std::string, std::string> queryOf(const std::string &target)
{
    // Only the text after the first '?' is read. For example, "?action=list&&x" gives action →
    // "list", skips the empty pair, and gives x → "". A pair without '=' has an empty value. Names
    // and values are decoded after splitting, so an encoded '&' or '=' stays inside them.
    std::multimap<std::string, std::string> query;
    const std::size_t mark = target.find('?');
    if (mark == std::string::npos)
        return query;
    std::string_view rest = std::string_view(target).substr(mark + 1);
    while (!rest.empty()) {
        // Taking the minimum with the size turns npos into the end of the text for the last pair.
        // The same min below keeps remove_prefix within range.
        const std::size_t end = std::min(rest.find('&'), rest.size());
        const std::string_view pair = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (pair.empty())
            continue;
        const std::size_t equals = std::min(pair.find('='), pair.size());
        std::string name = percentDecoded(pair.substr(0, equals));
        std::string value = equals < pair.size() ? percentDecoded(pair.substr(equals + 1)) : std::string();
        // Duplicates are compared after decoding, so "a=1&%61=2" is refused as well.
        if (query.contains(name))
            throw ApiError::badRequest("Parametrul „" + (isPlainName(name) ? name : std::string("?")) + "” apare de mai multe ori.");
        query.emplace(std::move(name), std::move(value));
    }
    return query;
}

std::string parameter(const std::multimap<std::string, std::string> &query, const std::string &name)
{
    // A missing parameter and an empty one both return "", and callers treat both as not given.
    const auto found = query.find(name);
    return found == query.end() ? std::string() : found->second;
}

std::string bearerToken(const httplib::Request &request)
{
    const std::string header = request.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    // The scheme must match case-sensitively, with exactly one space. A bare "Bearer " or any
    // other scheme gives an empty token, which dispatch treats as none.
    if (header.size() > prefix.size() && header.compare(0, prefix.size(), prefix) == 0)
        return header.substr(prefix.size());
    return {};
}

// Content-Disposition that names the file safely: an ASCII fallback and the UTF-8 name encoded.
std::string attachmentHeader(const std::string &fileName)
{
    std::string fallback;
    std::string encoded;
    static const char *hex = "0123456789ABCDEF";
    // Any byte other than a letter, digit, '.', '-' or '_' becomes '_' in the quoted name and %XX
    // in the UTF-8 form, so quotes and line breaks never reach the header. For example, "Act
    // nr.1.pdf" gives filename="Act_nr.1.pdf" and filename*=UTF-8''Act%20nr.1.pdf.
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

void writeEnvelope(httplib::Response &response, int status, const Json &envelope)
{
    response.status = status;
    // Invalid UTF-8 in a string is replaced while dumping rather than throwing, so a reply can
    // always be written. An indent of -1 gives compact output.
    response.set_content(envelope.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json; charset=utf-8");
}

std::string hostForUrl(const std::string &host)
{
    // An IPv6 literal contains ':' and must be bracketed in a URL, so "::1" becomes "[::1]".
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

} // namespace

ApiServer::ApiServer(const Router &router, Storage &storage, const Sessions &sessions, const ListenOptions &options)
    : m_router(router), m_storage(storage), m_sessions(sessions), m_options(options)
{
    // TLS is used only when both files are given, and parseListen refuses one without the other.
    if (m_options.tlsCertificate && m_options.tlsKey) {
        auto secure = std::make_unique<httplib::SSLServer>(m_options.tlsCertificate->c_str(), m_options.tlsKey->c_str());
        // A certificate or key that fails to load is refused here at construction rather than when
        // listening begins.
        if (!secure->is_valid())
            throw std::runtime_error("Certificatul sau cheia TLS nu pot fi încărcate.");
        m_server = std::move(secure);
    } else {
        m_server = std::make_unique<httplib::Server>();
    }

    // Larger bodies are turned away by the library with 413, which the error handler below wraps
    // in the envelope.
    m_server->set_payload_max_length(maxBodyBytes);
    m_server->set_keep_alive_timeout(5);
    m_server->set_read_timeout(30);
    m_server->set_write_timeout(30);
    m_server->Get(apiPattern, [this](const httplib::Request &request, httplib::Response &response) {
        handle(request, response, HttpMethod::Get);
    });
    m_server->Post(apiPattern, [this](const httplib::Request &request, httplib::Response &response) {
        handle(request, response, HttpMethod::Post);
    });
    // Answers that the library produces itself (unknown address, body too large, malformed HTTP)
    // get the envelope too.
    m_server->set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &response) {
        // A body that is already set came from handle, including refusals with error statuses, so
        // it is left as it is.
        if (!response.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        std::string message = "Cerere invalidă.";
        if (response.status == 404)
            message = "Adresă necunoscută.";
        else if (response.status == 405)
            message = "Metoda HTTP nu este permisă.";
        else if (response.status == 413)
            message = "Cererea depășește dimensiunea maximă permisă (24 MB).";
        // The library's status is kept; only the body and content type are replaced.
        writeEnvelope(response, response.status, Reply::refusal(response.status, message).envelope());
        return httplib::Server::HandlerResponse::Handled;
    }));
    m_server->set_exception_handler([](const httplib::Request &, httplib::Response &response, std::exception_ptr) {
        // The exception itself is not reported to the client; every such failure answers the same
        // generic 500.
        writeEnvelope(response, 500, Reply::refusal(500, "Eroare internă a serverului.").envelope());
    });
    // The log names the script and action only: query strings can carry a session token.
    m_server->set_logger([](const httplib::Request &request, const httplib::Response &response) {
        // The action is read from the library's own parsed parameters and is logged only when it
        // is a plain name.
        const std::string action = request.get_param_value("action");
        std::clog << request.method << ' ' << request.path << (isPlainName(action) ? " action=" + action : std::string())
                  << " -> " << response.status << std::endl;
    });
}

ApiServer::~ApiServer() = default;

void ApiServer::bind()
{
    // Port 0 asks for any free port, whose number bind_to_any_port returns. A non-positive result,
    // or a failed bind to a fixed port, leaves m_boundPort at 0 and leads to the throw below.
    if (m_options.port == 0) {
        m_boundPort = m_server->bind_to_any_port(m_options.host);
    } else if (m_server->bind_to_port(m_options.host, m_options.port)) {
        m_boundPort = m_options.port;
    }
    if (m_boundPort <= 0)
        throw std::runtime_error("Nu pot asculta pe " + m_options.host + ":" + std::to_string(m_options.port) +
                                 " (adresă invalidă sau port ocupat).");
}

std::string ApiServer::url() const
{
    const bool secure = m_options.tlsCertificate && m_options.tlsKey;
    // https follows the same rule as the constructor, and the port is the one bind actually
    // obtained.
    return std::string(secure ? "https" : "http") + "://" + hostForUrl(m_options.host) + ":" + std::to_string(m_boundPort);
}

void ApiServer::serve()
{
    // Blocks, accepting connections on the socket that bind prepared, until stop is called.
    m_server->listen_after_bind();
}

void ApiServer::stop()
{
    m_server->stop();
}

void ApiServer::handle(const httplib::Request &request, httplib::Response &response, HttpMethod method) const
{
    const Reply reply = dispatch(request, method);
    // These headers go on every routed reply, downloads included.
    response.set_header("Cache-Control", "no-store");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Referrer-Policy", "no-referrer");
    // A file reply is always sent with status 200 and its own MIME type, without the envelope.
    // Everything else, refusals included, is written with the reply's own status.
    if (reply.file) {
        response.status = 200;
        response.set_header("Content-Disposition", attachmentHeader(reply.file->fileName));
        response.set_content(reply.file->bytes, reply.file->mimeType);
        return;
    }
    writeEnvelope(response, reply.status, reply.envelope());
}

std::optional<Caller> ApiServer::authenticate(const std::string &token) const
{
    // The storage lock is held only for the session lookup and is released when access goes out of
    // scope. An unknown or expired token gives an empty optional.
    auto access = m_storage.lock();
    return m_sessions.resolve(access.db(), token);
}

Reply ApiServer::dispatch(const httplib::Request &request, HttpMethod method) const
{
    // The order of checks matters. Script, action and method are checked before the token, so
    // unknown addresses get 404 or 405 without touching storage. The token is checked before the
    // body is parsed, so no unauthenticated body is parsed for subscriber routes.
    try {
        const std::string script = request.matches[1];
        // Separates an unknown script from an unknown action within a known script.
        if (!m_router.knowsScript(script))
            throw ApiError::notFound("Script necunoscut.");
        auto query = queryOf(request.target);
        const std::string action = parameter(query, "action");
        if (action.empty())
            throw ApiError::badRequest("Lipsește parametrul „action”.");
        const Route *route = m_router.find(script, action);
        if (!route)
            throw ApiError::notFound(isPlainName(action) ? "Acțiune necunoscută: " + action + "." : "Acțiune necunoscută.");
        if (route->method != method)
            throw ApiError(405, std::string("Acțiunea „") + action + "” se apelează cu " +
                                    (route->method == HttpMethod::Get ? "GET." : "POST."));

        // The Authorization header takes precedence. The query token is read only when the header
        // gives none, and only for the download action.
        std::string token = bearerToken(request);
        // Downloads come from a plain GET that carries the token in the query instead.
        if (token.empty() && action == "download")
            token = parameter(query, "token");
        std::optional<Caller> caller;
        // Routes for other audiences run without a caller, though any token found is still passed
        // on in the context.
        if (route->audience == Audience::Subscriber) {
            if (token.empty())
                throw ApiError::unauthorized("Autentificare necesară. Autentificați-vă din nou.");
            caller = authenticate(token);
            if (!caller)
                throw ApiError::unauthorized("Sesiunea a expirat sau nu este validă. Autentificați-vă din nou.");
        }

        // A GET gets an empty object, so a handler's body is an object for both methods.
        Json body = method == HttpMethod::Post ? parseBody(request.body) : Json::object();
        RequestContext context(std::move(query), std::move(body), caller, token, request.remote_addr);
        return route->handler(context);
    } catch (const ApiError &error) {
        return Reply::refusal(error.status(), error.what());
    } catch (const std::exception &error) {
        std::clog << "eroare internă la " << request.path << ": " << error.what() << std::endl;
        return Reply::refusal(500, "Eroare internă a serverului.");
    }
}
