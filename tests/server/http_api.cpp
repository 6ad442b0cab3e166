#include "http_api.h"

#include <httplib.h>

#include <cctype>
#include <csignal>

namespace {

// A failed request leaves status at 0 and fills only error, which describe then reports as no
// answer.
ApiResponse fromResult(const httplib::Result &result)
{
    ApiResponse response;
    if (!result) {
        response.error = httplib::to_string(result.error());
        return response;
    }
    response.status = result->status;
    response.body = result->body;
    response.contentType = result->get_header_value("Content-Type");
    // Parsing with exceptions turned off returns a discarded value instead of throwing. Turning
    // that into null keeps the is_object checks false for HTML or plain-text bodies, so success,
    // message and data fall back to false, an empty string and null.
    response.json = nlohmann::ordered_json::parse(result->body, nullptr, false);
    if (response.json.is_discarded())
        response.json = nullptr;
    return response;
}

} // namespace

bool ApiResponse::success() const
{
    // Only the JSON boolean true counts as success, so a string "true" in the field is a failure.
    return json.is_object() && json.contains("success") && json["success"] == true;
}

std::string ApiResponse::message() const
{
    return json.is_object() && json.contains("message") && json["message"].is_string()
               ? json["message"].get<std::string>()
               : "";
}

nlohmann::ordered_json ApiResponse::data() const
{
    return json.is_object() && json.contains("data") ? json["data"] : nlohmann::ordered_json();
}

std::string ApiResponse::describe() const
{
    if (status == 0)
        return "no answer (" + error + ")";
    // The body is cut to its first 400 bytes to keep assertion messages short; substr copes with
    // shorter bodies.
    return "HTTP " + std::to_string(status) + ": " + body.substr(0, 400);
}

HttpApi::HttpApi(int port, std::string token)
    : m_client(std::make_unique<httplib::Client>("127.0.0.1", port)), m_token(std::move(token))
{
    // Sixty-second read and write limits bound how long a stalled server can hold up one request.
    m_client->set_read_timeout(60, 0);
    m_client->set_write_timeout(60, 0);
    // The server may refuse a request and close the connection before its body is sent; the
    // write must then fail as an error of that request, not end the test with SIGPIPE.
    static const bool pipeSignalIgnored = [] { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    (void)pipeSignalIgnored;
}

HttpApi::~HttpApi() = default;
HttpApi::HttpApi(HttpApi &&) noexcept = default;
HttpApi &HttpApi::operator=(HttpApi &&) noexcept = default;

void HttpApi::keepConnectionOpen()
{
    m_client->set_keep_alive(true);
    m_client->set_tcp_nodelay(true);
    m_client->set_connection_timeout(10, 0);
}

ApiResponse HttpApi::raw(const std::string &method, const std::string &target, const std::string &body,
                         bool withToken) const
{
    httplib::Headers headers;
    // An empty token sends no Authorization header at all, even when withToken is true.
    if (withToken && !m_token.empty())
        headers.emplace("Authorization", "Bearer " + m_token);
    if (!m_forwardedFor.empty())
        headers.emplace("X-Forwarded-For", m_forwardedFor);
    // Only the exact string "GET" is sent as GET. Any other method string goes out as a POST with
    // a JSON content type.
    if (method == "GET")
        return fromResult(m_client->Get(target, headers));
    return fromResult(m_client->Post(target, headers, body, "application/json"));
}

ApiResponse HttpApi::get(const std::string &script, const std::string &action, const QueryParameters &parameters) const
{
    // The script name is inserted as given, while the action and each parameter name and value are
    // percent-encoded. Parameters keep their vector order, and duplicates are all sent.
    std::string target = "/scrivela/api/" + script + "?action=" + urlEncode(action);
    for (const auto &[name, value] : parameters)
        target += "&" + urlEncode(name) + "=" + urlEncode(value);
    return raw("GET", target, {}, true);
}

ApiResponse HttpApi::post(const std::string &script, const std::string &action,
                          const nlohmann::ordered_json &body) const
{
    // The body is serialised with dump, so the ordered_json keys reach the server in insertion
    // order.
    return raw("POST", "/scrivela/api/" + script + "?action=" + urlEncode(action), body.dump(), true);
}

ApiResponse HttpApi::download(const std::string &script, std::int64_t id, const std::string &token) const
{
    // No headers are passed, neither the bearer header nor X-Forwarded-For, so access rests only
    // on the token in the query string.
    return fromResult(m_client->Get("/scrivela/api/" + script + "?action=download&id=" + std::to_string(id) +
                                    "&token=" + urlEncode(token)));
}

std::string urlEncode(const std::string &text)
{
    static const char *hex = "0123456789ABCDEF";
    std::string encoded;
    // Reading bytes as unsigned char keeps values above 127 non-negative for isalnum and the
    // shifts. For example, a space (0x20) becomes %20 and the byte 0xC8 becomes %C8.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 0xF];
        }
    }
    return encoded;
}

std::string base64(const std::string &bytes)
{
    static const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    std::size_t i = 0;
    // Each full group of three bytes gives four characters. For example, "Man" packs to 0x4D616E,
    // whose 6-bit groups 19, 22, 5 and 46 give "TWFu".
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned value = (static_cast<unsigned char>(bytes[i]) << 16) |
                               (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                               static_cast<unsigned char>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0})
            encoded += alphabet[(value >> shift) & 0x3F];
    }
    // One leftover byte gives two characters plus "==", so "M" becomes "TQ==". Two leftover bytes
    // give three characters plus "=". The output length is therefore a multiple of four, and empty
    // input gives an empty string.
    if (i + 1 == bytes.size()) {
        const unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        encoded += alphabet[(value >> 18) & 0x3F];
        encoded += alphabet[(value >> 12) & 0x3F];
        encoded += "==";
    } else if (i + 2 == bytes.size()) {
        const unsigned value =
            (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        encoded += alphabet[(value >> 18) & 0x3F];
        encoded += alphabet[(value >> 12) & 0x3F];
        encoded += alphabet[(value >> 6) & 0x3F];
        encoded += '=';
    }
    return encoded;
}
