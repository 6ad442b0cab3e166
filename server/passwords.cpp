/*
 * Hashes and checks passwords with libsodium's Argon2id, using limits fixed at construction by the
 * chosen cost. hash and verify each hold one of two semaphore slots while working, so at most two
 * memory-heavy computations run at once. needsRehash only reads the stored string and takes no
 * slot.
 */
#include "passwords.h"

#include "secrets.h"

#include <sodium.h>

#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace {

class SlotGuard {
public:
    // Blocks until a slot is free; the destructor gives it back even when hashing throws.
    explicit SlotGuard(std::counting_semaphore<2> &slots) : m_slots(slots) { m_slots.acquire(); }
    ~SlotGuard() { m_slots.release(); }
    SlotGuard(const SlotGuard &) = delete;
    SlotGuard &operator=(const SlotGuard &) = delete;

private:
    std::counting_semaphore<2> &m_slots;
};

} // namespace

PasswordHasher::PasswordHasher(Cost cost)
    : m_cost(cost)
    , m_opsLimit(cost == Cost::Interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN)
    , m_memLimit(cost == Cost::Interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN)
{
    initialiseSodium();
}

PasswordHasher::Cost PasswordHasher::costFromEnvironment()
{
    const char *fast = std::getenv("SCRIVELA_TEST_FAST_PWHASH");
    return fast && std::string_view(fast) == "1" ? Cost::TestMinimal : Cost::Interactive;
}

std::string PasswordHasher::hash(std::string_view password)
{
    SlotGuard slot(m_slots);
    char stored[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(stored, password.data(), password.size(), m_opsLimit, m_memLimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("hash-ul parolei nu a putut fi calculat (memorie insuficientă)");
    return stored;
}

bool PasswordHasher::verify(const std::string &storedHash, std::string_view password)
{
    SlotGuard slot(m_slots);
    return crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size()) == 0;
}

bool PasswordHasher::needsRehash(const std::string &storedHash) const
{
    return crypto_pwhash_str_needs_rehash(storedHash.c_str(), m_opsLimit, m_memLimit) != 0;
}

void PasswordHasher::verifyDummy(std::string_view password)
{
    // The dummy hash is made from a random password on first use. hash releases its slot before
    // verify takes one, so this call never holds two.
    std::call_once(m_dummyOnce, [this] { m_dummyHash = hash(randomHex(16)); });
    (void)verify(m_dummyHash, password);
}
