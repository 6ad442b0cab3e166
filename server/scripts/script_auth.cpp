#include "accounts/accounts.h"
#include "accounts/passwords.h"
#include "accounts/server_secret.h"
#include "common/api_error.h"
#include "common/secrets.h"
#include "common/text.h"
#include "http/router.h"
#include "http/sessions.h"
#include "scripts/images.h"
#include "scripts/scripts.h"
#include "storage/login_throttle.h"
#include "storage/outbox.h"
#include "storage/storage.h"
#include "storage/storage_quota.h"

#include <sodium.h>

#include <string>
#include <vector>

namespace {

constexpr std::int64_t resetCodeLifetime = 15 * 60;
// Wrong codes are limited per account and address by the throttle (five, as for logins); this cap
// on the codes themselves only stops guessing spread over many addresses, so it is set high
// enough that a stranger's wrong codes from a few addresses do not spend the owner's code.
constexpr int resetCodeAttempts = 50;
// Codes asked for in an hour: for one account from one address, for one account in all (each is
// a message in its owner's mailbox), and by one address for any accounts. A stranger who asks for
// someone else's codes uses up only what their own address may ask for.
constexpr std::int64_t resetCodesPerHourForAccountFromAddress = 3;
constexpr std::int64_t resetCodesPerHourForAccount = 10;
constexpr std::int64_t resetCodesPerHourFromAddress = 10;

const std::string wrongCredentials = "Email sau parolă incorectă.";
const std::string invalidResetCode = "Codul de resetare este invalid sau a expirat.";

std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

ApiError lockedOut(std::chrono::seconds remaining)
{
    const auto minutes = std::max<long long>(1, (remaining.count() + 59) / 60);
    return ApiError::tooManyRequests("Prea multe încercări eșuate. Încercați din nou peste " + std::to_string(minutes) +
                                     (minutes == 1 ? " minut." : " minute."));
}

void refuseIfLockedOut(LoginThrottle &throttle, const std::vector<std::string> &accounts, const std::string &address)
{
    if (const auto remaining = throttle.lockedFor(accounts, address))
        throw lockedOut(*remaining);
}

void refuseHiddenCharacters(const std::string &email)
{
    if (hasHiddenCharacters(email))
        throw ApiError::badRequest("Adresa de email conține caractere de control sau invizibile.");
}

bool sameSecret(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Whether `address` may have another reset code for the account, as of `now`.
bool mayAskForResetCode(Database &db, std::int64_t abonatId, const std::string &address, std::int64_t now)
{
    const std::int64_t hourAgo = now - 3600;
    const auto count = [&db, hourAgo](const std::string &where, const auto &...values) {
        Statement statement = db.prepare("SELECT COUNT(*) FROM coduri_resetare WHERE creat_la > ? AND " + where);
        statement.bindAll(hourAgo, values...);
        statement.step();
        return statement.integer(0);
    };
    return count("abonat_id = ? AND adresa = ?", abonatId, address) < resetCodesPerHourForAccountFromAddress &&
           count("abonat_id = ?", abonatId) < resetCodesPerHourForAccount &&
           count("adresa = ?", address) < resetCodesPerHourFromAddress;
}

// Wrong reset codes count per account and address, so that a stranger's guesses lock out only
// the stranger.
std::string resetAttemptKey(const std::string &email, const RequestContext &request)
{
    return "resetare:" + asciiLower(email) + " de la " + request.clientAddress();
}

class AuthScript {
public:
    explicit AuthScript(Backend &backend) : m_backend(backend) {}

    Reply login(RequestContext &request);
    Reply changePassword(RequestContext &request);
    Reply logout(RequestContext &request);
    Reply recoverPassword(RequestContext &request);
    Reply resetPassword(RequestContext &request);

private:
    // The subscriber whose live reset code matches, or nothing; a mismatch counts as one attempt
    // against each of that e-mail's codes.
    static std::optional<std::int64_t> matchResetCode(Database &db, const std::string &email,
                                                      const std::string &codeHash);
    [[noreturn]] void refuseResetCode(const std::string &account, const RequestContext &request);

    Backend &m_backend;
};

Reply AuthScript::login(RequestContext &request)
{
    const std::string email = trimmed(request.bodyText("email", 254));
    const std::string password = request.bodyText("parola", 1024);
    if (email.empty() || password.empty())
        throw ApiError::badRequest("Introduceți emailul și parola.");
    refuseHiddenCharacters(email);

    std::optional<Credentials> credentials;
    {
        auto access = m_backend.storage.lock();
        credentials = findCredentials(access.db(), email);
    }
    // The account counts under the text typed and, once found, under its id.
    std::vector<std::string> accounts{"login:" + asciiLower(email)};
    if (credentials)
        accounts.push_back("abonat:" + std::to_string(credentials->abonatId));
    refuseIfLockedOut(m_backend.throttle, accounts, request.clientAddress());
    // Counted before the costly check: of guesses sent side by side, those past the limit are
    // refused here instead of all passing the check above together.
    if (!m_backend.throttle.recordFailure(accounts, request.clientAddress()))
        refuseIfLockedOut(m_backend.throttle, accounts, request.clientAddress());
    if (!credentials) {
        m_backend.hasher.verifyDummy(password);
    }
    if (!credentials || !m_backend.hasher.verify(credentials->passwordHash, password, HashPurpose::Login))
        throw ApiError::unauthorized(wrongCredentials);
    m_backend.throttle.recordSuccess(accounts, request.clientAddress());

    // A hash made with other limits (an older cost) is brought up to today's on the way in.
    const std::optional<std::string> upgradedHash =
        m_backend.hasher.needsRehash(credentials->passwordHash)
            ? std::optional(m_backend.hasher.hash(password, HashPurpose::Login))
            : std::nullopt;

    auto access = m_backend.storage.lock();
    Database &db = access.db();
    Transaction transaction(db);
    if (upgradedHash)
        storePassword(db, credentials->abonatId, *upgradedHash, credentials->passwordIsDefault);
    const std::string token = m_backend.sessions.open(db, credentials->abonatId);
    Json data{{"token", token},
              {"abonat", abonatJson(db, credentials->abonatId)},
              {"parola_default", credentials->passwordIsDefault}};
    transaction.commit();
    return Reply::ok("Autentificare reușită", data);
}

Reply AuthScript::changePassword(RequestContext &request)
{
    const std::string current = request.bodyText("parola_veche", 1024);
    const std::string next = request.bodyText("parola_noua", 1024);
    checkNewPassword(next);
    if (next == current)
        throw ApiError::badRequest("Parola nouă trebuie să fie diferită de cea actuală.");
    const std::string account = "schimbare:" + std::to_string(request.abonatId());
    refuseIfLockedOut(m_backend.throttle, {account}, request.clientAddress());

    std::optional<Credentials> credentials;
    {
        auto access = m_backend.storage.lock();
        credentials = credentialsOf(access.db(), request.abonatId());
    }
    if (!credentials || !m_backend.hasher.verify(credentials->passwordHash, current, HashPurpose::OtherWork)) {
        m_backend.throttle.recordFailure({account}, request.clientAddress());
        throw ApiError::badRequest("Parola actuală este incorectă.");
    }
    const std::string hash = m_backend.hasher.hash(next, HashPurpose::OtherWork);

    auto access = m_backend.storage.lock();
    Database &db = access.db();
    Transaction transaction(db);
    storePassword(db, request.abonatId(), hash, false);
    // Whoever else held a session with the old password is logged out; this one stays.
    m_backend.sessions.closeOthers(db, request.abonatId(), request.sessionToken());
    transaction.commit();
    return Reply::ok("Parola a fost schimbată.");
}

Reply AuthScript::logout(RequestContext &request)
{
    auto access = m_backend.storage.lock();
    m_backend.sessions.close(access.db(), request.sessionToken());
    return Reply::ok("Deconectare reușită.");
}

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
        const std::int64_t now = unixNow();
        // Codes past their hour count toward no limit any more, and expired long ago.
        db.prepare("DELETE FROM coduri_resetare WHERE creat_la <= ?").bindAll(now - 3600).run();
        if (!mayAskForResetCode(db, credentials->abonatId, request.clientAddress(), now))
            return answer;
        code = newResetCode();
        db.prepare("INSERT INTO coduri_resetare (abonat_id, cod_hash, expira_la, creat_la, adresa) "
                   "VALUES (?, ?, ?, ?, ?)")
            .bindAll(credentials->abonatId, m_backend.secret.keyedHash(code), now + resetCodeLifetime, now,
                     request.clientAddress())
            .run();
        Statement address = db.prepare("SELECT email FROM abonati WHERE id = ?");
        address.bindAll(credentials->abonatId);
        address.step();
        accountEmail = address.text(0);
        transaction.commit();
    }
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

Reply AuthScript::resetPassword(RequestContext &request)
{
    const std::string email = trimmed(request.bodyText("email", 254));
    const std::string codeHash = m_backend.secret.keyedHash(trimmed(request.bodyText("token", 100)));
    const std::string next = request.bodyText("parola_noua", 1024);
    checkNewPassword(next);
    refuseHiddenCharacters(email);
    const std::string account = resetAttemptKey(email, request);
    refuseIfLockedOut(m_backend.throttle, {account}, request.clientAddress());

    // The code is checked before the costly hash, so that anonymous requests with made-up codes
    // cannot keep the hashing slots busy. It is checked again, and used up, in the transaction
    // that stores the new password, so that two requests with one code cannot both succeed.
    std::optional<std::int64_t> abonatId;
    {
        auto access = m_backend.storage.lock();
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
        stillValid = matchResetCode(db, email, codeHash) == abonatId;
        if (stillValid) {
            storePassword(db, *abonatId, hash, false);
            db.prepare("DELETE FROM coduri_resetare WHERE abonat_id = ?").bindAll(*abonatId).run();
            m_backend.sessions.closeAll(db, *abonatId);
        }
        transaction.commit();
    }
    // Outside the lock: with a shared database the throttle keeps its counters there.
    if (!stillValid)
        refuseResetCode(account, request);
    return Reply::ok("Parola a fost resetată. Vă puteți autentifica cu parola nouă.");
}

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
    db.prepare("UPDATE coduri_resetare SET incercari = incercari + 1 WHERE abonat_id = ?")
        .bindAll(credentials->abonatId)
        .run();
    return std::nullopt;
}

void AuthScript::refuseResetCode(const std::string &account, const RequestContext &request)
{
    m_backend.throttle.recordFailure({account}, request.clientAddress());
    throw ApiError::badRequest(invalidResetCode);
}

// The subscriber's signature and stamp, kept as the uploaded image bytes.
struct ImageSlot {
    const char *column;
    const char *saved;
    const char *deleted;
};

void registerImageSlot(Router &router, Backend &backend, const std::string &name, const ImageSlot &slot)
{
    const std::string column = slot.column;
    router.add("auth.php", "get_" + name, HttpMethod::Get, Audience::Subscriber,
               [&backend, column](RequestContext &request) {
                   auto access = backend.storage.lock();
                   Statement statement = access.db().prepare("SELECT " + column + " FROM abonati WHERE id = ?");
                   statement.bindAll(request.abonatId());
                   if (!statement.step() || statement.isNull(0))
                       return Reply::ok("", nullptr);
                   return Reply::ok("", Json{{"imagine", base64Encode(statement.blob(0))}});
               });
    router.add("auth.php", "upload_" + name, HttpMethod::Post, Audience::Subscriber,
               [&backend, column, saved = std::string(slot.saved)](RequestContext &request) {
                   const std::string encoded = request.bodyText("imagine", std::string::npos);
                   if (encoded.size() > (maxImageBytes + 2) / 3 * 4)
                       throw ApiError::tooLarge("Imaginea depășește dimensiunea maximă de 2 MB.");
                   const auto bytes = base64Decode(encoded);
                   if (!bytes)
                       throw ApiError::badRequest("Câmpul „imagine” nu conține base64 valid.");
                   if (!isSupportedImage(*bytes))
                       throw ApiError::badRequest(
                           "Fișierul nu este o imagine acceptată (PNG, JPEG, GIF, WebP sau BMP).");
                   auto access = backend.storage.lock();
                   Database &db = access.db();
                   // The new image takes the old one's place in the subscriber's quota.
                   Transaction transaction(db);
                   std::int64_t replacing = 0;
                   {
                       Statement previous = db.prepare("SELECT length(" + column + ") FROM abonati WHERE id = ?");
                       previous.bindAll(request.abonatId());
                       if (previous.step() && !previous.isNull(0))
                           replacing = previous.integer(0);
                   }
                   backend.quota.admit(db, request.abonatId(), static_cast<std::int64_t>(bytes->size()), replacing);
                   db.prepare("UPDATE abonati SET " + column + " = ? WHERE id = ?")
                       .bindAll(Blob{*bytes}, request.abonatId())
                       .run();
                   transaction.commit();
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

void registerAuthScript(Router &router, Backend &backend)
{
    auto script = std::make_shared<AuthScript>(backend);
    const auto bind = [script](Reply (AuthScript::*action)(RequestContext &)) { return bindAction(script, action); };
    router.add("auth.php", "login", HttpMethod::Post, Audience::Anyone, bind(&AuthScript::login));
    router.add("auth.php", "recover_password", HttpMethod::Post, Audience::Anyone, bind(&AuthScript::recoverPassword));
    router.add("auth.php", "reset_password", HttpMethod::Post, Audience::Anyone, bind(&AuthScript::resetPassword));
    router.add("auth.php", "change_password", HttpMethod::Post, Audience::Subscriber,
               bind(&AuthScript::changePassword));
    router.add("auth.php", "logout", HttpMethod::Post, Audience::Subscriber, bind(&AuthScript::logout));
    registerImageSlot(router, backend, "semnatura", {"semnatura", "Semnătură salvată", "Semnătură ștearsă"});
    registerImageSlot(router, backend, "stampila", {"stampila", "Ștampilă salvată", "Ștampilă ștearsă"});
}
