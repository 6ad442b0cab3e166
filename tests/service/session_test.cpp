// The session with the real credential store (Secret Service) and a preference file in a
// temporary profile: what login keeps, what a restart restores, what logout removes.
#include "await.h"
#include "memory_stores.h"
#include "recording_peer.h"

#include "models/app_error.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/session_stores.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds the login answer body. Token is placed inside quotes, while `abonat` and `parolaDefault`
// are inserted raw, so callers pass JSON literal text: "true" is a boolean, "\"true\"" is a
// string. The default subscriber carries a nested "extra" key so the test can check that the
// stored subscriber keeps unknown keys.
QByteArray loginAnswer(const QByteArray &token, const QByteArray &parolaDefault,
                       const QByteArray &abonat =
                           R"({"id":7,"email":"a@b.ro","denumire":"Firma SRL","is_superadmin":1,"extra":{"k":[1,2]}})")
{
    // For example, loginAnswer("t", "false", R"({"id":7})") yields
    // {"success":true,"message":"ok","data":{"token":"t","abonat":{"id":7},"parola_default":false}}.
    return R"({"success":true,"message":"ok","data":{"token":")" + token + R"(","abonat":)" + abonat +
           R"(,"parola_default":)" + parolaDefault + "}}";
}

} // namespace

// Runs against the real keyring and an INI file, so every slot relies on init() having logged out
// first; leftovers from a failed slot are cleared by the next init().
class SessionTest : public QObject {
    Q_OBJECT

    RecordingPeer m_peer;
    // Holds the INI file for the whole run; QTemporaryDir removes the directory when the test
    // object is destroyed.
    QTemporaryDir m_profile;
    // The keyring service name carries the process id, so two runs at once do not read or remove
    // each other's token.
    QString m_service = QStringLiteral("Scrivela-test-%1").arg(QCoreApplication::applicationPid());

    // Every store and helper opens this same path, which is how values written by one store pair
    // are seen by the next.
    QString settingsPath() const { return m_profile.filePath(QStringLiteral("scrivela.ini")); }

    // Fresh store objects over the same keyring entry and preference file, as a new start of
    // the application would open them.
    void openStores()
    {
        // Replaces both stores inside AuthService; the in-memory session is not reset here, so
        // restoring after this call is what imitates a new start.
        AuthService::useStores(
            std::make_shared<KeychainCredentialStore>(m_service),
            std::make_shared<SettingsPreferenceStore>(new QSettings(settingsPath(), QSettings::IniFormat)));
    }

    // Reads through its own store object, not AuthService's, so the check shows what really sits
    // in the keyring.
    std::optional<QString> keyringToken()
    {
        KeychainCredentialStore store(m_service);
        return await(store.read(AuthService::tokenKey));
    }

    // Opens the file anew each time, so it sees what the stores have written to disk rather than a
    // cached QSettings.
    std::optional<QString> preference(const QString &key)
    {
        QSettings settings(settingsPath(), QSettings::IniFormat);
        const QVariant value = settings.value(key);
        // A missing key gives an invalid QVariant, reported as nullopt; an empty stored string
        // would still come back as a value.
        return value.isValid() ? std::optional(value.toString()) : std::nullopt;
    }

private Q_SLOTS:
    // Points every request at the recording peer for the whole run;
    // unreachableServerReachesTheCaller changes this and sets it back.
    void initTestCase()
    {
        QVERIFY(m_profile.isValid());
        ApiService::setBaseUrl(m_peer.baseUrl());
    }

    // Each slot starts with fresh stores, no token in the keyring, no stored subscriber and an
    // empty request log, so `requests().constFirst()` is that slot's own first request.
    void init()
    {
        openStores();
        await(AuthService::logout());
        m_peer.clear();
    }

    // The Secret Service keeps entries after the process ends, so a final logout removes this
    // run's token from the keyring.
    void cleanupTestCase()
    {
        openStores();
        await(AuthService::logout());
    }

    void loginKeepsRestartRestoresLogoutRemoves()
    {
        m_peer.enqueue({.body = loginAnswer("tok-abc", "true")});
        const Envelope answer = await(AuthService::login(QStringLiteral("a@b.ro"), QStringLiteral("parola1")));
        QVERIFY(answer.success());
        QCOMPARE(m_peer.requests().constFirst().body, QByteArray(R"({"email":"a@b.ro","parola":"parola1"})"));
        // Login is sent before any token exists, so it carries no bearer header.
        QVERIFY(!m_peer.requests().constFirst().headers.contains("authorization"));
        QCOMPARE(AuthService::token(), std::optional<QString>(QStringLiteral("tok-abc")));
        QVERIFY(AuthService::parolaDefault());
        QVERIFY(AuthService::abonat()->isSuperadmin);
        QCOMPARE(AuthService::abonat()->denumire, QStringLiteral("Firma SRL"));

        // The token is in the keyring only; the subscriber is stored whole, extra keys included.
        QCOMPARE(keyringToken(), std::optional<QString>(QStringLiteral("tok-abc")));
        // The token is checked both by key and, below, by scanning the raw file, so it cannot hide
        // under another key either.
        QCOMPARE(preference(AuthService::tokenKey), std::nullopt);
        // The subscriber is kept as JSON text; its nested "extra.k" array still has its two
        // elements.
        const QJsonObject stored = QJsonDocument::fromJson(preference(AuthService::abonatKey)->toUtf8()).object();
        QCOMPARE(stored.value("extra").toObject().value("k").toArray().size(), 2);
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("tok-abc"));

        // GIVEN a new start WHEN the session is restored THEN no request is made and the
        // default-password flag does not survive.
        openStores();
        // Restoring needs both the keyring token and the stored subscriber, and it reads them
        // without contacting the server.
        QVERIFY(await(AuthService::restaureazaSesiune()));
        QCOMPARE(AuthService::token(), std::optional<QString>(QStringLiteral("tok-abc")));
        QCOMPARE(AuthService::abonat()->id, 7);
        // The default-password flag is kept in memory only, so after a restart it is false even
        // though the login answer set it.
        QVERIFY(!AuthService::parolaDefault());
        // Only the login request was made; the restore added none.
        QCOMPARE(m_peer.requests().size(), 1);

        await(AuthService::logout());
        QCOMPARE(AuthService::token(), std::nullopt);
        QCOMPARE(AuthService::abonat().has_value(), false);
        QCOMPARE(keyringToken(), std::nullopt);
        QCOMPARE(preference(AuthService::abonatKey), std::nullopt);
        // After logout only the Content-Type header remains (see
        // withoutTokenNoAuthorizationHeader).
        QCOMPARE(AuthService::authHeaders().size(), 1);
        openStores();
        // With both the keyring entry and the subscriber gone, a restart finds no session.
        QVERIFY(!await(AuthService::restaureazaSesiune()));
    }

    // Only the JSON boolean true sets the flag; the number 1 and the string "true" do not.
    void defaultPasswordFlagOnlyForBooleanTrue_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("flag");
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("1") << QByteArray("1") << false;
        QTest::newRow("\"true\"") << QByteArray("\"true\"") << false;
        QTest::newRow("false") << QByteArray("false") << false;
    }

    void defaultPasswordFlagOnlyForBooleanTrue()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, flag);
        m_peer.enqueue({.body = loginAnswer("t", value)});
        QVERIFY(await(AuthService::login(QStringLiteral("a@b.ro"), QStringLiteral("p"))).success());
        QCOMPARE(AuthService::parolaDefault(), flag);
    }

    // The subscriber administers the global library for `is_superadmin` 1 or true only, at the
    // login and again when the stored subscriber is read at the next start.
    void superadministratorFlag_data()
    {
        QTest::addColumn<QByteArray>("value"); // empty: the key is missing
        QTest::addColumn<bool>("superadmin");
        // Unlike the default-password flag, the number 1 also counts here; strings, 0, null and a
        // missing key do not.
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("text \"1\"") << QByteArray("\"1\"") << false;
        QTest::newRow("text \"true\"") << QByteArray("\"true\"") << false;
        QTest::newRow("0") << QByteArray("0") << false;
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("missing") << QByteArray() << false;
    }

    void superadministratorFlag()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, superadmin);
        // An empty value leaves the key out entirely; otherwise it is inserted raw, e.g. "null"
        // gives {"id":7,"is_superadmin":null}.
        const QByteArray abonat =
            value.isEmpty() ? QByteArray(R"({"id":7})") : R"({"id":7,"is_superadmin":)" + value + "}";
        m_peer.enqueue({.body = loginAnswer("t", "false", abonat)});
        QVERIFY(await(AuthService::login(QStringLiteral("a@b.ro"), QStringLiteral("p"))).success());
        QCOMPARE(AuthService::abonat()->isSuperadmin, superadmin);

        // The same rule must hold when the subscriber is read back from the preference file after
        // a restart.
        openStores();
        QVERIFY(await(AuthService::restaureazaSesiune()));
        QCOMPARE(AuthService::abonat()->isSuperadmin, superadmin);
    }

    void successfulPasswordChangeClearsTheFlag()
    {
        // Logs in with the default-password flag set; the result is not checked because the later
        // steps test the flag itself.
        m_peer.enqueue({.body = loginAnswer("t-1", "true")});
        (void)await(AuthService::login(QStringLiteral("a@b.ro"), QStringLiteral("p")));
        // A refused change (success false) must leave the flag set.
        m_peer.enqueue({.body = R"({"success":false,"message":"Parola veche greșită"})"});
        QVERIFY(!await(AuthService::changePassword(QStringLiteral("x"), QStringLiteral("y"))).success());
        QVERIFY(AuthService::parolaDefault());
        m_peer.enqueue({.body = R"({"success":true})"});
        QVERIFY(await(AuthService::changePassword(QStringLiteral("p"), QStringLiteral("noua-parola"))).success());
        QVERIFY(!AuthService::parolaDefault());
        // The last request is the successful change: it carries the login token as a bearer header
        // and goes to the change_password action.
        const auto request = m_peer.requests().last();
        QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer t-1"));
        QCOMPARE(request.body, QByteArray(R"({"parola_veche":"p","parola_noua":"noua-parola"})"));
        QCOMPARE(request.url().query(), QStringLiteral("action=change_password"));
    }

    void refusedLoginChangesNothing()
    {
        // A 401 with a JSON body is an ordinary answer, not an exception; its message reaches the
        // caller unchanged.
        m_peer.enqueue({.status = 401, .body = R"({"success":false,"message":"Date de autentificare greșite"})"});
        const Envelope answer = await(AuthService::login(QStringLiteral("a@b.ro"), QStringLiteral("gresit")));
        QCOMPARE(answer.message(), QStringLiteral("Date de autentificare greșite"));
        QCOMPARE(AuthService::token(), std::nullopt);
        QCOMPARE(keyringToken(), std::nullopt);
        // A refused login writes neither the keyring nor the preference file.
        QCOMPARE(preference(AuthService::abonatKey), std::nullopt);
    }

    // Each body gives an unusable login: not JSON, not an object, no data, or a subscriber whose
    // id or email has the wrong JSON type.
    void loginFailuresReachTheCaller_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("HTML page") << QByteArray("<html>502</html>");
        QTest::newRow("JSON list") << QByteArray("[]");
        QTest::newRow("success without data") << QByteArray(R"({"success":true})");
        QTest::newRow("subscriber id not a number") << loginAnswer("t", "false", R"({"id":"x"})");
        QTest::newRow("subscriber email a number") << loginAnswer("t", "false", R"({"id":1,"email":5})");
    }

    void loginFailuresReachTheCaller()
    {
        QFETCH(QByteArray, body);
        // Every row is sent as text/html with status 200; the transport reads JSON by the body,
        // not the header, so the JSON rows still parse.
        m_peer.enqueue({.status = 200, .contentType = "text/html", .body = body});
        // Unlike a refused login, these answers make login throw AppError, and nothing is stored.
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 (void)await(AuthService::login(QStringLiteral("a@b.ro"), QStringLiteral("p"))));
        QCOMPARE(AuthService::token(), std::nullopt);
        QCOMPARE(keyringToken(), std::nullopt);
    }

    void unreachableServerReachesTheCaller()
    {
        // Port 1 on loopback is expected to refuse the connection; recoverPassword then throws
        // AppError instead of returning an envelope.
        ApiService::setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:1")));
        QVERIFY_THROWS_EXCEPTION(AppError, (void)await(AuthService::recoverPassword(QStringLiteral("a@b.ro"))));
        // Sets the peer address back so the later slots reach the recording peer.
        ApiService::setBaseUrl(m_peer.baseUrl());
    }

    void recoveryAndResetSendTheirKeys()
    {
        // The answers are queued in order and served in that order: the first goes to recovery,
        // the second to reset.
        m_peer.enqueue({.body = R"({"success":true})"});
        m_peer.enqueue({.body = R"({"success":false,"message":"Cod invalid"})"});
        QVERIFY(await(AuthService::recoverPassword(QStringLiteral("a@b.ro"))).success());
        QCOMPARE(await(AuthService::resetPassword(QStringLiteral("a@b.ro"), QStringLiteral("123456"),
                                                  QStringLiteral("parola-noua")))
                     .message(),
                 QStringLiteral("Cod invalid"));
        QCOMPARE(m_peer.requests()[0].body, QByteArray(R"({"email":"a@b.ro"})"));
        QCOMPARE(m_peer.requests()[1].body,
                 QByteArray(R"({"email":"a@b.ro","token":"123456","parola_noua":"parola-noua"})"));
        // The reset code is sent under the key "token".
        QCOMPARE(m_peer.requests()[1].url().query(), QStringLiteral("action=reset_password"));
    }

    // Every row lacks the token, the subscriber or both; none may restore a session.
    void halfAStoredSessionIsNoSession_data()
    {
        QTest::addColumn<bool>("token");
        QTest::addColumn<bool>("abonat");
        QTest::newRow("token only") << true << false;
        QTest::newRow("subscriber only") << false << true;
        QTest::newRow("nothing") << false << false;
    }

    void halfAStoredSessionIsNoSession()
    {
        QFETCH(bool, token);
        QFETCH(bool, abonat);
        // Memory stores keep these cases out of the real keyring and file.
        auto credentials = std::make_shared<MemoryCredentials>();
        auto preferences = std::make_shared<MemoryPreferences>();
        if (token)
            credentials->values.insert(AuthService::tokenKey, QStringLiteral("t"));
        if (abonat)
            preferences->values.insert(AuthService::abonatKey, QStringLiteral(R"({"id":1})"));
        AuthService::useStores(credentials, preferences);
        QVERIFY(!await(AuthService::restaureazaSesiune()));
        QCOMPARE(AuthService::token(), std::nullopt);
    }

    // A stored subscriber that is present but not JSON raises AppError, while a missing one only
    // makes the restore return false.
    void unreadableStoredSubscriberRaises()
    {
        auto credentials = std::make_shared<MemoryCredentials>();
        auto preferences = std::make_shared<MemoryPreferences>();
        credentials->values.insert(AuthService::tokenKey, QStringLiteral("t"));
        preferences->values.insert(AuthService::abonatKey, QStringLiteral("nu este JSON"));
        AuthService::useStores(credentials, preferences);
        QVERIFY_THROWS_EXCEPTION(AppError, (void)await(AuthService::restaureazaSesiune()));
    }

    // A token left in the preference store moves into the keyring and leaves the preferences.
    void tokenInPreferencesMovesToTheKeyring()
    {
        {
            // The inner scope destroys this QSettings, which writes the values to disk before the
            // stores open the file.
            QSettings settings(settingsPath(), QSettings::IniFormat);
            settings.setValue(AuthService::tokenKey, QStringLiteral("vechi"));
            settings.setValue(AuthService::abonatKey, QStringLiteral(R"({"id":3})"));
        }
        openStores();
        QVERIFY(await(AuthService::restaureazaSesiune()));
        QCOMPARE(AuthService::token(), std::optional<QString>(QStringLiteral("vechi")));
        QCOMPARE(keyringToken(), std::optional<QString>(QStringLiteral("vechi")));
        // After the restore the token is in the keyring and no longer in the preference file.
        QCOMPARE(preference(AuthService::tokenKey), std::nullopt);
    }

    // Without a reachable credential store the session works for this run only, the user is
    // told once, and the token is written nowhere.
    void unreachableCredentialStore()
    {
        auto credentials = std::make_shared<MemoryCredentials>();
        // Marks the credential store as unreachable.
        credentials->reachable = false;
        auto preferences = std::make_shared<MemoryPreferences>();
        AuthService::useStores(credentials, preferences);
        m_peer.enqueue({.body = loginAnswer("secret-tok", "false")});
        QVERIFY(await(AuthService::login(QStringLiteral("a@b.ro"), QStringLiteral("p"))).success());
        QCOMPARE(AuthService::token(), std::optional<QString>(QStringLiteral("secret-tok")));
        // The notice is given once: the first take returns it and clears it, the second finds
        // nothing.
        QCOMPARE(AuthService::takeStorageNotice(), std::optional<QString>(AuthService::storageNotice));
        QCOMPARE(AuthService::takeStorageNotice(), std::nullopt);
        // The token must not be written to the preferences as a fallback.
        for (const QString &value : preferences->values)
            QVERIFY(!value.contains(QStringLiteral("secret-tok")));
        QVERIFY(credentials->values.isEmpty());
    }
};

// Creates a QCoreApplication without a GUI and runs the slots in declaration order.
QTEST_GUILESS_MAIN(SessionTest)
#include "session_test.moc"
