#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
class Client;
}

using QueryParameters = std::vector<std::pair<std::string, std::string>>;

// One answer as the client received it.
struct ApiResponse {
    int status = 0;    // 0 when no HTTP answer arrived at all
    std::string error; // then, why not
    std::string body;
    std::string contentType;
    nlohmann::ordered_json json; // null when the body is not JSON

    [[nodiscard]] bool success() const;
    [[nodiscard]] std::string message() const;
    [[nodiscard]] nlohmann::ordered_json data() const;
    // A short description for assertion messages.
    [[nodiscard]] std::string describe() const;
};

// An independent HTTP client of scrivela-server: it speaks the protocol as any client would,
// with cpp-httplib and nlohmann-json, and shares nothing with the app's code. The server tests
// and the load tool both talk to the server through it.
class HttpApi {
public:
    explicit HttpApi(int port, std::string token = {});
    ~HttpApi();
    HttpApi(HttpApi &&) noexcept;
    HttpApi &operator=(HttpApi &&) noexcept;

    // From now on, one connection carries every request and each leaves at once, as the
    // application's Qt network stack sends them (keep-alive, LowDelayOption); otherwise each
    // request opens a connection of its own.
    void keepConnectionOpen();
    void setToken(std::string token) { m_token = std::move(token); }
    [[nodiscard]] const std::string &token() const { return m_token; }
    // Every request carries "X-Forwarded-For: address", as a reverse proxy in front of the server
    // would add it.
    void setForwardedFor(std::string address) { m_forwardedFor = std::move(address); }

    // GET /scrivela/api/<script>?action=<action>&<parameters>, with the bearer header.
    ApiResponse get(const std::string &script, const std::string &action, const QueryParameters &parameters = {}) const;
    // POST /scrivela/api/<script>?action=<action> with the JSON body and the bearer header.
    ApiResponse post(const std::string &script, const std::string &action, const nlohmann::ordered_json &body) const;
    // Any request, exactly as given; the bearer header only when withToken.
    ApiResponse raw(const std::string &method, const std::string &target, const std::string &body,
                    bool withToken) const;
    // The plain download GET: ?action=download&id=N&token=T, without any header.
    ApiResponse download(const std::string &script, std::int64_t id, const std::string &token) const;

private:
    std::unique_ptr<httplib::Client> m_client;
    std::string m_token;
    std::string m_forwardedFor;
};

std::string urlEncode(const std::string &text);
std::string base64(const std::string &bytes);
