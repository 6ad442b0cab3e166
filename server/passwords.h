#pragma once

#include <mutex>
#include <semaphore>
#include <string>
#include <string_view>

// Argon2id password hashes. Each hash costs a lot of memory on purpose, so only a few are
// computed at once.
class PasswordHasher {
public:
    enum class Cost {
        Interactive, // libsodium's interactive limits: the cost for real accounts
        TestMinimal, // the smallest cost libsodium allows; only for test runs
    };

    explicit PasswordHasher(Cost cost);

    // Cost::TestMinimal when SCRIVELA_TEST_FAST_PWHASH=1 is set (test suites), else Interactive.
    static Cost costFromEnvironment();

    [[nodiscard]] std::string hash(std::string_view password);
    [[nodiscard]] bool verify(const std::string &storedHash, std::string_view password);
    // True when the stored hash was made with other limits than the current ones.
    [[nodiscard]] bool needsRehash(const std::string &storedHash) const;
    // Spends the time of one verification, so that an unknown e-mail answers as slowly as a
    // wrong password.
    void verifyDummy(std::string_view password);

    [[nodiscard]] Cost cost() const { return m_cost; }

private:
    Cost m_cost;
    unsigned long long m_opsLimit;
    std::size_t m_memLimit;
    std::once_flag m_dummyOnce;
    std::string m_dummyHash;
    std::counting_semaphore<2> m_slots{2};
};
