#pragma once

#include "models/abonat.h"
#include "services/envelope.h"
#include "services/http_client.h"

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class CredentialStore;
class PreferenceStore;

// The process-wide session: who is logged in, with which token, and whether the account
// still has its default password. The token is kept in the protected credential store and the
// subscriber record in the preference store, so that the next start resumes the session.
class AuthService {
public:
    // The stores used from now on; by default the platform's keychain and QSettings.
    static void useStores(std::shared_ptr<CredentialStore> credentials, std::shared_ptr<PreferenceStore> preferences);
    // The per-user preference store in use, for the settings a screen keeps between runs.
    [[nodiscard]] static PreferenceStore &preferences();

    // The decoded answer, whatever its `success`. Throws AppError when the backend cannot be
    // reached or its answer is not a JSON object.
    [[nodiscard]] static QCoro::Task<Envelope> login(QString email, QString parola);
    // True when a stored token and subscriber were loaded. Throws AppError when the stored
    // subscriber cannot be read.
    [[nodiscard]] static QCoro::Task<bool> restaureazaSesiune();
    static QCoro::Task<> logout();
    [[nodiscard]] static QCoro::Task<Envelope> changePassword(QString parolaVeche, QString parolaNoua);
    [[nodiscard]] static QCoro::Task<Envelope> recoverPassword(QString email);
    [[nodiscard]] static QCoro::Task<Envelope> resetPassword(QString email, QString cod, QString parolaNoua);

    // "Content-Type" always; "Authorization" while a token is set.
    [[nodiscard]] static HttpHeaders authHeaders();

    [[nodiscard]] static std::optional<QString> token();
    [[nodiscard]] static std::optional<Abonat> abonat();
    [[nodiscard]] static bool parolaDefault();

    // A message for the user, given once, when the login could not be kept in the credential
    // store and will therefore not be remembered after this run.
    [[nodiscard]] static std::optional<QString> takeStorageNotice();

    static inline const QString tokenKey = QStringLiteral("auth_token");
    static inline const QString abonatKey = QStringLiteral("abonat_data");
    static inline const QString storageNotice =
        QStringLiteral("Depozitul securizat de parole nu este disponibil: autentificarea nu va fi reținută după "
                       "închiderea aplicației.");
};
