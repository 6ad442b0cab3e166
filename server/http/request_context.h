#pragma once

#include "common/json.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The subscriber behind a request's session token.
struct Caller {
    std::int64_t abonatId = 0;
    bool superadmin = false;
};

// One request as a script's action sees it: the caller, the query parameters and the JSON body,
// with readers that refuse malformed values with a clear message.
class RequestContext {
public:
    RequestContext(std::multimap<std::string, std::string> query, Json body, std::optional<Caller> caller,
                   std::string sessionToken, std::string clientAddress);

    [[nodiscard]] const Caller &caller() const;
    [[nodiscard]] std::int64_t abonatId() const { return caller().abonatId; }
    [[nodiscard]] const std::string &sessionToken() const { return m_sessionToken; }
    [[nodiscard]] const std::string &clientAddress() const { return m_clientAddress; }

    // A query parameter; nothing when it is missing or empty.
    [[nodiscard]] std::optional<std::string> query(const std::string &name) const;
    // A positive integer identifier given in decimal in the query.
    [[nodiscard]] std::int64_t queryId(const std::string &name) const;

    [[nodiscard]] const Json &body() const { return m_body; }
    // A positive integer identifier given as a JSON integer in the body.
    [[nodiscard]] std::int64_t bodyId(std::string_view key) const;
    // A text of the body that must be present.
    [[nodiscard]] std::string bodyText(std::string_view key, std::size_t maxLength) const;
    // A text of the body that may be missing or null.
    [[nodiscard]] std::optional<std::string> optionalBodyText(std::string_view key, std::size_t maxLength) const;
    [[nodiscard]] bool has(std::string_view key) const;

private:
    std::multimap<std::string, std::string> m_query;
    Json m_body;
    std::optional<Caller> m_caller;
    std::string m_sessionToken;
    std::string m_clientAddress;
};

// A file answered as raw bytes (downloads).
struct FileReply {
    std::string bytes;
    std::string mimeType;
    std::string fileName;
};

// What an action answers: an envelope {success, message, data} with an HTTP status, or a file.
struct Reply {
    int status = 200;
    bool success = true;
    std::string message;
    JsonText data{"null"};
    std::optional<FileReply> file;

    static Reply ok(std::string message, const Json &data = nullptr);
    static Reply ok(std::string message, JsonText data);
    static Reply created(std::string message, std::int64_t id);
    static Reply refusal(int status, std::string message);
    static Reply download(FileReply file);

    // The envelope's JSON text.
    [[nodiscard]] std::string envelope() const;
};
