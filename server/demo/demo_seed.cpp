/*
 * Seeds the demo super administrator and the demo subscriber from the built-in JSON data. Two
 * fresh passwords are hashed first. Then, under the storage lock and one Transaction, an existing
 * account only gets its new hash, while a missing subscriber is inserted and filled by
 * DemoBuilder. Files stored during the build are kept only after the commit; otherwise StoredFiles
 * removes them.
 */
#include "demo/demo_seed.h"

#include "accounts/accounts.h"
#include "accounts/passwords.h"
#include "common/secrets.h"
#include "demo/demo_builder.h"
#include "demo/demo_data.h"
#include "storage/storage.h"

#include <string>

DemoCredentials seedDemo(Storage &storage, PasswordHasher &hasher)
{
    DemoCredentials credentials{demoEmail, newPassword(), false, demoAdminEmail, newPassword()};
    const std::string hash = hasher.hash(credentials.password, HashPurpose::OtherWork);
    const std::string adminHash = hasher.hash(credentials.adminPassword, HashPurpose::OtherWork);

    // Parsed before the lock is taken; the builder reads it only when the subscriber is new.
    const Json data = Json::parse(demoDataJson());
    // Declared before the lock and the transaction, so it is destroyed after both when a throw
    // unwinds the stack.
    StoredFiles files(storage.files());
    auto access = storage.lock();
    Database &db = access.db();
    Transaction transaction(db);
    if (const auto admin = findCredentials(db, demoAdminEmail))
        storePassword(db, admin->abonatId, adminHash, false);
    else
        insertAccount(db,
                      {.email = demoAdminEmail,
                       .denumire = data.at("admin").at("denumire").get<std::string>(),
                       .superadmin = true,
                       .passwordIsDefault = false},
                      adminHash);
    // An existing subscriber only gets the new password; its data is never built a second time.
    if (const auto existing = findCredentials(db, demoEmail)) {
        storePassword(db, existing->abonatId, hash, false);
    } else {
        const Json &subscriber = data.at("subscriber");
        // The demo is for trying the application out: it does not ask for a password change.
        const std::int64_t abonatId = insertAccount(db,
                                                    {.email = demoEmail,
                                                     .denumire = subscriber.at("denumire").get<std::string>(),
                                                     .superadmin = false,
                                                     .passwordIsDefault = false},
                                                    hash);
        db.prepare("UPDATE abonati SET cif = ?, adresa = ?, nume_contact = ?, telefon_contact = ?, email_contact = ? "
                   "WHERE id = ?")
            .bindAll(subscriber.at("cif").get<std::string>(), subscriber.at("adresa").get<std::string>(),
                     subscriber.at("nume_contact").get<std::string>(),
                     subscriber.at("telefon_contact").get<std::string>(),
                     subscriber.at("email_contact").get<std::string>(), abonatId)
            .run();
        const DemoCalendar calendar;
        DemoBuilder(db, abonatId, data, calendar).build(files);
        credentials.created = true;
    }
    // keep() comes only after a successful commit, so a failed commit still removes every stored
    // file.
    transaction.commit();
    files.keep();
    return credentials;
}
