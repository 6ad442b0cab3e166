/*
 * Reads and writes subscriber accounts in the abonati table through prepared statements. Before
 * inserting, the code checks the e-mail address is free. Credential lookups build their result in
 * one helper from the first three selected columns. abonatJson builds the subscriber object of the
 * login answer, or throws when the row is gone.
 */
#include "accounts/accounts.h"

#include "common/api_error.h"
#include "common/text.h"
#include "storage/database.h"

namespace {

Credentials credentialsFrom(Statement &statement)
{
    // Columns 0 to 2 must be the id, the hash and the default flag in that order, which is why
    // both queries below select them first.
    return {.abonatId = statement.integer(0),
            .passwordHash = statement.text(1),
            .passwordIsDefault = statement.integer(2) != 0};
}

} // namespace

std::int64_t insertAccount(Database &db, const NewAccount &account, const std::string &passwordHash)
{
    Statement existing = db.prepare("SELECT 1 FROM abonati WHERE email = ?");
    existing.bindAll(account.email);
    // A taken address ends here with a 409 before anything is written.
    if (existing.step())
        throw ApiError::conflict("Există deja un cont cu adresa " + account.email + ".");
    // Booleans are bound as 0 or 1 integers, and RETURNING id hands back the new row's id.
    return db
        .prepare(
            "INSERT INTO abonati (email, parola_hash, parola_default, denumire, is_superadmin) VALUES (?, ?, ?, ?, ?) "
            "RETURNING id")
        .bindAll(account.email, passwordHash, std::int64_t(account.passwordIsDefault), account.denumire,
                 std::int64_t(account.superadmin))
        .insertedId();
}

std::optional<Credentials> findCredentials(Database &db, const std::string &email)
{
    Statement statement = db.prepare("SELECT id, parola_hash, parola_default, email FROM abonati WHERE email = ?");
    statement.bindAll(email);
    // PostgreSQL's collation also takes letters of another width, or accents in another case, for
    // equal; SQLite's only ASCII case. Both answer only what SQLite would.
    if (!statement.step() || asciiLower(statement.text(3)) != asciiLower(email))
        return std::nullopt;
    return credentialsFrom(statement);
}

std::optional<Credentials> credentialsOf(Database &db, std::int64_t abonatId)
{
    Statement statement = db.prepare("SELECT id, parola_hash, parola_default FROM abonati WHERE id = ?");
    statement.bindAll(abonatId);
    if (!statement.step())
        return std::nullopt;
    return credentialsFrom(statement);
}

void storePassword(Database &db, std::int64_t abonatId, const std::string &passwordHash, bool isDefault)
{
    db.prepare("UPDATE abonati SET parola_hash = ?, parola_default = ? WHERE id = ?")
        .bindAll(passwordHash, std::int64_t(isDefault), abonatId)
        .run();
}

Json abonatJson(Database &db, std::int64_t abonatId)
{
    // These two 0/1 columns are the ones passed to rowJson as flags.
    static constexpr std::string_view flags[] = {"is_superadmin", "remindere_expirare"};
    Statement statement =
        db.prepare("SELECT id, email, cif, denumire, adresa, cnp_contact, nume_contact, telefon_contact, "
                   "email_contact, is_superadmin, remindere_expirare FROM abonati WHERE id = ?");
    statement.bindAll(abonatId);
    // A session whose account has been deleted ends here as unauthorized (401).
    if (!statement.step())
        throw ApiError::unauthorized("Contul nu mai există.");
    return statement.rowJson(flags);
}

void checkNewPassword(const std::string &password)
{
    // The length is the characterCount of the text, not password.size(). Both bounds are
    // inclusive, so 8 and 1024 pass while 7 and 1025 fail.
    const std::size_t length = characterCount(password);
    if (length < 8)
        throw ApiError::badRequest("Parola nouă trebuie să aibă minim 8 caractere.");
    if (length > 1024)
        throw ApiError::badRequest("Parola nouă este prea lungă (maxim 1024 de caractere).");
}
