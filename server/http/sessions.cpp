/*
 * Opens, checks and ends login sessions kept in the sesiuni table, where each row is found by the
 * SHA-256 of a random token that only the client holds in plain. open first deletes sessions that
 * have ended, then inserts a new row whose expiry is now plus the lifetime. resolve matches the
 * hash against rows still inside both the expiry and the idle limit, and joins in the subscriber.
 * The close methods delete rows by token or by subscriber. All times are Unix seconds from
 * unixNow, and idleSince turns the idle limit into the cut-off used by both the purge and the
 * match.
 */
#include "http/sessions.h"

#include "common/secrets.h"
#include "storage/database.h"

#include <cstdlib>
#include <ctime>
#include <string>

// Wall-clock seconds since the epoch, the scale of the expira_la and folosita_la columns.
std::int64_t unixNow()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

namespace {

// The last use is written at most this often, so that reading with a session is not a write
// every time; the idle limit is days, so it may be late by this much.
constexpr std::int64_t useRecordedEvery = 3600;

} // namespace

Sessions::Sessions(std::chrono::seconds lifetime, std::chrono::seconds idleLimit)
    : m_lifetime(lifetime), m_idleLimit(idleLimit)
{}

std::chrono::seconds Sessions::lifetimeFromEnvironment()
{
    // The value counts only if the whole string is a positive base-10 integer: "60" gives 60
    // seconds, while "60s", "0", "-5" or an empty value fall back to 30 days.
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
    db.prepare("DELETE FROM sesiuni WHERE expira_la <= ? OR folosita_la <= ?")
        .bindAll(unixNow(), idleSince(unixNow()))
        .run();
    // The returned token is the only plain copy: only its hash is stored, so it cannot be
    // recovered later.
    std::string token = newSessionToken();
    // folosita_la starts at now, so a new session counts as just used.
    db.prepare("INSERT INTO sesiuni (abonat_id, token_hash, expira_la, folosita_la) VALUES (?, ?, ?, ?)")
        .bindAll(abonatId, sha256Hex(token), unixNow() + static_cast<std::int64_t>(m_lifetime.count()), unixNow())
        .run();
    return token;
}

std::optional<Caller> Sessions::resolve(Database &db, std::string_view token) const
{
    // Malformed tokens are turned away before any hashing or query.
    if (!looksLikeSessionToken(token))
        return std::nullopt;
    const std::string tokenHash = sha256Hex(token);
    const std::int64_t now = unixNow();
    Caller caller;
    std::int64_t lastUse = 0;
    {
        // The block scope ends this statement before the UPDATE below. A row passes only if it
        // meets the reverse of the purge in open: expira_la after now and folosita_la after the
        // idle cut-off.
        Statement statement = db.prepare("SELECT a.id, a.is_superadmin, s.folosita_la FROM sesiuni s "
                                         "JOIN abonati a ON a.id = s.abonat_id "
                                         "WHERE s.token_hash = ? AND s.expira_la > ? AND s.folosita_la > ?");
        statement.bindAll(tokenHash, now, idleSince(now));
        if (!statement.step())
            return std::nullopt;
        caller = {.abonatId = statement.integer(0), .superadmin = statement.integer(1) != 0};
        lastUse = statement.integer(2);
    }
    // Last use is written only when it is more than an hour old: last use at 10:00 is left alone
    // by a request at 10:30 and rewritten by one at 11:01.
    if (lastUse < now - useRecordedEvery)
        db.prepare("UPDATE sesiuni SET folosita_la = ? WHERE token_hash = ?").bindAll(now, tokenHash).run();
    return caller;
}

// With the default 14 days (1209600 s) and now = 2000000, the cut-off is 790400, and a session
// last used at or before that has ended.
std::int64_t Sessions::idleSince(std::int64_t now) const
{
    return now - static_cast<std::int64_t>(m_idleLimit.count());
}

void Sessions::close(Database &db, std::string_view token) const
{
    db.prepare("DELETE FROM sesiuni WHERE token_hash = ?").bindAll(sha256Hex(token)).run();
}

void Sessions::closeOthers(Database &db, std::int64_t abonatId, std::string_view keptToken) const
{
    // Every session of the subscriber goes except the one whose hash matches keptToken; if none
    // matches, all go.
    db.prepare("DELETE FROM sesiuni WHERE abonat_id = ? AND token_hash <> ?")
        .bindAll(abonatId, sha256Hex(keptToken))
        .run();
}

void Sessions::closeAll(Database &db, std::int64_t abonatId) const
{
    db.prepare("DELETE FROM sesiuni WHERE abonat_id = ?").bindAll(abonatId).run();
}
