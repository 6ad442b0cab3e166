#pragma once

#include "services/http_client.h"

#include <QString>
#include <optional>

// The bearer token of the current session. The transport reads it for every request; only
// AuthService, which owns the session, sets and clears it.
namespace SessionToken {

[[nodiscard]] std::optional<QString> current();
void set(std::optional<QString> token);
// "Content-Type" always; "Authorization" while a token is set.
[[nodiscard]] HttpHeaders headers();

} // namespace SessionToken
