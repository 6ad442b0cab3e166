/*
 * Registers the auth.php actions: login, password change, recovery by emailed code, reset with
 * that code, and get, upload and delete of the subscriber's signature and stamp images. A single
 * AuthScript holds the Backend, and each action takes the storage lock only around database work,
 * not during password hashing or mail sending. Failed logins, wrong current passwords and bad
 * reset codes are recorded in the LoginThrottle under purpose-prefixed account keys and refused
 * while locked out. Reset codes are stored only as SHA-256 hex, last 15 minutes, allow five wrong
 * tries and are limited to three per subscriber per hour.
 */
#include "accounts.h"
#include "api_error.h"
#include "images.h"
#include "login_throttle.h"
#include "outbox.h"
#include "passwords.h"
#include "router.h"
#include "scripts.h"
#include "secrets.h"
#include "sessions.h"
#include "storage.h"
#include "text.h"

#include <sodium.h>

#include <string>

namespace {

// 15 * 60 = 900 seconds, the 15 minutes that the reply and the mail announce.
constexpr std::int64_t resetCodeLifetime = 15 * 60;
// matchResetCode ignores codes whose incercari has reached this count.
constexpr int resetCodeAttempts = 5;
// Counted over codes with creat_la in the last 3600 seconds.
constexpr int resetCodesPerHour = 3;

const std::string wrongCredentials = "Email sau parolă incorectă.";
const std::string invalidResetCode = "Codul de resetare este invalid sau a expirat.";

std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Rounds the wait up to whole minutes with a floor of 1. 61 s gives (61 + 59) / 60 = 2 minutes,
// and 0 s gives 1, shown with the singular word.
ApiError lockedOut(std::chrono::seconds remaining)
{
    const auto minutes = std::max<long long>(1, (remaining.count() + 59) / 60);
    return ApiError::tooManyRequests("Prea multe încercări eșuate. Încercați din nou peste " + std::to_string(minutes) +
                                     (minutes == 1 ? " minut." : " minute."));
}

// lockedFor answers a remaining duration only while the account and address are locked.
void refuseIfLockedOut(LoginThrottle &throttle, const std::string &account, const std::string &address)
{
    if (const auto remaining = throttle.lockedFor(account, address))
        throw lockedOut(*remaining);
}

// Unequal lengths answer false at once. Otherwise sodium_memcmp compares every byte in time that
// does not depend on where they differ.
bool sameSecret(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

class AuthScript {
public:
    explicit AuthScript(Backend &backend) : m_backend(backend) {}

    Reply login(RequestContext &request);
    Reply changePassword(RequestContext &request);
    Reply recoverPassword(RequestContext &request);
    Reply resetPassword(RequestContext &request);

private:
    // The subscriber whose live reset code matches, or nothing; a mismatch counts as one attempt
    // against each of that e-mail's codes.
    static std::optional<std::int64_t> matchResetCode(Database &db, const std::string &email,
                                                      const std::string &codeHash);
    // Records a throttle failure and throws; it never returns.
    [[noreturn]] void refuseResetCode(const std::string &account, const RequestContext &request);

    Backend &m_backend;
};

// The lowercased email forms only the throttle key, so differently cased spellings share one
// lockout counter.
Reply AuthScript::login(RequestContext &request)
{
    const std::string email = trimmed(request.bodyText("email", 254));
    const std::string password = request.bodyText("parola", 1024);
    if (email.empty() || password.empty())
        throw ApiError::badRequest("Introduceți emailul și parola.");
    const std::string account = "login:" + asciiLower(email);
    refuseIfLockedOut(m_backend.throttle, account, request.clientAddress());

    // The braces release the storage lock before the slow password verification.
    std::optional<Credentials> credentials;
    {
        auto access = m_backend.storage.lock();
        credentials = findCredentials(access.db(), email);
    }
    // An unknown address still costs a hash, so the response time is similar whether or not the
    // account exists.
    if (!credentials) {
        m_backend.hasher.verifyDummy(password);
    }
    // An unknown address and a wrong password get the same message and both count as failures.
    if (!credentials || !m_backend.hasher.verify(credentials->passwordHash, password, HashPurpose::Login)) {
        m_backend.throttle.recordFailure(account, request.clientAddress());
        throw ApiError::unauthorized(wrongCredentials);
    }
    // Only the account key is passed on success.
    m_backend.throttle.recordSuccess(account);

    // A hash made with other limits (an older cost) is brought up to today's on the way in.
    const std::optional<std::string> upgradedHash =
        m_backend.hasher.needsRehash(credentials->passwordHash)
            ? std::optional(m_backend.hasher.hash(password, HashPurpose::Login))
            : std::nullopt;

    // Storing the upgraded hash, opening the session and reading the subscriber JSON share one
    // transaction that commits only after all three succeed.
    auto access = m_backend.storage.lock();
    Database &db = access.db();
    Transaction transaction(db);
    // passwordIsDefault is passed through, so upgrading the hash does not change it.
    if (upgradedHash)
        storePassword(db, credentials->abonatId, *upgradedHash, credentials->passwordIsDefault);
    const std::string token = m_backend.sessions.open(db, credentials->abonatId);
    Json data{{"token", token},
              {"abonat", abonatJson(db, credentials->abonatId)},
              {"parola_default", credentials->passwordIsDefault}};
    transaction.commit();
    return Reply::ok("Autentificare reușită", data);
}

// The new password is validated before the throttle or the database is touched. The lockout key
// uses the subscriber id, not the email.
Reply AuthScript::changePassword(RequestContext &request)
{
    const std::string current = request.bodyText("parola_veche", 1024);
    const std::string next = request.bodyText("parola_noua", 1024);
    checkNewPassword(next);
    if (next == current)
        throw ApiError::badRequest("Parola nouă trebuie să fie diferită de cea actuală.");
    const std::string account = "schimbare:" + std::to_string(request.abonatId());
    refuseIfLockedOut(m_backend.throttle, account, request.clientAddress());

    std::optional<Credentials> credentials;
    {
        auto access = m_backend.storage.lock();
        credentials = credentialsOf(access.db(), request.abonatId());
    }
    // A missing record and a wrong current password are both counted against the throttle.
    if (!credentials || !m_backend.hasher.verify(credentials->passwordHash, current, HashPurpose::OtherWork)) {
        m_backend.throttle.recordFailure(account, request.clientAddress());
        throw ApiError::badRequest("Parola actuală este incorectă.");
    }
    const std::string hash = m_backend.hasher.hash(next, HashPurpose::OtherWork);

    auto access = m_backend.storage.lock();
    Database &db = access.db();
    Transaction transaction(db);
    // A changed password is always stored as not default.
    storePassword(db, request.abonatId(), hash, false);
    // Whoever else held a session with the old password is logged out; this one stays.
    m_backend.sessions.closeOthers(db, request.abonatId(), request.sessionToken());
    transaction.commit();
    return Reply::ok("Parola a fost schimbată.");
}

// Every early return gives the same answer: an implausible address, an unknown account and the
// hourly limit all look like success.
Reply AuthScript::recoverPassword(RequestContext &request)
{
    const std::string email = trimmed(request.bodyText("email", 254));
    // The same answer whether or not the address has an account, so nobody can probe for them.
    Reply answer =
        Reply::ok("Dacă adresa aparține unui cont, veți primi pe email un cod de resetare valabil 15 minute.");
    if (!isPlausibleEmail(email))
        return answer;

    std::string code;
    std::string accountEmail;
    {
        auto access = m_backend.storage.lock();
        Database &db = access.db();
        const auto credentials = findCredentials(db, email);
        if (!credentials)
            return answer;
        Transaction transaction(db);
        // Counts codes created in the last hour, including expired ones. Codes are deleted on a
        // successful reset, so afterwards they stop counting. With 2 recent codes a third is
        // issued; with 3 the request quietly stops here.
        Statement recent = db.prepare("SELECT COUNT(*) FROM coduri_resetare WHERE abonat_id = ? AND creat_la > ?");
        recent.bindAll(credentials->abonatId, unixNow() - 3600);
        recent.step();
        if (recent.integer(0) >= resetCodesPerHour)
            return answer;
        // The plain code exists only in memory for the mail; the table stores its SHA-256 hex.
        code = newResetCode();
        db.prepare("INSERT INTO coduri_resetare (abonat_id, cod_hash, expira_la, creat_la) VALUES (?, ?, ?, ?)")
            .bindAll(credentials->abonatId, sha256Hex(code), unixNow() + resetCodeLifetime, unixNow())
            .run();
        // The mail goes to the address stored for the subscriber, not the text typed in the
        // request.
        Statement address = db.prepare("SELECT email FROM abonati WHERE id = ?");
        address.bindAll(credentials->abonatId);
        address.step();
        accountEmail = address.text(0);
        transaction.commit();
    }
    // Sent after the transaction commits and the lock is released.
    m_backend.outbox.send(accountEmail, "Cod de resetare a parolei Scrivela",
                          "Bună ziua,\n\n"
                          "Ați cerut resetarea parolei contului Scrivela.\n\n"
                          "Cod de resetare: " +
                              code +
                              "\n\n"
                              "Codul este valabil 15 minute și poate fi folosit o singură dată.\n"
                              "Dacă nu ați cerut resetarea parolei, ignorați acest mesaj.\n");
    return answer;
}

// The token is trimmed and hashed at once, so only hashes are compared. The new password is
// checked before any database work.
Reply AuthScript::resetPassword(RequestContext &request)
{
    const std::string email = trimmed(request.bodyText("email", 254));
    const std::string codeHash = sha256Hex(trimmed(request.bodyText("token", 100)));
    const std::string next = request.bodyText("parola_noua", 1024);
    checkNewPassword(next);
    const std::string account = "resetare:" + asciiLower(email);
    refuseIfLockedOut(m_backend.throttle, account, request.clientAddress());

    // The code is checked before the costly hash, so that anonymous requests with made-up codes
    // cannot keep the hashing slots busy. It is checked again, and used up, in the transaction
    // that stores the new password, so that two requests with one code cannot both succeed.
    std::optional<std::int64_t> abonatId;
    {
        auto access = m_backend.storage.lock();
        // A transaction is opened because a mismatch in matchResetCode writes attempt counts.
        Transaction transaction(access.db());
        abonatId = matchResetCode(access.db(), email, codeHash);
        transaction.commit();
    }
    if (!abonatId)
        refuseResetCode(account, request);
    const std::string hash = m_backend.hasher.hash(next, HashPurpose::OtherWork);

    bool stillValid = false;
    {
        auto access = m_backend.storage.lock();
        Database &db = access.db();
        Transaction transaction(db);
        // Equality of the optionals holds only if the code still matches the same subscriber. A
        // code used up or expired since the first check fails here.
        stillValid = matchResetCode(db, email, codeHash) == abonatId;
        if (stillValid) {
            storePassword(db, *abonatId, hash, false);
            // Every reset code of the subscriber is deleted and every session is closed, not just
            // this code.
            db.prepare("DELETE FROM coduri_resetare WHERE abonat_id = ?").bindAll(*abonatId).run();
            m_backend.sessions.closeAll(db, *abonatId);
        }
        // The transaction commits even when the code no longer matches, so the attempt increment
        // from matchResetCode is kept.
        transaction.commit();
    }
    // Outside the lock: with a shared database the throttle keeps its counters there.
    if (!stillValid)
        refuseResetCode(account, request);
    return Reply::ok("Parola a fost resetată. Vă puteți autentifica cu parola nouă.");
}

// An unknown email returns nothing without writing. Live codes are those not yet expired with
// fewer than five attempts.
std::optional<std::int64_t> AuthScript::matchResetCode(Database &db, const std::string &email,
                                                       const std::string &codeHash)
{
    const auto credentials = findCredentials(db, email);
    if (!credentials)
        return std::nullopt;
    Statement codes =
        db.prepare("SELECT cod_hash FROM coduri_resetare WHERE abonat_id = ? AND expira_la > ? AND incercari < ?");
    codes.bindAll(credentials->abonatId, unixNow(), std::int64_t(resetCodeAttempts));
    bool matched = false;
    // Every live code is compared, so that the time taken does not tell which one matched.
    while (codes.step())
        matched = sameSecret(codes.text(0), codeHash) || matched;
    if (matched)
        return credentials->abonatId;
    // A mismatch adds one attempt to every code of the subscriber, expired ones included.
    db.prepare("UPDATE coduri_resetare SET incercari = incercari + 1 WHERE abonat_id = ?")
        .bindAll(credentials->abonatId)
        .run();
    return std::nullopt;
}

void AuthScript::refuseResetCode(const std::string &account, const RequestContext &request)
{
    m_backend.throttle.recordFailure(account, request.clientAddress());
    throw ApiError::badRequest(invalidResetCode);
}

// The subscriber's signature and stamp, kept as the uploaded image bytes.
struct ImageSlot {
    // column is concatenated into SQL text, and saved and deleted are the reply messages of upload
    // and delete.
    const char *column;
    const char *saved;
    const char *deleted;
};

// Adds get_, upload_ and delete_ routes for one image column. The lambdas copy column and the
// messages into std::string because slot is a temporary in the caller. backend is captured by
// reference, so it must outlive the router.
void registerImageSlot(Router &router, Backend &backend, const std::string &name, const ImageSlot &slot)
{
    const std::string column = slot.column;
    router.add("auth.php", "get_" + name, HttpMethod::Get, Audience::Subscriber,
               [&backend, column](RequestContext &request) {
                   auto access = backend.storage.lock();
                   Statement statement = access.db().prepare("SELECT " + column + " FROM abonati WHERE id = ?");
                   statement.bindAll(request.abonatId());
                   // No row or a NULL column answers success with null data.
                   if (!statement.step() || statement.isNull(0))
                       return Reply::ok("", nullptr);
                   return Reply::ok("", Json{{"imagine", base64Encode(statement.blob(0))}});
               });
    router.add("auth.php", "upload_" + name, HttpMethod::Post, Audience::Subscriber,
               [&backend, column, saved = std::string(slot.saved)](RequestContext &request) {
                   const std::string encoded = request.bodyText("imagine", std::string::npos);
                   // Rejects oversized input before decoding. n bytes encode to (n + 2) / 3 * 4
                   // characters, so 3 bytes give 4 and 4 bytes give 8.
                   if (encoded.size() > (maxImageBytes + 2) / 3 * 4)
                       throw ApiError::tooLarge("Imaginea depășește dimensiunea maximă de 2 MB.");
                   const auto bytes = base64Decode(encoded);
                   if (!bytes)
                       throw ApiError::badRequest("Câmpul „imagine” nu conține base64 valid.");
                   // Only the decoded bytes are inspected, not any name or type sent by the
                   // client.
                   if (!isSupportedImage(*bytes))
                       throw ApiError::badRequest(
                           "Fișierul nu este o imagine acceptată (PNG, JPEG, GIF, WebP sau BMP).");
                   auto access = backend.storage.lock();
                   access.db()
                       .prepare("UPDATE abonati SET " + column + " = ? WHERE id = ?")
                       .bindAll(Blob{*bytes}, request.abonatId())
                       .run();
                   return Reply::ok(saved);
               });
    router.add("auth.php", "delete_" + name, HttpMethod::Post, Audience::Subscriber,
               [&backend, column, deleted = std::string(slot.deleted)](RequestContext &request) {
                   auto access = backend.storage.lock();
                   access.db()
                       .prepare("UPDATE abonati SET " + column + " = NULL WHERE id = ?")
                       .bindAll(request.abonatId())
                       .run();
                   return Reply::ok(deleted);
               });
}

} // namespace

// One AuthScript is shared by the four actions through a shared_ptr captured in each binding.
// Login, recovery and reset are open to anyone; the password change and the image routes are for
// subscribers only.
void registerAuthScript(Router &router, Backend &backend)
{
    auto script = std::make_shared<AuthScript>(backend);
    // Each bound action holds its own copy of script, which keeps the AuthScript alive.
    const auto bind = [script](Reply (AuthScript::*action)(RequestContext &)) { return bindAction(script, action); };
    router.add("auth.php", "login", HttpMethod::Post, Audience::Anyone, bind(&AuthScript::login));
    router.add("auth.php", "recover_password", HttpMethod::Post, Audience::Anyone, bind(&AuthScript::recoverPassword));
    router.add("auth.php", "reset_password", HttpMethod::Post, Audience::Anyone, bind(&AuthScript::resetPassword));
    router.add("auth.php", "change_password", HttpMethod::Post, Audience::Subscriber,
               bind(&AuthScript::changePassword));
    registerImageSlot(router, backend, "semnatura", {"semnatura", "Semnătură salvată", "Semnătură ștearsă"});
    registerImageSlot(router, backend, "stampila", {"stampila", "Ștampilă salvată", "Ștampilă ștearsă"});
}
