#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

// Who a hash is computed for. Logins have a slot of their own (see HashingSlots).
enum class HashPurpose {
    Login,     // verifying a login, and bringing its stored hash up to date
    OtherWork, // password changes and resets, new accounts
};

// Each hash costs a lot of memory on purpose, so only a few are computed at once. Work other
// than logins never takes the last `keptForLogins` slots: resets, which anyone may ask for, and
// password changes cannot keep subscribers from logging in. A freed slot goes to the login that
// has waited longest, and to other work only when no login waits: a login never waits behind
// more than the logins ahead of it, however many others ask at once.
class HashingSlots {
public:
    struct Limits {
        int capacity = 2;
        int keptForLogins = 1;
    };

    explicit HashingSlots(Limits limits);

    // A slot, held until the object goes away.
    class Held {
    public:
        Held(HashingSlots &slots, HashPurpose purpose) : m_slots(slots), m_purpose(purpose) {}
        ~Held() { m_slots.release(m_purpose); }
        Held(const Held &) = delete;
        Held &operator=(const Held &) = delete;

    private:
        HashingSlots &m_slots;
        HashPurpose m_purpose;
    };

    // Waits for a free slot the purpose may take. Throws std::logic_error when the limits give the
    // purpose no slot at all, since it would wait forever.
    [[nodiscard]] Held acquire(HashPurpose purpose);

    // Whether a hash for `purpose` may start while `busy` slots are taken, `busyOtherWork` of
    // them by work other than logins.
    [[nodiscard]] static bool admits(const Limits &limits, int busy, int busyOtherWork, HashPurpose purpose);

    // How many wait for a slot now.
    [[nodiscard]] int waiting();

private:
    // One caller waiting in line; woken alone when a slot is handed to it.
    struct Waiter {
        std::condition_variable admitted;
        bool hasSlot = false;
    };

    void release(HashPurpose purpose);
    void take(HashPurpose purpose);
    // Hands freed slots to the first in line: logins first, each line in its order of arrival.
    void admitWaiting();
    std::deque<Waiter *> &line(HashPurpose purpose) { return purpose == HashPurpose::Login ? m_logins : m_otherWork; }

    Limits m_limits;
    std::mutex m_mutex;
    std::deque<Waiter *> m_logins;
    std::deque<Waiter *> m_otherWork;
    int m_busy = 0;
    int m_busyOtherWork = 0;
};

// Argon2id password hashes.
class PasswordHasher {
public:
    enum class Cost {
        Interactive, // libsodium's interactive limits: the cost for real accounts
        TestMinimal, // the smallest cost libsodium allows; only for test runs
    };

    explicit PasswordHasher(Cost cost, HashingSlots::Limits limits = {});

    // Cost::TestMinimal when SCRIVELA_TEST_FAST_PWHASH=1 is set (test suites), else Interactive.
    // Unless `testCostAllowed` (the program built for the test suites), the setting is refused
    // (std::runtime_error) rather than store weak hashes.
    static Cost costFromEnvironment(bool testCostAllowed);
    // The rule behind costFromEnvironment: `setting` is the variable's value (null when unset).
    static Cost costFor(const char *setting, bool testCostAllowed);

    [[nodiscard]] std::string hash(std::string_view password, HashPurpose purpose);
    [[nodiscard]] bool verify(const std::string &storedHash, std::string_view password, HashPurpose purpose);
    // True when the stored hash was made with other limits than the current ones.
    [[nodiscard]] bool needsRehash(const std::string &storedHash) const;
    // Spends the time of one login verification, so that an unknown e-mail answers as slowly as
    // a wrong password.
    void verifyDummy(std::string_view password);

    [[nodiscard]] Cost cost() const { return m_cost; }

private:
    Cost m_cost;
    unsigned long long m_opsLimit;
    std::size_t m_memLimit;
    std::once_flag m_dummyOnce;
    std::string m_dummyHash;
    HashingSlots m_slots;
};
