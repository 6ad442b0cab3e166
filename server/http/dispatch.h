#pragma once

#include "common/json.h"
#include "http/router.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// One request under /scrivela/api/ as the HTTP front received it, before any of it is read.
struct IncomingRequest {
    HttpMethod method = HttpMethod::Get;
    std::string script;        // the name after /scrivela/api/
    std::string target;        // path and query, still percent-encoded
    std::string authorization; // the Authorization header
    std::string_view body;     // up to 24 MB, not copied
    std::string clientAddress;
};

// The subscriber behind a session token, if the token is valid.
using Authenticator = std::function<std::optional<Caller>(const std::string &token)>;

// Reads the request, checks its session when the action needs one and runs the action. Every
// refusal, and any failure of our own, comes back as a refusal envelope: this never throws.
[[nodiscard]] Reply answerRequest(const Router &router, const Authenticator &authenticate,
                                  const IncomingRequest &request);

// The query of a request target, read by the usual rules: pairs split at "&", each at its
// first "=", percent-decoded. Throws ApiError (400) for a broken encoding or a parameter given
// twice.
[[nodiscard]] std::multimap<std::string, std::string> readQuery(const std::string &target);

// A POST body: a JSON object. Throws ApiError (400) for anything else.
[[nodiscard]] Json readBody(std::string_view text);

// Only plain names (of actions, parameters and body keys) are echoed in messages and logs.
[[nodiscard]] bool isPlainName(const std::string &text);
