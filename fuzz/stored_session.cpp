// The session the app resumes at start from what it stored: the token in the credential store
// (or, from an older version, in the preferences) and the subscriber's record as JSON text in the
// preferences, which any program of the user's may have changed. The first byte sets the stores
// (bit 0: a token in the credential store, bit 1: a token left in the preferences, bit 2: the
// credential store cannot be reached); the rest is the stored record.
// Resuming either succeeds with the stored token and the record as read, or fails with AppError;
// a token never stays in the preferences; a record resumed, stored again as login stores it,
// resumes the same.
#include "await.h"
#include "fuzz_check.h"
#include "memory_stores.h"

#include "models/app_error.h"
#include "services/auth_service.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

bool sameAbonat(const Abonat &a, const Abonat &b)
{
    return a.id == b.id && a.email == b.email && a.cif == b.cif && a.denumire == b.denumire && a.adresa == b.adresa &&
           a.cnpContact == b.cnpContact && a.numeContact == b.numeContact && a.telefonContact == b.telefonContact &&
           a.emailContact == b.emailContact && a.isSuperadmin == b.isSuperadmin;
}

// Resumes from the stores; nothing when the stored record cannot be read.
std::optional<bool> resume()
{
    try {
        return await(AuthService::restaureazaSesiune());
    } catch (const AppError &) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_stored_session";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    if (size < 1)
        return 0;
    const QString token = QStringLiteral("a1b2c3d4e5f6");
    const QString stored = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    auto credentials = std::make_shared<MemoryCredentials>();
    auto preferences = std::make_shared<MemoryPreferences>();
    credentials->reachable = (data[0] & 4) == 0;
    if (data[0] & 1)
        credentials->values.insert(AuthService::tokenKey, token);
    if (data[0] & 2)
        preferences->values.insert(AuthService::tokenKey, token);
    preferences->values.insert(AuthService::abonatKey, stored);
    AuthService::useStores(credentials, preferences);
    (void)AuthService::takeStorageNotice();

    const std::optional<bool> resumed = resume();
    FUZZ_CHECK(!preferences->values.contains(AuthService::tokenKey));
    const bool tokenStored = (data[0] & 3) != 0 && credentials->reachable;
    if ((data[0] & 2) && credentials->reachable)
        FUZZ_CHECK(credentials->values.value(AuthService::tokenKey) == token);
    if (!resumed)
        return 0;
    FUZZ_CHECK(*resumed == ((data[0] & 2) || tokenStored));
    if (!*resumed)
        return 0;
    FUZZ_CHECK(AuthService::token() == token);
    const std::optional<Abonat> abonat = AuthService::abonat();
    FUZZ_CHECK(abonat.has_value());

    // Stored again as login stores the backend's record, it resumes the same.
    credentials->reachable = true;
    credentials->values.insert(AuthService::tokenKey, token);
    const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8());
    FUZZ_CHECK(document.isObject());
    preferences->values.insert(AuthService::abonatKey,
                               QString::fromUtf8(QJsonDocument(document.object()).toJson(QJsonDocument::Compact)));
    const std::optional<bool> again = resume();
    FUZZ_CHECK(again == true);
    FUZZ_CHECK(sameAbonat(*AuthService::abonat(), *abonat));
    return 0;
}
