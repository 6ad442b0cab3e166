#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// Slows down password guessing: too many failures for one account, or from one address, within
// a window lock that account or address out for a while. Kept in memory only.
class LoginThrottle {
public:
    struct Limits {
        int maxFailures;
        std::chrono::seconds window;
        std::chrono::seconds lockout;
    };

    LoginThrottle(Limits perAccount, Limits perAddress);

    // How long the account or the address is still locked out, if it is.
    [[nodiscard]] std::optional<std::chrono::seconds> lockedFor(const std::string &account, const std::string &address);
    void recordFailure(const std::string &account, const std::string &address);
    void recordSuccess(const std::string &account);

private:
    using Clock = std::chrono::steady_clock;
    struct Counter {
        int failures = 0;
        Clock::time_point windowStart;
        Clock::time_point lockedUntil;
    };

    static void count(Counter &counter, const Limits &limits, Clock::time_point now);
    void forgetStale(Clock::time_point now);

    Limits m_perAccount;
    Limits m_perAddress;
    std::mutex m_mutex;
    std::map<std::string, Counter> m_accounts;
    std::map<std::string, Counter> m_addresses;
};
