#include "api_client.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <stdexcept>

namespace {

ApiResponse fromResult(const httplib::Result &result)
{
    ApiResponse response;
    if (!result)
        return response;
    response.status = result->status;
    response.body = result->body;
    response.contentType = result->get_header_value("Content-Type");
    response.json = Json::parse(result->body, nullptr, false);
    if (response.json.is_discarded())
        response.json = nullptr;
    return response;
}

} // namespace

bool ApiResponse::success() const
{
    return json.is_object() && json.contains("success") && json["success"] == true;
}

std::string ApiResponse::message() const
{
    return json.is_object() && json.contains("message") && json["message"].is_string()
               ? json["message"].get<std::string>()
               : "";
}

Json ApiResponse::data() const
{
    return json.is_object() && json.contains("data") ? json["data"] : Json();
}

std::string ApiResponse::describe() const
{
    return "HTTP " + std::to_string(status) + ": " + body.substr(0, 400);
}

ApiClient::ApiClient(int port, std::string token)
    : m_client(std::make_unique<httplib::Client>("127.0.0.1", port)), m_token(std::move(token))
{
    m_client->set_read_timeout(60, 0);
    m_client->set_write_timeout(60, 0);
    // The server may refuse a request and close the connection before its body is sent; the
    // write must then fail as an error of that request, not end the test with SIGPIPE.
    static const bool pipeSignalIgnored = [] { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    (void)pipeSignalIgnored;
}

ApiClient::~ApiClient() = default;
ApiClient::ApiClient(ApiClient &&) noexcept = default;
ApiClient &ApiClient::operator=(ApiClient &&) noexcept = default;

ApiResponse ApiClient::raw(const std::string &method, const std::string &target, const std::string &body,
                           bool withToken) const
{
    httplib::Headers headers;
    if (withToken && !m_token.empty())
        headers.emplace("Authorization", "Bearer " + m_token);
    if (!m_forwardedFor.empty())
        headers.emplace("X-Forwarded-For", m_forwardedFor);
    if (method == "GET")
        return fromResult(m_client->Get(target, headers));
    return fromResult(m_client->Post(target, headers, body, "application/json"));
}

ApiResponse ApiClient::get(const std::string &script, const std::string &action,
                           const QueryParameters &parameters) const
{
    std::string target = "/scrivela/api/" + script + "?action=" + urlEncode(action);
    for (const auto &[name, value] : parameters)
        target += "&" + urlEncode(name) + "=" + urlEncode(value);
    return raw("GET", target, {}, true);
}

ApiResponse ApiClient::post(const std::string &script, const std::string &action, const Json &body) const
{
    return raw("POST", "/scrivela/api/" + script + "?action=" + urlEncode(action), body.dump(), true);
}

ApiResponse ApiClient::download(const std::string &script, std::int64_t id, const std::string &token) const
{
    return fromResult(m_client->Get("/scrivela/api/" + script + "?action=download&id=" + std::to_string(id) +
                                    "&token=" + urlEncode(token)));
}

Json ApiClient::list(const std::string &script, const QueryParameters &parameters) const
{
    const ApiResponse response = get(script, "list", parameters);
    EXPECT_TRUE(response.success()) << script << " list: " << response.describe();
    EXPECT_TRUE(response.data().is_array()) << response.describe();
    return response.data().is_array() ? response.data() : Json::array();
}

std::int64_t ApiClient::create(const std::string &script, const std::string &action, const Json &body) const
{
    const ApiResponse response = post(script, action, body);
    EXPECT_TRUE(response.success()) << script << " " << action << ": " << response.describe();
    const Json data = response.data();
    EXPECT_TRUE(data.is_object() && data.contains("id") && data["id"].is_number_integer()) << response.describe();
    return data.is_object() && data.contains("id") && data["id"].is_number_integer() ? data["id"].get<std::int64_t>()
                                                                                     : 0;
}

std::string urlEncode(const std::string &text)
{
    static const char *hex = "0123456789ABCDEF";
    std::string encoded;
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
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned value = (static_cast<unsigned char>(bytes[i]) << 16) |
                               (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                               static_cast<unsigned char>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0})
            encoded += alphabet[(value >> shift) & 0x3F];
    }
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

std::string unbase64(const std::string &text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned value = 0;
    int bits = 0;
    for (const char c : text) {
        if (c == '=')
            break;
        const std::size_t index = alphabet.find(c);
        if (index == std::string::npos)
            throw std::invalid_argument("not base64: " + text.substr(0, 20));
        value = (value << 6) | static_cast<unsigned>(index);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return bytes;
}

std::string tinyPng()
{
    static const unsigned char png[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00,
        0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01,
        0x0D, 0x0A, 0x2D, 0xB4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    return std::string(reinterpret_cast<const char *>(png), sizeof png);
}
