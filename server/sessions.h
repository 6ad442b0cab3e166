#pragma once

#include "request_context.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class Database;

// Session tokens: long random values handed to the client once; we keep only their SHA-256 and
// an expiry.
class Sessions {
public:
    explicit Sessions(std::chrono::seconds lifetime);

    // 30 days, or SCRIVELA_SESSION_TTL_SECONDS when set (tests use a few seconds).
    static std::chrono::seconds lifetimeFromEnvironment();

    [[nodiscard]] std::string open(Database &db, std::int64_t abonatId) const;
    [[nodiscard]] std::optional<Caller> resolve(Database &db, std::string_view token) const;
    void closeOthers(Database &db, std::int64_t abonatId, std::string_view keptToken) const;
    void closeAll(Database &db, std::int64_t abonatId) const;

private:
    std::chrono::seconds m_lifetime;
};

std::int64_t unixNow();
