/*
 * Keeps the bearer token in one function-local static and builds every request's headers from it.
 */
#include "services/session_token.h"

namespace SessionToken {

namespace {

std::optional<QString> &token()
{
    // Starts empty, so requests before sign-in carry no Authorization header.
    static std::optional<QString> value;
    return value;
}

} // namespace

std::optional<QString> current()
{
    return token();
}

void set(std::optional<QString> value)
{
    token() = std::move(value);
}

HttpHeaders headers()
{
    HttpHeaders headers{{"Content-Type", "application/json"}};
    if (token())
        headers.append({"Authorization", "Bearer " + token()->toUtf8()});
    return headers;
}

} // namespace SessionToken
