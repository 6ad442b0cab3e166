// The login, dashboard and signature flows, with scripted ports against the real server.
#include "await.h"
#include "memory_stores.h"
#include "recording_peer.h"
#include "scripted_ports.h"
#include "test_files.h"
#include "test_server.h"
#include "wait.h"

#include "platform/osascript_image_chooser.h"
#include "screens/dashboard_screen.h"
#include "screens/login_screen.h"
#include "screens/register_screens.h"
#include "screens/remindere_expirare.h"
#include "screens/semnatura_stampila.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/contracte_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// A Qt Test fixture whose private slots run in declaration order. One TestServer, started in
// initTestCase, serves every test. Before each test, init restores the server URL, logs out and
// replaces the scripted ports, so no token, redirection or recorded navigation carries over from
// the test before.
class ShellStatesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;
    // Credentials of the seeded demo account. logInDemo uses them, and so do the tests that type
    // the demo login into a screen.
    TestServer::Login m_demo;
    // Every screen here gets m_ports.ports() and reports through it. Navigation goes to roots,
    // user messages go to messages, file dialogs are answered from openAnswers and their titles
    // are recorded in openTitles, and fixedNow fixes the clock. The tests assert only on these
    // lists.
    ScriptedPorts m_ports;
    // Holds the image and text files written by the signature tests; QTemporaryDir removes the
    // directory when the fixture is destroyed.
    QTemporaryDir m_files;

    // Sends ApiService back to the test server after a test has pointed it at a RecordingPeer or a
    // closed port. init calls it before every test, and remindersSwitch also calls it on its way
    // out.
    void useServer() { ApiService::setBaseUrl(m_server->baseUrl()); }

    // Drives the login screen the way the page does, through its properties and _login, then waits
    // until loading falls. This works only when the login actually started and left loading true
    // until the answer came; a local validation refusal returns at once.
    void logIn(LoginScreenState &login, const QString &email, const QString &parola)
    {
        login.setProperty("email", email);
        login.setProperty("parola", parola);
        login._login();
        SCRIVELA_WAIT_FOR(!login.loading(), "the login answered");
    }

    // Logs in through AuthService directly and blocks on the coroutine with await, so the tests
    // that need an authenticated session skip the login screen.
    void logInDemo()
    {
        const Envelope answer = await(AuthService::login(m_demo.email, m_demo.password));
        QVERIFY(answer.success());
    }

private Q_SLOTS:
    // Runs once before all tests. QVERIFY2 prints the server's own error if it failed to start.
    // The memory stores are installed before any login is made.
    void initTestCase()
    {
        m_server = std::make_unique<TestServer>();
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
        m_demo = m_server->seedDemo();
        QVERIFY(!m_demo.password.isEmpty());
        AuthService::useStores(std::make_shared<MemoryCredentials>(), std::make_shared<MemoryPreferences>());
    }

    // Runs before each test. The logout is awaited, so the token is gone before the test body
    // starts. Assigning a fresh ScriptedPorts drops the roots, messages and queued dialog answers
    // left from the previous test.
    void init()
    {
        useServer();
        await(AuthService::logout());
        m_ports = ScriptedPorts();
    }

    // Validation runs only when the login starts; white space alone counts as filled.
    void validation_data()
    {
        // Each row gives the typed e-mail and password plus the error text expected under each
        // field; an empty expected text means that field shows no error.
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("parola");
        QTest::addColumn<QString>("emailEroare");
        QTest::addColumn<QString>("parolaEroare");
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "Introduceți emailul"
                                    << "Introduceți parola";
        QTest::newRow("email empty") << ""
                                     << "x"
                                     << "Introduceți emailul"
                                     << "";
        QTest::newRow("password empty") << "a@b.ro"
                                        << ""
                                        << ""
                                        << "Introduceți parola";
    }

    void validation()
    {
        QFETCH(QString, email);
        QFETCH(QString, parola);
        QFETCH(QString, emailEroare);
        QFETCH(QString, parolaEroare);
        // The screen is never given a server answer here: a validation refusal must stop before
        // any request is made.
        LoginScreenState login(m_ports.ports());
        login.setProperty("email", email);
        login.setProperty("parola", parola);
        QCOMPARE(login.emailEroare(), QString()); // nothing while typing
        // Validation fills both error texts in one pass. In the "both empty" row both fields
        // report, rather than only the first one.
        login._login();
        QCOMPARE(login.emailEroare(), emailEroare);
        QCOMPARE(login.parolaEroare(), parolaEroare);
        // A refused validation leaves loading false and makes no navigation, which shows no
        // request was started.
        QVERIFY(!login.loading());
        QVERIFY(m_ports.roots.isEmpty());
    }

    // Each login is refused by the real server; the same login sent to a recording peer shows
    // what reached the backend: the e-mail without the spaces around it, the password as typed.
    void refusedLogins_data()
    {
        // refusedLogins replaces the text "demo" in the email and sentEmail columns with
        // m_demo.email, so the "wrong password" row uses the real account with a bad password.
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("parola");
        QTest::addColumn<QString>("sentEmail");
        QTest::newRow("wrong password") << "demo"
                                        << "parola-gresita"
                                        << "demo";
        QTest::newRow("unknown account") << "nimeni@nicaieri.ro"
                                         << "parola"
                                         << "nimeni@nicaieri.ro";
        // Spaces alone pass local validation, so a request is made; the screen trims before
        // sending, and "   " goes out as "".
        QTest::newRow("spaces-only e-mail is sent empty") << "   "
                                                          << "parola"
                                                          << "";
        QTest::newRow("spaces around the e-mail are not sent") << "  nimeni@nicaieri.ro "
                                                               << " parola "
                                                               << "nimeni@nicaieri.ro";
    }

    // First half: the real server refuses, and the error must be the server's refusal, not a
    // connection error. There is no navigation and no token. Second half: the same typing goes to
    // a peer that records the one request and answers with a fixed refusal.
    void refusedLogins()
    {
        QFETCH(QString, email);
        QFETCH(QString, parola);
        QFETCH(QString, sentEmail);
        // For the first row, typed is the demo address and the password is "parola-gresita". For
        // the other rows, typed is the row's e-mail exactly as given, spaces included.
        const QString typed = email == "demo" ? m_demo.email : email;
        LoginScreenState login(m_ports.ports());
        logIn(login, typed, parola);
        QVERIFY(!login.eroare().isEmpty());
        QVERIFY(!login.eroare().startsWith(QStringLiteral("Eroare de conexiune")));
        QVERIFY(m_ports.roots.isEmpty());
        QCOMPARE(AuthService::token(), std::nullopt);

        RecordingPeer peer;
        // The queued answer comes back for the next request the peer receives. Its message must
        // appear verbatim as eroare.
        peer.enqueue({.body = R"({"success":false,"message":"Email sau parolă incorectă"})"});
        // This redirection lasts for the rest of the test; init points ApiService back at the test
        // server before the next one.
        ApiService::setBaseUrl(peer.baseUrl());
        LoginScreenState recorded(m_ports.ports());
        logIn(recorded, typed, parola);
        QCOMPARE(recorded.eroare(), QStringLiteral("Email sau parolă incorectă"));
        QCOMPARE(peer.requests().size(), 1);
        // The request body is parsed as a JSON object, so the check below reads the "email" and
        // "parola" fields exactly as the screen sent them.
        const QJsonObject sent = QJsonDocument::fromJson(peer.requests().constFirst().body).object();
        QCOMPARE(sent.value("email").toString(), sentEmail == "demo" ? m_demo.email : sentEmail);
        QCOMPARE(sent.value("parola").toString(), parola);
    }

    void unreachableServer()
    {
        // Nothing listens on port 1 of the loopback address, so the request fails at the
        // connection. The screen then prefixes its text with "Eroare de conexiune: ".
        ApiService::setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:1")));
        LoginScreenState login(m_ports.ports());
        logIn(login, m_demo.email, m_demo.password);
        QVERIFY2(login.eroare().startsWith(QStringLiteral("Eroare de conexiune: ")), qPrintable(login.eroare()));
        QVERIFY(m_ports.roots.isEmpty());
    }

    void whileLoadingTheLoginCannotStartAgain()
    {
        LoginScreenState login(m_ports.ports());
        // Counts every change of loading. A second real login would make it rise again after the
        // first answer.
        QSignalSpy loading(&login, &LoginScreenState::loadingChanged);
        login.setProperty("email", m_demo.email);
        login.setProperty("parola", m_demo.password);
        login._login();
        // loading turns true synchronously inside _login, before any answer arrives.
        QVERIFY(login.loading());
        login._login();
        // The second _login made no further change of loading while the first was pending, so only
        // the rise to true has been seen.
        QCOMPARE(loading.count(), 1);
        // On success the screen navigates instead of showing an error. The wait is on roots, and a
        // single "dashboard" entry shows that only one login completed.
        SCRIVELA_WAIT_FOR(!m_ports.roots.isEmpty(), "the login answered");
        QCOMPARE(m_ports.roots, QStringList{"dashboard"});
    }

    // GIVEN a new account with its default password WHEN it logs in THEN it must change the
    // password before it reaches the dashboard.
    void forcedPasswordChange()
    {
        const QString email = QStringLiteral("nou@firma.ro");
        // createAccount returns the account's initial password; the server flags that password as
        // the default.
        const QString initial = m_server->createAccount(email);
        QVERIFY(!initial.isEmpty());

        LoginScreenState login(m_ports.ports());
        QSignalSpy forced(&login, &LoginScreenState::_arataDiagSchimbareParola);
        logIn(login, email, initial);
        QCOMPARE(forced.count(), 1);
        QCOMPARE(forced.constFirst().constFirst().toString(), initial);
        // While the forced change is pending, the screen does not navigate, even though the server
        // accepted the login.
        QVERIFY(m_ports.roots.isEmpty());

        // closes is the expected return of schimbaParola. false means a local check refused the
        // input and no request was sent.
        struct Attempt {
            QString noua, confirmare, message;
            bool closes;
        };
        // The checks run in order. Empty fields are refused with no message. "abcd"/"abce" have
        // four characters but differ, so they hit the mismatch rule. "abc"/"abc" match but are
        // shorter than four, so they hit the length rule.
        const QList<Attempt> refused{
            {QString(), QString(), QString(), false},
            {QStringLiteral("abcd"), QStringLiteral("abce"), QStringLiteral("Parolele noi nu coincid"), false},
            {QStringLiteral("abc"), QStringLiteral("abc"),
             QStringLiteral("Parola nouă trebuie să aibă minim 4 caractere"), false},
        };
        for (const Attempt &attempt : refused) {
            // Cleared before each attempt, so lastMessage reflects only that attempt. An attempt
            // expected to show nothing must leave the list empty.
            m_ports.messages.clear();
            QCOMPARE(login.schimbaParola(initial, attempt.noua, attempt.confirmare), attempt.closes);
            QCOMPARE(m_ports.lastMessage(), attempt.message);
            // The kind is checked only when a message is expected; the empty-field row shows none.
            if (!attempt.message.isEmpty())
                QCOMPARE(m_ports.messages.constLast().kind, MessageKind::Error);
        }
        // An empty current password is also refused locally; schimbaParola returns false.
        QVERIFY(!login.schimbaParola(QString(), QStringLiteral("abcd"), QStringLiteral("abcd")));

        // A wrong current password is refused by the server: red, and still on the login page.
        // (The last local refusal above is cleared first, so that each wait below is for its
        // own answer.)
        m_ports.messages.clear();
        // true here means the input passed the local checks and a request was sent. The outcome
        // arrives later as a message.
        QVERIFY(login.schimbaParola(QStringLiteral("nu-e-asta"), QStringLiteral("abcd"), QStringLiteral("abcd")));
        SCRIVELA_WAIT_FOR(!m_ports.messages.isEmpty(), "the change answered");
        QCOMPARE(m_ports.messages.constLast().kind, MessageKind::Error);
        QVERIFY(m_ports.roots.isEmpty());

        // Four characters pass the screen's own check and are sent; this server asks for more
        // and its refusal is shown in red.
        m_ports.messages.clear();
        QVERIFY(login.schimbaParola(initial, QStringLiteral("abcd"), QStringLiteral("abcd")));
        SCRIVELA_WAIT_FOR(!m_ports.messages.isEmpty(), "the change answered");
        QCOMPARE(m_ports.messages.constLast().kind, MessageKind::Error);
        QVERIFY(m_ports.roots.isEmpty());

        m_ports.messages.clear();
        // A correct change navigates with no message, and a failing one shows a message. Waiting
        // for either ends the wait at once in both cases, and QVERIFY2 prints any unexpected
        // message.
        QVERIFY(login.schimbaParola(initial, QStringLiteral("parola-noua"), QStringLiteral("parola-noua")));
        SCRIVELA_WAIT_FOR(!m_ports.roots.isEmpty() || !m_ports.messages.isEmpty(), "the change answered");
        QVERIFY2(m_ports.messages.isEmpty(), qPrintable(m_ports.lastMessage()));
        QCOMPARE(m_ports.roots, QStringList{"dashboard"});
        // After the change, AuthService no longer reports the default password, so the next login
        // is not forced into the dialog.
        QVERIFY(!AuthService::parolaDefault());

        // The next login goes straight to the dashboard.
        await(AuthService::logout());
        // Only the second login's navigation should be seen.
        m_ports.roots.clear();
        LoginScreenState again(m_ports.ports());
        QSignalSpy forcedAgain(&again, &LoginScreenState::_arataDiagSchimbareParola);
        logIn(again, email, QStringLiteral("parola-noua"));
        QCOMPARE(forcedAgain.count(), 0);
        QCOMPARE(m_ports.roots, QStringList{"dashboard"});
    }

    // The recovery request opens the reset dialog whatever the answer; the code from the
    // outbox resets the password.
    void recoveryAndReset()
    {
        const QString email = QStringLiteral("uitat@firma.ro");
        // The returned password is not used. The account exists only so the server has a real
        // address to send a reset code to.
        QVERIFY(!m_server->createAccount(email).isEmpty());
        LoginScreenState login(m_ports.ports());
        QSignalSpy reset(&login, &LoginScreenState::_arataResetareParola);

        // An address of spaces alone is refused locally. It returns false, shows no message and
        // opens no dialog.
        QVERIFY(!login.trimiteRecuperare(QStringLiteral("   ")));
        QVERIFY(m_ports.messages.isEmpty());

        // For an unknown address, the request is sent with the trimmed address. The dialog opens
        // anyway and shows a success-kind message, so the answer does not reveal whether an
        // account exists.
        QVERIFY(login.trimiteRecuperare(QStringLiteral("  nimeni@nicaieri.ro ")));
        SCRIVELA_WAIT_FOR(reset.count() == 1, "the reset dialog opened for an unknown address");
        QCOMPARE(reset.constLast().constFirst().toString(), QStringLiteral("nimeni@nicaieri.ro"));
        QCOMPARE(m_ports.messages.constLast().kind, MessageKind::Success);

        QVERIFY(login.trimiteRecuperare(email));
        SCRIVELA_WAIT_FOR(reset.count() == 2, "the reset dialog opened");
        // The server's last outbox message contains "Cod de resetare: " followed by the code.
        // captured(1) is the run of non-space characters after that label.
        const QRegularExpressionMatch code =
            QRegularExpression(QStringLiteral("Cod de resetare: (\\S+)")).match(m_server->lastOutboxMessage());
        QVERIFY(code.hasMatch());

        struct Attempt {
            QString cod, noua, confirmare, message;
        };
        // All four are refused locally, and reseteazaParola returns false. A code of spaces or an
        // empty new password gives no message. The other two give texts that differ from the
        // forced-change dialog's: "Parolele nu coincid" and "Parola trebuie...".
        const QList<Attempt> refused{
            {QStringLiteral("  "), QStringLiteral("abcd"), QStringLiteral("abcd"), QString()},
            {code.captured(1), QString(), QString(), QString()},
            {code.captured(1), QStringLiteral("abcd"), QStringLiteral("abcx"), QStringLiteral("Parolele nu coincid")},
            {code.captured(1), QStringLiteral("abc"), QStringLiteral("abc"),
             QStringLiteral("Parola trebuie să aibă minim 4 caractere")},
        };
        for (const Attempt &attempt : refused) {
            m_ports.messages.clear();
            QVERIFY(!login.reseteazaParola(email, attempt.cod, attempt.noua, attempt.confirmare));
            QCOMPARE(m_ports.lastMessage(), attempt.message);
        }

        // A wrong code is refused by the server; the screen shows its message in green.
        m_ports.messages.clear();
        // Local checks pass, so the call returns true and the request is sent. The server's
        // refusal of this code still arrives as a Success-kind message.
        QVERIFY(login.reseteazaParola(email, QStringLiteral("000000"), QStringLiteral("parola-noua"),
                                      QStringLiteral("parola-noua")));
        SCRIVELA_WAIT_FOR(!m_ports.messages.isEmpty(), "the reset answered");
        QCOMPARE(m_ports.messages.constLast().kind, MessageKind::Success);

        m_ports.messages.clear();
        // The real code wrapped in spaces is accepted, so the screen trims the code before sending
        // it.
        QVERIFY(login.reseteazaParola(email, QStringLiteral(" %1 ").arg(code.captured(1)),
                                      QStringLiteral("parola-noua"), QStringLiteral("parola-noua")));
        SCRIVELA_WAIT_FOR(!m_ports.messages.isEmpty(), "the reset answered");
        // The reset is proved by logging in with the new password through AuthService, without the
        // screen.
        QVERIFY(await(AuthService::login(email, QStringLiteral("parola-noua"))).success());
    }

    void recoveryCannotReachTheServer()
    {
        // Unlike the unknown-address case in recoveryAndReset, a failed connection gives an Error
        // message and never opens the reset dialog.
        ApiService::setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:1")));
        LoginScreenState login(m_ports.ports());
        QSignalSpy reset(&login, &LoginScreenState::_arataResetareParola);
        QVERIFY(login.trimiteRecuperare(QStringLiteral("a@b.ro")));
        SCRIVELA_WAIT_FOR(!m_ports.messages.isEmpty(), "the request failed");
        QCOMPARE(m_ports.messages.constLast().kind, MessageKind::Error);
        QCOMPARE(reset.count(), 0);
    }

    // A screen closed while its request is in flight is left alone when the answer arrives.
    void closedWhileInFlight()
    {
        // The screen is allocated on the heap so it can be destroyed while its login request is
        // still pending.
        auto *login = new LoginScreenState(m_ports.ports());
        login->setProperty("email", m_demo.email);
        login->setProperty("parola", m_demo.password);
        login->_login();
        delete login;
        // A token appears even after the screen is gone, so AuthService still completes the login
        // on its own.
        SCRIVELA_WAIT_FOR(AuthService::token().has_value(), "the login answered");
        // This gives any continuation still queued time to run. The roots stay empty, so the
        // deleted screen did not navigate.
        QTest::qWait(50);
        QVERIFY(m_ports.roots.isEmpty());

        auto *dashboard = new DashboardScreenState(m_ports.ports());
        QVERIFY(dashboard->schimbaParola(QStringLiteral("gresita"), QStringLiteral("abcd"), QStringLiteral("abcd")));
        delete dashboard;

        // The reminders switch closed while its setting is read.
        auto *remindere = new RemindereExpirareState(m_ports.ports());
        remindere->_incarca();
        delete remindere;

        // The signature dialog closed while its images load and its upload is in flight: the
        // upload still reaches the server, but its "saved" message is not shown.
        (void)await(ContracteService::deleteSemnatura());
        const QByteArray png = TestFiles::solidPng({8, 4}, Qt::darkBlue);
        const QString path = m_files.filePath(QStringLiteral("in-zbor.png"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(png);
        }
        // The next file dialog is answered with this file; a dialog with nothing queued is treated
        // as cancelled.
        m_ports.openAnswers.enqueue({QUrl::fromLocalFile(path)});
        auto *imagini = new SemnaturaStampilaState(m_ports.ports());
        imagini->incarca();
        imagini->alegeSiIncarca(SemnaturaStampilaState::Semnatura);
        QVERIFY(m_ports.openAnswers.isEmpty()); // the file is chosen: the upload has started
        delete imagini;
        // Each poll awaits a fresh fetch until the server returns exactly the uploaded bytes.
        SCRIVELA_WAIT_FOR(await(ContracteService::getSemnatura()) == std::optional(png),
                          "the upload reached the server");
        QTest::qWait(300); // the answers have come back meanwhile
        QVERIFY2(m_ports.messages.isEmpty(), qPrintable(m_ports.lastMessage()));
    }

    void dashboard()
    {
        logInDemo();
        DashboardScreenState dashboard(m_ports.ports());
        // The dashboard takes the subscriber's name from AuthService at construction.
        QCOMPARE(dashboard.denumire(), AuthService::abonat()->denumire);
        QCOMPARE(dashboard.selectedIndex(), 0);
        QCOMPARE(dashboard.destinations().size(), 12);
        // "module-pv" is at index 7 of the 12 destinations. An unknown key returns false and
        // leaves the selection unchanged.
        QVERIFY(dashboard.selectKey(QStringLiteral("module-pv")));
        QCOMPARE(dashboard.selectedIndex(), 7);
        QVERIFY(!dashboard.selectKey(QStringLiteral("nicaieri")));
        QCOMPARE(dashboard.selectedIndex(), 7);

        // The local mismatch refusal is the first message. The server's refusal of the wrong
        // current password below makes it two.
        QVERIFY(!dashboard.schimbaParola(m_demo.password, QStringLiteral("abcd"), QStringLiteral("abce")));
        QCOMPARE(m_ports.lastMessage(), QStringLiteral("Parolele noi nu coincid"));
        QVERIFY(dashboard.schimbaParola(QStringLiteral("gresita"), QStringLiteral("abcd"), QStringLiteral("abcd")));
        SCRIVELA_WAIT_FOR(m_ports.messages.size() == 2, "the change answered");
        QCOMPARE(m_ports.messages.constLast().kind, MessageKind::Error);

        dashboard._logout();
        SCRIVELA_WAIT_FOR(!m_ports.roots.isEmpty(), "logged out");
        QCOMPARE(m_ports.roots, QStringList{"login"});
        QCOMPARE(AuthService::token(), std::nullopt);
        // After logout, authHeaders still holds one header.
        QCOMPARE(AuthService::authHeaders().size(), 1);
        // A new dashboard built after logout has no subscriber, so its name is empty.
        QCOMPARE(DashboardScreenState(m_ports.ports()).denumire(), QString());
    }

    // The server's monthly copies are announced at the dashboard's first load, once per account:
    // the next login hears nothing of them again. The "Contracte" destination counts the active
    // contracts that expire soon, and the register names each copy's source.
    void regeneratedContractsAreAnnouncedOnce()
    {
        const QString email = QStringLiteral("regenerari@firma.ro");
        const QString parola = m_server->createAccount(email);
        QVERIFY(await(AuthService::login(email, parola)).success());
        Client client;
        client.denumire = QStringLiteral("Beta SRL");
        // idNou reads the new client's id from the add answer. An empty optional means the add
        // failed.
        const std::optional<int> beta = idNou(await(ContracteService::addClient(client)));
        QVERIFY(beta);
        // Each contract is active, has automatic regeneration and belongs to Beta SRL. Only the
        // end date and the periodicity differ between the calls below.
        const auto add = [&](const QString &numar, const QString &periodicitate, const QString &sfarsit) {
            Contract c;
            c.clientId = *beta;
            c.numarContract = numar;
            c.titlu = QStringLiteral("Mentenanță ") + numar;
            c.dataInceput = QStringLiteral("2025-01-10");
            c.dataSfarsit = sfarsit;
            c.tipPeriodicitate = periodicitate;
            c.regenerareAutomata = true;
            c.status = QStringLiteral("activ");
            QVERIFY(await(ContracteService::addContract(c)).success());
        };
        add(QStringLiteral("L-1"), QStringLiteral("lunar"), QStringLiteral("2025-01-31"));
        add(QStringLiteral("L-2"), QStringLiteral("lunar"), QStringLiteral("2025-01-31"));
        add(QStringLiteral("A-1"), QStringLiteral("anual"), QStringLiteral("2025-02-20"));
        // The daily job runs as of the first day after both monthly contracts end. It regenerates
        // those two monthly contracts and leaves the annual one, so the register below holds 3 + 2
        // = 5 rows.
        QVERIFY(m_server->runDaily(QStringLiteral("2025-02-01")));
        // The dashboard's "expires soon" count is taken against this fixed clock; the wait below
        // expects exactly one such contract.
        m_ports.fixedNow = QDateTime(QDate(2025, 2, 5), QTime(9, 0));

        // Both passes log in and load the dashboard. The single message after them shows that only
        // the first pass announced the copies.
        for (int login = 1; login <= 2; ++login) {
            QVERIFY(await(AuthService::login(email, parola)).success());
            DashboardScreenState dashboard(m_ports.ports());
            dashboard._incarcaContracte();
            SCRIVELA_WAIT_FOR(dashboard.contracteExpiraCurand() == 1, "the contracts were counted");
        }
        QCOMPARE(m_ports.messages.size(), 1);
        QCOMPARE(m_ports.lastMessage(), QStringLiteral("2 contracte regenerate pentru Februarie 2025"));

        ContracteListScreenState registru(m_ports.ports());
        registru._incarca();
        // Five rows: the three contracts added above plus the two monthly copies.
        SCRIVELA_WAIT_FOR(!registru.loading() && registru.cards().rowCount() == 5, "the register loaded");
        QStringList surse;
        // A card's detaliu is made of fields joined by " • ". section(-1) keeps the last field,
        // which for a regenerated copy names its source contract.
        for (int row = 0; row < registru.cards().rowCount(); ++row) {
            const QString detaliu = registru.cards().cardAt(row).detaliu.value_or(QString());
            if (detaliu.contains(QStringLiteral("Regenerat")))
                surse.append(detaliu.section(QStringLiteral(" • "), -1));
        }
        // Sorted, so the check does not depend on the order in which the register lists the
        // copies.
        surse.sort();
        QCOMPARE(surse, (QStringList{"Regenerat automat din L-1", "Regenerat automat din L-2"}));
    }

    // The reminders switch reads the server's setting and saves a change at once; a refusal
    // says why and leaves the switch as the server keeps it.
    void remindersSwitch()
    {
        const QString email = QStringLiteral("remindere@firma.ro");
        QVERIFY(await(AuthService::login(email, m_server->createAccount(email))).success());
        {
            RemindereExpirareState remindere(m_ports.ports());
            // gata stays false until the first reading has arrived.
            QVERIFY(!remindere.gata());
            remindere._incarca();
            SCRIVELA_WAIT_FOR(remindere.gata(), "the setting was read");
            // A new account starts with reminders on.
            QVERIFY(remindere.pornite());
            // Saving sets gata false again until the server answers.
            remindere._seteaza(false);
            QVERIFY(!remindere.gata());
            SCRIVELA_WAIT_FOR(remindere.gata(), "the change was saved");
            QVERIFY(!remindere.pornite());
            QCOMPARE(m_ports.lastMessage(), QStringLiteral("Reminderele de expirare sunt oprite."));
            QCOMPARE(m_ports.messages.constLast().kind, MessageKind::Success);
        }
        // A fresh state reads off, which shows the change was saved on the server.
        RemindereExpirareState remindere(m_ports.ports());
        remindere._incarca();
        SCRIVELA_WAIT_FOR(remindere.gata(), "the setting was read again");
        QVERIFY(!remindere.pornite());

        RecordingPeer peer;
        peer.enqueue({.body = R"({"success":false,"message":"Abonamentul a expirat."})"});
        peer.enqueue({.body = R"({"success":true,"data":{}})"});
        ApiService::setBaseUrl(peer.baseUrl());
        QSignalSpy switched(&remindere, &RemindereExpirareState::porniteChanged);
        remindere._seteaza(true);
        SCRIVELA_WAIT_FOR(remindere.gata(), "the refusal arrived");
        // The screen sends just the new value under "remindere_expirare".
        QCOMPARE(peer.requests().constFirst().body, QByteArray(R"({"remindere_expirare":true})"));
        QCOMPARE(m_ports.lastMessage(),
                 QStringLiteral("Setarea reminderelor nu a fost salvată: Abonamentul a expirat."));
        QCOMPARE(m_ports.messages.constLast().kind, MessageKind::Error);
        QVERIFY(!remindere.pornite());
        QCOMPARE(switched.count(), 1); // the switch is put back where the server keeps it
        remindere._incarca();
        // This is the third message, after the "off" confirmation and the refusal. The empty data
        // answer has no setting, so gata stays false.
        SCRIVELA_WAIT_FOR(m_ports.messages.size() == 3, "the reading failed");
        QCOMPARE(m_ports.lastMessage(),
                 QStringLiteral("Setarea reminderelor nu a putut fi citită: răspunsul serverului nu conține setarea"));
        QVERIFY(!remindere.gata());
        // The peer goes out of scope when the test ends; ApiService is sent back to the server
        // first.
        useServer();
    }

    void signatureAndStamp()
    {
        logInDemo();
        (void)await(ContracteService::deleteSemnatura());
        (void)await(ContracteService::deleteStampila());

        SemnaturaStampilaState imagini(m_ports.ports());
        // A new state counts as loading before incarca is called.
        QVERIFY(imagini.loading());
        imagini.incarca();
        SCRIVELA_WAIT_FOR(!imagini.loading(), "both images fetched");
        QVERIFY(!imagini.areSemnatura());
        QVERIFY(!imagini.areStampila());

        // A file that is not an image is refused by the server: nothing changes, no message.
        const QString text = m_files.filePath(QStringLiteral("nota.png"));
        {
            QFile file(text);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("nu este o imagine");
        }
        m_ports.openAnswers.enqueue({QUrl::fromLocalFile(text)});
        imagini.alegeSiIncarca(SemnaturaStampilaState::Semnatura);
        QTest::qWait(500);
        QVERIFY(m_ports.messages.isEmpty());
        QVERIFY(!imagini.areSemnatura());

        // One pass per image kind: the kind, a solid colour, and the texts expected after saving
        // and after deleting. Both passes overwrite the same file path.
        for (const auto &[imagine, colour, saved, deleted] :
             {std::tuple(SemnaturaStampilaState::Semnatura, QColor(Qt::blue), "Semnătură salvată", "Semnătură ștearsă"),
              std::tuple(SemnaturaStampilaState::Stampila, QColor(Qt::red), "Ștampilă salvată", "Ștampilă ștearsă")}) {
            const QString path = m_files.filePath(QStringLiteral("imagine.png"));
            const QByteArray png = TestFiles::solidPng({8, 4}, colour);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(png);
            file.close();
            // Cleared so the "saved" text is the only message. After the deletion there are
            // exactly two.
            m_ports.messages.clear();
            m_ports.openAnswers.enqueue({QUrl::fromLocalFile(path)});
            imagini.alegeSiIncarca(imagine);
            SCRIVELA_WAIT_FOR(!m_ports.messages.isEmpty(), "the upload answered");
            QCOMPARE(m_ports.lastMessage(), QString::fromUtf8(saved));
            QCOMPARE(m_ports.messages.constLast().kind, MessageKind::Success);
            // The screen holds the uploaded bytes unchanged, and so does the server.
            QCOMPARE(imagine == SemnaturaStampilaState::Semnatura ? imagini.semnatura() : imagini.stampila(), png);
            QCOMPARE(await(imagine == SemnaturaStampilaState::Semnatura ? ContracteService::getSemnatura()
                                                                        : ContracteService::getStampila()),
                     std::optional(png));

            imagini.sterge(imagine);
            SCRIVELA_WAIT_FOR(m_ports.messages.size() == 2, "the deletion answered");
            QCOMPARE(m_ports.lastMessage(), QString::fromUtf8(deleted));
        }
        QVERIFY(!imagini.areSemnatura());
        QVERIFY(!imagini.areStampila());

        // Cancelling the file dialog, after files were chosen before, uploads nothing and shows
        // nothing: the server still holds neither image.
        m_ports.messages.clear();
        // Nothing is queued in openAnswers, so each scripted dialog answers as cancelled. Each
        // recorded title is "Selectează " followed by the image's name.
        m_ports.openTitles.clear();
        imagini.alegeSiIncarca(SemnaturaStampilaState::Semnatura);
        imagini.alegeSiIncarca(SemnaturaStampilaState::Stampila);
        QCOMPARE(m_ports.openTitles, (QStringList{"Selectează Semnătură", "Selectează Ștampilă"}));
        // Neither call should reach the server, so nothing can be polled for; the fixed wait gives
        // a stray upload time to land before the checks.
        QTest::qWait(300);
        QCOMPARE(await(ContracteService::getSemnatura()), std::nullopt);
        QCOMPARE(await(ContracteService::getStampila()), std::nullopt);
        QVERIFY2(m_ports.messages.isEmpty(), qPrintable(m_ports.lastMessage()));
        QVERIFY(!imagini.areSemnatura());
        QVERIFY(!imagini.areStampila());

        // A new opening fetches afresh.
        const QByteArray png = TestFiles::solidPng({8, 4}, Qt::green);
        // The stamp is uploaded directly through the service, not through a screen, so only a new
        // fetch can show it.
        QVERIFY(await(ContracteService::uploadStampila(png)).success());
        SemnaturaStampilaState again(m_ports.ports());
        again.incarca();
        SCRIVELA_WAIT_FOR(!again.loading(), "both images fetched");
        QCOMPARE(again.stampila(), png);
        QVERIFY(!again.areSemnatura());
    }

    // On macOS the image is chosen through osascript, which prints the chosen path.
    void osascriptChooser_data()
    {
        QTest::addColumn<QVariant>("output"); // invalid: osascript could not run
        QTest::addColumn<QString>("path");
        // The trailing newline is trimmed from the path osascript prints.
        QTest::newRow("chosen") << QVariant(QByteArray("/Users/ana/semnătură.png\n")) << "/Users/ana/semnătură.png";
        QTest::newRow("cancelled") << QVariant(QByteArray("")) << "";
        // Output of white space alone trims to nothing, so no file is returned.
        QTest::newRow("white space only") << QVariant(QByteArray(" \n")) << "";
        QTest::newRow("could not run") << QVariant() << "";
    }

    void osascriptChooser()
    {
        QFETCH(QVariant, output);
        QFETCH(QString, path);
        QList<ProgramCall> calls;
        OsascriptImageChooser chooser(
            [&calls, output](ProgramCall call) -> QCoro::Task<std::optional<QByteArray>> {
                calls.append(call);
                if (!output.isValid())
                    co_return std::nullopt;
                co_return output.toByteArray();
            },
            m_ports);
        const QList<QUrl> files = await(chooser.chooseFileToOpen(QStringLiteral("Selectează Ștampilă"), {}));
        // A file is returned exactly when the row expects a path.
        QCOMPARE(files.isEmpty(), path.isEmpty());
        if (!path.isEmpty())
            QCOMPARE(files.constFirst().toLocalFile(), path);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].program, QStringLiteral("osascript"));
        // The first script restricts the dialog to the "public.image" type and puts the title in
        // quotes as the prompt. The second prints the chosen file's POSIX path, which becomes the
        // output parsed above.
        QCOMPARE(calls[0].arguments,
                 (QStringList{
                     "-e", "set theFile to choose file of type {\"public.image\"} with prompt \"Selectează Ștampilă\"",
                     "-e", "POSIX path of theFile"}));
        // A prompt cannot end the quoted text early.
        QCOMPARE(
            OsascriptImageChooser::call(QStringLiteral("a\" & do shell script \"x")).arguments[1],
            QStringLiteral(
                "set theFile to choose file of type {\"public.image\"} with prompt \"a\\\" & do shell script \\\"x\""));
    }
};

QTEST_MAIN(ShellStatesTest)
#include "shell_states_test.moc"
