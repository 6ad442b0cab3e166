#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class Storage;

// Slows down password guessing: too many failures for one account, or from one address, within
// a window lock that account or address out for a while.
class LoginThrottle {
public:
    struct Limits {
        int maxFailures;
        std::chrono::seconds window;
        std::chrono::seconds lockout;
    };

    // The failures of one account or address; times in milliseconds of the system clock, which
    // every server process on every machine reads alike.
    struct Counter {
        std::int64_t failures = 0;
        std::int64_t windowStart = 0;
        std::int64_t lockedUntil = 0;
    };

    // Where the counters live: in this process (one serving process) or in the shared database
    // (several), so that failures counted by one process lock the others too.
    class Counters {
    public:
        virtual ~Counters() = default;
        [[nodiscard]] virtual std::optional<Counter> find(const std::string &key) = 0;
        // Applies `change` to the key's counter (a fresh one when there is none) as one step that
        // no other change of it interleaves with.
        virtual void update(const std::string &key, const std::function<void(Counter &)> &change) = 0;
        // Drops the key's counter unless it is locked out at `now`.
        virtual void forgetUnlocked(const std::string &key, std::int64_t now) = 0;
        // Drops counters neither locked out at `now` nor counting since `windowStartedAfter`.
        virtual void forgetStale(std::int64_t now, std::int64_t windowStartedAfter) = 0;
    };

    // Counters kept in this process's memory.
    [[nodiscard]] static std::unique_ptr<Counters> inMemory();

    LoginThrottle(Limits perAccount, Limits perAddress, std::unique_ptr<Counters> counters = inMemory());

    // How long any of the accounts (one person's account under several keys: the text typed, its
    // id) or the address is still locked out, if it is.
    [[nodiscard]] std::optional<std::chrono::seconds> lockedFor(const std::vector<std::string> &accounts,
                                                                const std::string &address);
    // Counts a failure, or an attempt not yet checked, against each account and the address once.
    // Answers false when one of them was locked out by the time the attempt came to be counted:
    // attempts sent side by side are counted one at a time, and those past the limit are refused.
    bool recordFailure(const std::vector<std::string> &accounts, const std::string &address);
    // An attempt counted before its check turned out right: the accounts start afresh and the
    // address gets its attempt back.
    void recordSuccess(const std::vector<std::string> &accounts, const std::string &address);

private:
    // Counts one attempt unless the counter is locked out already; answers whether it counted.
    static bool count(Counter &counter, const Limits &limits, std::int64_t now);

    Limits m_perAccount;
    Limits m_perAddress;
    std::unique_ptr<Counters> m_counters;
};

// Counters in the database's incercari_login table, shared by every server process.
class DatabaseThrottleCounters : public LoginThrottle::Counters {
public:
    explicit DatabaseThrottleCounters(Storage &storage) : m_storage(storage) {}

    [[nodiscard]] std::optional<LoginThrottle::Counter> find(const std::string &key) override;
    void update(const std::string &key, const std::function<void(LoginThrottle::Counter &)> &change) override;
    void forgetUnlocked(const std::string &key, std::int64_t now) override;
    void forgetStale(std::int64_t now, std::int64_t windowStartedAfter) override;

private:
    Storage &m_storage;
};
