/*
 * Limits how many Argon2id password hashes run at once, then computes and checks them with
 * libsodium. HashingSlots counts busy slots under one mutex and keeps keptForLogins of its
 * capacity for logins alone. Callers that cannot enter wait in one of two first-in-first-out lines
 * until a release admits them. PasswordHasher holds a slot, through a Held value, for each
 * libsodium hash or verify call.
 */
#include "accounts/passwords.h"

#include "common/secrets.h"

#include <sodium.h>

#include <cstdlib>
#include <stdexcept>
#include <string_view>

HashingSlots::HashingSlots(Limits limits) : m_limits(limits) {}

bool HashingSlots::admits(const Limits &limits, int busy, int busyOtherWork, HashPurpose purpose)
{
    if (busy >= limits.capacity)
        return false;
    // With a capacity of 4 and 1 slot kept for logins, other work enters only while fewer than 3
    // such jobs run, whereas a login enters while fewer than 4 slots are busy in all.
    return purpose == HashPurpose::Login || busyOtherWork < limits.capacity - limits.keptForLogins;
}

HashingSlots::Held HashingSlots::acquire(HashPurpose purpose)
{
    // With no slot left for other work, a caller would wait forever, so the call is refused at
    // once.
    if (purpose == HashPurpose::OtherWork && m_limits.capacity - m_limits.keptForLogins <= 0)
        throw std::logic_error("no hashing slot is left for work other than logins");
    std::unique_lock lock(m_mutex);
    // Nobody is passed: a free slot is taken at once only when nobody that goes first waits.
    const bool ahead = !m_logins.empty() || (purpose == HashPurpose::OtherWork && !m_otherWork.empty());
    if (!ahead && admits(m_limits, m_busy, m_busyOtherWork, purpose)) {
        take(purpose);
        return Held(*this, purpose);
    }
    // The waiter lives on this caller's stack. wait drops the lock and returns once admitWaiting
    // has set hasSlot, and because take was already done on the caller's behalf, Held is returned
    // without taking again.
    Waiter waiter;
    line(purpose).push_back(&waiter);
    waiter.admitted.wait(lock, [&] { return waiter.hasSlot; });
    return Held(*this, purpose);
}

int HashingSlots::waiting()
{
    std::lock_guard lock(m_mutex);
    // This counts queued callers, not busy slots.
    return static_cast<int>(m_logins.size() + m_otherWork.size());
}

void HashingSlots::take(HashPurpose purpose)
{
    ++m_busy;
    if (purpose == HashPurpose::OtherWork)
        ++m_busyOtherWork;
}

void HashingSlots::release(HashPurpose purpose)
{
    std::lock_guard lock(m_mutex);
    --m_busy;
    if (purpose == HashPurpose::OtherWork)
        --m_busyOtherWork;
    // The slot is released and queued callers are admitted under the same lock, so no newcomer can
    // take the freed slot in between.
    admitWaiting();
}

void HashingSlots::admitWaiting()
{
    // Logins are admitted before other work on every release.
    for (const HashPurpose purpose : {HashPurpose::Login, HashPurpose::OtherWork}) {
        std::deque<Waiter *> &waiters = line(purpose);
        // Other work goes only when no login waits (a waiting login means no slot is free).
        while (!waiters.empty() && admits(m_limits, m_busy, m_busyOtherWork, purpose)) {
            Waiter *first = waiters.front();
            waiters.pop_front();
            take(purpose);
            first->hasSlot = true;
            // Notified under the lock: the waiter's entry lives on its stack until it returns.
            first->admitted.notify_one();
        }
    }
}

PasswordHasher::PasswordHasher(Cost cost, HashingSlots::Limits limits)
    : m_cost(cost),
      m_opsLimit(cost == Cost::Interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN),
      m_memLimit(cost == Cost::Interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN),
      m_slots(limits)
{
    initialiseSodium();
}

PasswordHasher::Cost PasswordHasher::costFromEnvironment(bool testCostAllowed)
{
    return costFor(std::getenv("SCRIVELA_TEST_FAST_PWHASH"), testCostAllowed);
}

PasswordHasher::Cost PasswordHasher::costFor(const char *setting, bool testCostAllowed)
{
    // Only the exact text "1" selects the test cost; "0", "true" or an empty value keep the
    // interactive cost.
    if (!setting || std::string_view(setting) != "1")
        return Cost::Interactive;
    if (!testCostAllowed)
        throw std::runtime_error("SCRIVELA_TEST_FAST_PWHASH=1 slăbește hash-urile parolelor și este doar pentru teste; "
                                 "această versiune de producție nu îl acceptă. Scoateți variabila din mediu.");
    return Cost::TestMinimal;
}

std::string PasswordHasher::hash(std::string_view password, HashPurpose purpose)
{
    const auto slot = m_slots.acquire(purpose);
    char stored[crypto_pwhash_STRBYTES];
    // The buffer of crypto_pwhash_STRBYTES holds the NUL-terminated encoded string, which also
    // carries the algorithm and its parameters.
    if (crypto_pwhash_str_alg(stored, password.data(), password.size(), m_opsLimit, m_memLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("hash-ul parolei nu a putut fi calculat (memorie insuficientă)");
    return stored;
}

bool PasswordHasher::verify(const std::string &storedHash, std::string_view password, HashPurpose purpose)
{
    const auto slot = m_slots.acquire(purpose);
    // Parameters are read from the stored string, so a hash made at another cost still verifies;
    // needsRehash is what notices the difference.
    return crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size()) == 0;
}

bool PasswordHasher::needsRehash(const std::string &storedHash) const
{
    // Any nonzero result counts as needing a new hash, including the -1 libsodium returns for a
    // string it cannot parse.
    return crypto_pwhash_str_needs_rehash(storedHash.c_str(), m_opsLimit, m_memLimit) != 0;
}

void PasswordHasher::verifyDummy(std::string_view password)
{
    // The dummy hash is made once, from a random password. The result of the verify is discarded,
    // so what the call does is spend one verification's hashing work inside a login slot.
    std::call_once(m_dummyOnce, [this] { m_dummyHash = hash(randomHex(16), HashPurpose::Login); });
    (void)verify(m_dummyHash, password, HashPurpose::Login);
}
