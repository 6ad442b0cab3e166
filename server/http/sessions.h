#pragma once

#include "http/request_context.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class Database;

// Session tokens: long random values handed to the client once; we keep only their SHA-256, an
// expiry and when the session was last used. A session ends at its expiry or after `idleLimit`
// without use, whichever comes first: a token forgotten on a machine nobody uses stops working.
class Sessions {
public:
    explicit Sessions(std::chrono::seconds lifetime, std::chrono::seconds idleLimit = std::chrono::days(14));

    // 30 days, or SCRIVELA_SESSION_TTL_SECONDS when set (tests use a few seconds).
    static std::chrono::seconds lifetimeFromEnvironment();

    [[nodiscard]] std::string open(Database &db, std::int64_t abonatId) const;
    [[nodiscard]] std::optional<Caller> resolve(Database &db, std::string_view token) const;
    void close(Database &db, std::string_view token) const;
    void closeOthers(Database &db, std::int64_t abonatId, std::string_view keptToken) const;
    void closeAll(Database &db, std::int64_t abonatId) const;

private:
    // Sessions last used at or before this time have ended.
    [[nodiscard]] std::int64_t idleSince(std::int64_t now) const;

    std::chrono::seconds m_lifetime;
    std::chrono::seconds m_idleLimit;
};

std::int64_t unixNow();
