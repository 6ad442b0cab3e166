/*
 * Counts failed logins per account name and per client address, in two in-memory maps behind one
 * mutex. lockedFor is asked before a password is checked, recordFailure follows a wrong one, and
 * recordSuccess follows a right one. Each counter restarts its window when the old one has run
 * out, and reaching maxFailures inside a window sets a lockout and starts counting afresh.
 */
#include "login_throttle.h"

#include <algorithm>

LoginThrottle::LoginThrottle(Limits perAccount, Limits perAddress) : m_perAccount(perAccount), m_perAddress(perAddress) {}

// The later of the two lockouts wins. The ceiling means 0.3 seconds left reports as 1 second,
// never 0.
std::optional<std::chrono::seconds> LoginThrottle::lockedFor(const std::string &account, const std::string &address)
{
    std::lock_guard lock(m_mutex);
    const auto now = Clock::now();
    Clock::time_point until = now;
    if (const auto found = m_accounts.find(account); found != m_accounts.end())
        until = std::max(until, found->second.lockedUntil);
    if (const auto found = m_addresses.find(address); found != m_addresses.end())
        until = std::max(until, found->second.lockedUntil);
    if (until <= now)
        return std::nullopt;
    return std::chrono::ceil<std::chrono::seconds>(until - now);
}

void LoginThrottle::count(Counter &counter, const Limits &limits, Clock::time_point now)
{
    // A window older than the limit is over, so counting restarts from this failure.
    if (now - counter.windowStart > limits.window) {
        counter.failures = 0;
        counter.windowStart = now;
    }
    // With maxFailures 5, the fifth failure in a window sets lockedUntil to now plus lockout, and
    // the reset means failures after the lockout begin a clean window.
    if (++counter.failures >= limits.maxFailures) {
        counter.lockedUntil = now + limits.lockout;
        counter.failures = 0;
        counter.windowStart = now;
    }
}

void LoginThrottle::recordFailure(const std::string &account, const std::string &address)
{
    std::lock_guard lock(m_mutex);
    const auto now = Clock::now();
    forgetStale(now);
    // operator[] creates the counter on the first failure for a name or address.
    count(m_accounts[account], m_perAccount, now);
    count(m_addresses[address], m_perAddress, now);
}

void LoginThrottle::recordSuccess(const std::string &account)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_accounts.find(account);
    // Success forgets the account only when it is not locked, so a running lockout stays; the
    // address counter is left as it is.
    if (found != m_accounts.end() && found->second.lockedUntil <= Clock::now())
        m_accounts.erase(found);
}

void LoginThrottle::forgetStale(Clock::time_point now)
{
    // Bounds the memory an attacker can make us spend on invented addresses and accounts.
    const auto prune = [now](std::map<std::string, Counter> &counters, const Limits &limits) {
        // Pruning starts only at 10000 entries, and then drops entries that have no lockout
        // running and whose window has run out.
        if (counters.size() < 10000)
            return;
        std::erase_if(counters, [&](const auto &entry) {
            return entry.second.lockedUntil <= now && now - entry.second.windowStart > limits.window;
        });
    };
    prune(m_accounts, m_perAccount);
    prune(m_addresses, m_perAddress);
}
