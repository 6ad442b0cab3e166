/*
 * Counts failed logins per account and per address, and locks out either one after too many
 * failures within a window. LoginThrottle decides the changes through count(), while the counters
 * themselves live behind Counters: either a map in memory or the incercari_login table. Keys are
 * prefixed "cont:" or "adresa:", so one store holds both kinds. Times are milliseconds since the
 * epoch. lockedFor reads the counters; recordFailure and recordSuccess change them after an
 * attempt.
 */
#include "storage/login_throttle.h"

#include "storage/storage.h"

#include <algorithm>

namespace {

std::int64_t nowMilliseconds()
{
    // Wall-clock time, so counters stored in the database compare the same way in every process.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t milliseconds(std::chrono::seconds duration)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

// The counters of the one serving process.
class MemoryCounters : public LoginThrottle::Counters {
public:
    std::optional<LoginThrottle::Counter> find(const std::string &key) override
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_counters.find(key);
        // Answers a copy, so the caller reads it without holding the lock.
        return found == m_counters.end() ? std::nullopt : std::optional(found->second);
    }

    void update(const std::string &key, const std::function<void(LoginThrottle::Counter &)> &change) override
    {
        std::lock_guard lock(m_mutex);
        // operator[] creates a default-constructed Counter for an unseen key before change runs.
        change(m_counters[key]);
    }

    void forgetUnlocked(const std::string &key, std::int64_t now) override
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_counters.find(key);
        // A counter that is still locked is kept, so a success does not lift a lockout in force.
        if (found != m_counters.end() && found->second.lockedUntil <= now)
            m_counters.erase(found);
    }

    void forgetStale(std::int64_t now, std::int64_t windowStartedAfter) override
    {
        // Bounds the memory an attacker can make us spend on invented addresses and accounts.
        std::lock_guard lock(m_mutex);
        // Below 10000 entries nothing is pruned.
        if (m_counters.size() < 10000)
            return;
        std::erase_if(m_counters, [&](const auto &entry) {
            // An entry is dropped only when its lockout is over and its window started before the
            // cutoff.
            return entry.second.lockedUntil <= now && entry.second.windowStart < windowStartedAfter;
        });
    }

private:
    std::mutex m_mutex;
    std::map<std::string, LoginThrottle::Counter> m_counters;
};

} // namespace

std::unique_ptr<LoginThrottle::Counters> LoginThrottle::inMemory()
{
    return std::make_unique<MemoryCounters>();
}

LoginThrottle::LoginThrottle(Limits perAccount, Limits perAddress, std::unique_ptr<Counters> counters)
    : m_perAccount(perAccount), m_perAddress(perAddress), m_counters(std::move(counters))
{}

std::optional<std::chrono::seconds> LoginThrottle::lockedFor(const std::vector<std::string> &accounts,
                                                             const std::string &address)
{
    const std::int64_t now = nowMilliseconds();
    // until starts at now, so when no counter is locked it stays at now and the answer is nothing.
    std::int64_t until = now;
    std::vector<std::string> keys{"adresa:" + address};
    for (const std::string &account : accounts)
        keys.push_back("cont:" + account);
    for (const std::string &key : keys)
        if (const auto counter = m_counters->find(key))
            until = std::max(until, counter->lockedUntil);
    if (until <= now)
        return std::nullopt;
    // Rounds up: 1500 ms left gives 2 s, so the answer is never zero while a lockout lasts.
    return std::chrono::ceil<std::chrono::seconds>(std::chrono::milliseconds(until - now));
}

bool LoginThrottle::count(Counter &counter, const Limits &limits, std::int64_t now)
{
    // A failure during a lockout is not counted and does not extend the lockout; false tells the
    // caller.
    if (counter.lockedUntil > now)
        return false;
    // The window has expired, so a new one starts at this failure. Example: with a 15-minute
    // window that started 20 minutes ago, counting restarts at 1.
    if (now - counter.windowStart > milliseconds(limits.window)) {
        counter.failures = 0;
        counter.windowStart = now;
    }
    // Example: with maxFailures 5, the fifth failure in a window sets lockedUntil to now plus the
    // lockout and clears the count, so a fresh window begins after the lockout.
    if (++counter.failures >= limits.maxFailures) {
        counter.lockedUntil = now + milliseconds(limits.lockout);
        counter.failures = 0;
        counter.windowStart = now;
    }
    return true;
}

bool LoginThrottle::recordFailure(const std::vector<std::string> &accounts, const std::string &address)
{
    const std::int64_t now = nowMilliseconds();
    // The cutoff uses the longer of the two windows, so a counter still inside either window is
    // kept.
    m_counters->forgetStale(now, now - milliseconds(std::max(m_perAccount.window, m_perAddress.window)));
    bool counted = true;
    for (const std::string &account : accounts)
        m_counters->update("cont:" + account,
                           [&](Counter &counter) { counted = count(counter, m_perAccount, now) && counted; });
    m_counters->update("adresa:" + address,
                       [&](Counter &counter) { counted = count(counter, m_perAddress, now) && counted; });
    // True only when none of the counters touched was locked.
    return counted;
}

void LoginThrottle::recordSuccess(const std::vector<std::string> &accounts, const std::string &address)
{
    const std::int64_t now = nowMilliseconds();
    // An account's counter is deleted on success once it is unlocked, while the address's counter
    // below only drops by one failure.
    for (const std::string &account : accounts)
        m_counters->forgetUnlocked("cont:" + account, now);
    m_counters->update("adresa:" + address, [](Counter &counter) {
        if (counter.failures > 0)
            --counter.failures;
    });
}

std::optional<LoginThrottle::Counter> DatabaseThrottleCounters::find(const std::string &key)
{
    auto access = m_storage.lock();
    Statement statement =
        access.db().prepare("SELECT esecuri, fereastra_start, blocat_pana FROM incercari_login WHERE cheie = ?");
    statement.bindAll(key);
    if (!statement.step())
        return std::nullopt;
    return LoginThrottle::Counter{statement.integer(0), statement.integer(1), statement.integer(2)};
}

void DatabaseThrottleCounters::update(const std::string &key,
                                      const std::function<void(LoginThrottle::Counter &)> &change)
{
    auto access = m_storage.lock();
    Database &db = access.db();
    // The read, the change and the write share one write transaction, so two processes that update
    // the same key take turns and neither change is lost.
    Transaction transaction(db);
    LoginThrottle::Counter counter;
    Statement current = db.prepare("SELECT esecuri, fereastra_start, blocat_pana FROM incercari_login WHERE cheie = ?");
    current.bindAll(key);
    // With no row, the counter keeps its defaults, and the upsert then inserts it.
    if (current.step())
        counter = {current.integer(0), current.integer(1), current.integer(2)};
    change(counter);
    db.prepare(
          "INSERT INTO incercari_login (cheie, esecuri, fereastra_start, blocat_pana) VALUES (?, ?, ?, ?) "
          "ON CONFLICT (cheie) DO UPDATE SET esecuri = excluded.esecuri, fereastra_start = excluded.fereastra_start, "
          "blocat_pana = excluded.blocat_pana")
        .bindAll(key, counter.failures, counter.windowStart, counter.lockedUntil)
        .run();
    // When change or a statement throws before this point, the Transaction destructor rolls back.
    transaction.commit();
}

void DatabaseThrottleCounters::forgetUnlocked(const std::string &key, std::int64_t now)
{
    auto access = m_storage.lock();
    // Follows the same rule as the memory form: the row is deleted only when blocat_pana is not
    // after now.
    access.db().prepare("DELETE FROM incercari_login WHERE cheie = ? AND blocat_pana <= ?").bindAll(key, now).run();
}

void DatabaseThrottleCounters::forgetStale(std::int64_t now, std::int64_t windowStartedAfter)
{
    auto access = m_storage.lock();
    // Unlike the memory form, there is no size threshold: each call clears every stale row.
    access.db()
        .prepare("DELETE FROM incercari_login WHERE blocat_pana <= ? AND fereastra_start < ?")
        .bindAll(now, windowStartedAfter)
        .run();
}
