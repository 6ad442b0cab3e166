/*
 * Keeps one process-wide session and moves it through login, resume, password changes and logout.
 * The token goes to SessionToken, which the transport reads. The subscriber, the default-password
 * flag and the stores live in a static Session. Login and resume fill both in memory, then persist
 * the token to the credential store and the subscriber to the preference store; logout clears all
 * of them. The auth.php calls use postDirect, which throws instead of folding failures into an
 * envelope.
 */
#include "services/auth_service.h"

#include "models/app_error.h"
#include "services/api_service.h"
#include "services/session_stores.h"
#include "services/session_token.h"

#include <QJsonDocument>
#include <QSettings>

// Inside coroutines texts are built with QString::fromUtf8: g++ 12 rejects the static array
// behind QStringLiteral there ("array used as initializer").

namespace {

// What the session holds besides its token; SessionToken keeps that, so that the transport
// reads it without depending on this service.
struct Session {
    std::optional<Abonat> abonat;
    bool parolaDefault = false;
    // Pending means a notice waits for takeStorageNotice; given means one was already handed out,
    // so later failed writes raise none.
    bool storageNoticePending = false;
    bool storageNoticeGiven = false;
    // Null until first use, or after useStores passes null; the accessors below then create the
    // keychain and QSettings defaults.
    std::shared_ptr<CredentialStore> credentials;
    std::shared_ptr<PreferenceStore> preferences;
};

Session &session()
{
    // A function-local static, built on the first call, so every caller in the process shares the
    // same Session.
    static Session s;
    return s;
}

CredentialStore &credentials()
{
    if (!session().credentials)
        session().credentials = std::make_shared<KeychainCredentialStore>(QString::fromUtf8("Scrivela"));
    return *session().credentials;
}

PreferenceStore &preferences()
{
    if (!session().preferences)
        session().preferences = std::make_shared<SettingsPreferenceStore>(new QSettings());
    return *session().preferences;
}

void noteUnstoredToken()
{
    if (!session().storageNoticeGiven)
        session().storageNoticePending = true;
}

// Carries no Authorization header, for the calls made before any session exists: login, recovery
// and reset.
const HttpHeaders jsonOnly{{"Content-Type", "application/json"}};

// The four password and login calls decode the answer themselves and let failures through.
QCoro::Task<Envelope> postDirect(QString action, OrderedJsonObject body, HttpHeaders headers)
{
    const QUrl url(ApiService::endpoint(QString::fromUtf8("auth.php?action=") + action));
    const HttpResponse response = co_await HttpClient::send(HttpClient::Method::Post, url, headers, body.toJsonText());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
    // A 500-byte body that is not JSON is reported with only its first 200 bytes, passed through
    // the short extract.
    if (error.error != QJsonParseError::NoError)
        throw AppError(QString::fromUtf8("răspuns invalid de la server (HTTP %1): %2")
                           .arg(response.status)
                           .arg(ApiService::_scurtExtract(QString::fromUtf8(response.body.left(200)))));
    if (!document.isObject())
        throw AppError(QString::fromUtf8("răspunsul serverului nu este un obiect JSON"));
    co_return Envelope(document.object());
}

OrderedJsonObject loginBody(const QString &email, const QString &parola)
{
    return {{QStringLiteral("email"), email}, {QStringLiteral("parola"), parola}};
}

OrderedJsonObject changePasswordBody(const QString &parolaVeche, const QString &parolaNoua)
{
    return {{QStringLiteral("parola_veche"), parolaVeche}, {QStringLiteral("parola_noua"), parolaNoua}};
}

} // namespace

PreferenceStore &AuthService::preferences()
{
    return ::preferences();
}

void AuthService::useStores(std::shared_ptr<CredentialStore> credentialStore,
                            std::shared_ptr<PreferenceStore> preferenceStore)
{
    session().credentials = std::move(credentialStore);
    session().preferences = std::move(preferenceStore);
}

QCoro::Task<Envelope> AuthService::login(QString email, QString parola)
{
    const Envelope answer = co_await postDirect(QString::fromUtf8("login"), loginBody(email, parola), jsonOnly);
    if (!answer.success())
        co_return answer;

    const QJsonObject data = answer.data().toObject();
    const QJsonValue token = data.value(QString::fromUtf8("token"));
    // A successful answer without a non-empty string token is an error, and at that point nothing
    // of the session has been set.
    if (!token.isString() || token.toString().isEmpty())
        throw AppError(QString::fromUtf8("răspunsul de autentificare nu conține un token"));
    const QJsonObject abonatJson = data.value(QString::fromUtf8("abonat")).toObject();
    Abonat abonat = Abonat::fromJson(abonatJson);

    // The token is set in memory before the keychain write, so the session works for this run even
    // if that write fails.
    SessionToken::set(token.toString());
    session().abonat = std::move(abonat);
    // Only a JSON true counts: a "1" or "true" string leaves the flag false.
    session().parolaDefault = data.value(QString::fromUtf8("parola_default")) == QJsonValue(true);

    const QString storedToken = token.toString();
    // A failed keychain write doesn't fail the login; it only queues the one-time storage notice.
    if (!co_await credentials().write(tokenKey, storedToken))
        noteUnstoredToken();
    preferences().write(abonatKey, QString::fromUtf8(QJsonDocument(abonatJson).toJson(QJsonDocument::Compact)));
    co_return answer;
}

QCoro::Task<bool> AuthService::restaureazaSesiune()
{
    std::optional<QString> token = co_await credentials().read(tokenKey);
    // A token left in the preference store by an older version is moved to the credential
    // store; it never stays there in clear, even when the credential store is unreachable.
    if (const auto legacy = preferences().read(tokenKey)) {
        // Removed whether or not the credential store already held a token; the legacy value is
        // used only when it did not.
        preferences().remove(tokenKey);
        if (!token) {
            token = legacy;
            if (!co_await credentials().write(tokenKey, *legacy))
                noteUnstoredToken();
        }
    }
    const std::optional<QString> abonatText = preferences().read(abonatKey);
    if (!token || token->isEmpty() || !abonatText)
        co_return false;

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(abonatText->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw AppError(QString::fromUtf8("datele abonatului salvate nu pot fi citite"));
    Abonat abonat = Abonat::fromJson(document.object());

    SessionToken::set(*token);
    session().abonat = std::move(abonat);
    // The stored data has no default-password flag, so a resumed session never starts with one
    // set.
    session().parolaDefault = false;
    co_return true;
}

QCoro::Task<> AuthService::logout()
{
    // The server forgets the session too; an older server without the action, or one out of
    // reach, leaves the token to expire, and the app logs out all the same.
    if (SessionToken::current()) {
        try {
            // Sent while the token is still set, so authHeaders still carries it. Any
            // std::exception from this call is ignored, so the local logout always runs.
            co_await postDirect(QString::fromUtf8("logout"), {}, authHeaders());
        } catch (const std::exception &) {}
    }
    SessionToken::set(std::nullopt);
    session().abonat.reset();
    session().parolaDefault = false;
    preferences().remove(abonatKey);
    // Also removes a legacy token from the preference store that was never migrated.
    preferences().remove(tokenKey);
    co_await credentials().remove(tokenKey);
}

QCoro::Task<Envelope> AuthService::changePassword(QString parolaVeche, QString parolaNoua)
{
    const Envelope answer = co_await postDirect(QString::fromUtf8("change_password"),
                                                changePasswordBody(parolaVeche, parolaNoua), authHeaders());
    if (answer.success())
        session().parolaDefault = false;
    co_return answer;
}

QCoro::Task<Envelope> AuthService::recoverPassword(QString email)
{
    return postDirect(QString::fromUtf8("recover_password"), {{QString::fromUtf8("email"), email}}, jsonOnly);
}

QCoro::Task<Envelope> AuthService::resetPassword(QString email, QString cod, QString parolaNoua)
{
    // The reset code travels under the key "token".
    return postDirect(QString::fromUtf8("reset_password"),
                      {{QString::fromUtf8("email"), email},
                       {QString::fromUtf8("token"), cod},
                       {QString::fromUtf8("parola_noua"), parolaNoua}},
                      jsonOnly);
}

HttpHeaders AuthService::authHeaders()
{
    return SessionToken::headers();
}

std::optional<QString> AuthService::token()
{
    return SessionToken::current();
}

std::optional<Abonat> AuthService::abonat()
{
    return session().abonat;
}

bool AuthService::parolaDefault()
{
    return session().parolaDefault;
}

std::optional<QString> AuthService::takeStorageNotice()
{
    // Clears the pending flag and sets the given flag, so the notice text is returned at most once
    // per process.
    if (!session().storageNoticePending)
        return std::nullopt;
    session().storageNoticePending = false;
    session().storageNoticeGiven = true;
    return storageNotice;
}
