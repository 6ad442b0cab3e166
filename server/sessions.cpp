/*
 * Keeps login sessions in the sesiuni table: open stores the SHA-256 of a fresh token with an
 * expiry and hands the plain token back, resolve maps a token to its caller while it is unexpired,
 * and the close methods delete rows by subscriber. Times are Unix seconds from unixNow throughout.
 */
#include "sessions.h"

#include "database.h"
#include "secrets.h"

#include <cstdlib>
#include <ctime>
#include <string>

std::int64_t unixNow()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

Sessions::Sessions(std::chrono::seconds lifetime) : m_lifetime(lifetime) {}

std::chrono::seconds Sessions::lifetimeFromEnvironment()
{
    // The whole value must be a positive integer: "3600" gives one hour, while "3600s", "0" or
    // "-5" fall back to 30 days.
    if (const char *value = std::getenv("SCRIVELA_SESSION_TTL_SECONDS")) {
        char *end = nullptr;
        const long long seconds = std::strtoll(value, &end, 10);
        if (end && *end == '\0' && seconds > 0)
            return std::chrono::seconds(seconds);
    }
    return std::chrono::hours(24 * 30);
}

std::string Sessions::open(Database &db, std::int64_t abonatId) const
{
    // Expired sessions are dropped as new ones are opened, so the table stays small.
    db.prepare("DELETE FROM sesiuni WHERE expira_la <= ?").bindAll(unixNow()).run();
    std::string token = newSessionToken();
    db.prepare("INSERT INTO sesiuni (abonat_id, token_hash, expira_la) VALUES (?, ?, ?)")
        .bindAll(abonatId, sha256Hex(token), unixNow() + static_cast<std::int64_t>(m_lifetime.count()))
        .run();
    // Only this return holds the plain token; the table keeps just its hash.
    return token;
}

std::optional<Caller> Sessions::resolve(Database &db, std::string_view token) const
{
    // Malformed tokens are refused before any hashing or query.
    if (!looksLikeSessionToken(token))
        return std::nullopt;
    // The JOIN makes a session whose subscriber row is gone stop resolving.
    Statement statement = db.prepare("SELECT a.id, a.is_superadmin FROM sesiuni s JOIN abonati a ON a.id = s.abonat_id "
                                     "WHERE s.token_hash = ? AND s.expira_la > ?");
    statement.bindAll(sha256Hex(token), unixNow());
    if (!statement.step())
        return std::nullopt;
    return Caller{.abonatId = statement.integer(0), .superadmin = statement.integer(1) != 0};
}

void Sessions::closeOthers(Database &db, std::int64_t abonatId, std::string_view keptToken) const
{
    // Removes every other session of the subscriber; the one whose hash matches keptToken stays
    // open.
    db.prepare("DELETE FROM sesiuni WHERE abonat_id = ? AND token_hash <> ?")
        .bindAll(abonatId, sha256Hex(keptToken))
        .run();
}

void Sessions::closeAll(Database &db, std::int64_t abonatId) const
{
    db.prepare("DELETE FROM sesiuni WHERE abonat_id = ?").bindAll(abonatId).run();
}
