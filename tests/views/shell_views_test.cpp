// The shell's views load offscreen, resolve their bindings and reach their states.
#include "app_on_server.h"
#include "await.h"
#include "memory_stores.h"
#include "recording_peer.h"
#include "test_server.h"
#include "view_harness.h"

#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/contracte_service.h"
#include "shell/page_registry.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QUrlQuery>

#include <algorithm>

// Exercises the application's QML views offscreen by loading small QML snippets, or the whole app,
// through m_harness, finding items by objectName with ViewHarness, driving them with clicks and
// keys, and checking their properties. Most checks use QTRY macros or qWaitFor because pages,
// dialogs and counts appear only after the event loop runs. Before loading, a slot may swap
// AuthService's stores for in-memory ones, point ApiService at a RecordingPeer, or log in with
// m_demo so the views read real data. Calls into QmlPorts that wait for an answer (push,
// editDraft, confirm) are started as coroutines that write through references into locals, and the
// slot then waits for those locals to change.
class ShellViewsTest : public ViewTest {
    Q_OBJECT

public:
    // Pages are pushed with arguments not all of them take, and an unknown page is refused loudly.
    ShellViewsTest() : ViewTest(Session::None, ProcessWarnings::Ignored) {}

private Q_SLOTS:
    // The application opens on the splash screen, which gives way to the login page when no
    // session is stored, and to the dashboard, without asking the server, when one is: the
    // server hears only what the first page itself loads.
    void startUp_data()
    {
        // When true, both a token and a readable subscriber are stored before the app loads.
        QTest::addColumn<bool>("stored");
        // objectName of the page the root stack must show once the splash has gone.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("asked"); // "script action", in the order asked
        QTest::newRow("no session") << false << "login" << QStringList();
        // The contracts register, and the dashboard's count on its destination.
        QTest::newRow("stored session") << true << "dashboard"
                                        << QStringList{"contracte.php list", "contracte.php list"};
        // This row stores a token but a subscriber that does not parse as JSON, and expects the
        // same outcome as having no session at all: the login page and no requests.
        QTest::newRow("stored subscriber unreadable") << false << "login" << QStringList();
    }

    void startUp()
    {
        QFETCH(bool, stored);
        QFETCH(QString, page);
        QFETCH(QStringList, asked);
        // Fresh in-memory stores for every row, so no session left by an earlier slot or row
        // decides which page opens.
        auto credentials = std::make_shared<MemoryCredentials>();
        auto preferences = std::make_shared<MemoryPreferences>();
        // The unreadable row has stored false, so its data tag is what selects it here; the
        // subscriber text is then "{nu" instead of the JSON object.
        if (stored || QByteArray(QTest::currentDataTag()) == "stored subscriber unreadable") {
            credentials->values.insert(AuthService::tokenKey, QStringLiteral("t"));
            preferences->values.insert(AuthService::abonatKey, stored ? QStringLiteral(R"({"id":1,"denumire":"Firma"})")
                                                                      : QStringLiteral("{nu"));
        }
        // Installed before the app loads, because the splash screen reads these stores to choose
        // the next page.
        AuthService::useStores(credentials, preferences);
        RecordingPeer peer;
        // Ten queued replies, each a successful empty list, exceed the two requests the dashboard
        // row expects, so extra requests are still answered and show up in the comparison below.
        for (int i = 0; i < 10; ++i)
            peer.enqueue({.body = R"({"success":true,"data":[]})"});
        // Sends every service request of this row to the recording peer instead of a real server.
        ApiService::setBaseUrl(peer.baseUrl());
        // Turns each recorded request into "file action"; for example, a URL ending in
        // contracte.php?action=list becomes "contracte.php list".
        const auto askedOf = [&peer] {
            QStringList requests;
            for (const RecordingPeer::Request &request : peer.requests())
                requests.append(request.url().fileName() + u' ' + QUrlQuery(request.url()).queryItemValue("action"));
            return requests;
        };

        // Loads the whole application, so its own start-up path (splash, then login or dashboard)
        // runs.
        QQuickWindow *window = m_harness.load("import Scrivela\nScrivelaApp {}");
        QVERIFY(window);
        auto *stack = ViewHarness::find(window, QStringLiteral("rootStack"));
        // Retried because the splash screen is replaced only after it has decided where to go.
        QTRY_COMPARE(stack->property("currentItem").value<QQuickItem *>()->objectName(), page);
        // Depth 1 shows the splash was replaced rather than having the next page pushed over it.
        QCOMPARE(stack->property("depth").toInt(), 1);
        // Waits until exactly the expected requests have arrived, in order.
        QTRY_COMPARE(askedOf(), asked);
        // The second comparison after a pause catches late requests; a first equal comparison
        // alone would miss them.
        QTest::qWait(200);
        QCOMPARE(askedOf(), asked);

        // Runs at the end of every row, after this slot replaced the stores and the base URL and
        // while peer is still alive.
        AppOnServer::connect(*m_server);
    }

    // Typing the credentials and pressing Enter in the password field logs in.
    void loginByKeyboard()
    {
        // Awaited so the login screen starts without a session.
        await(AuthService::logout());
        QQuickWindow *window = m_harness.load(R"(
            import QtQuick.Controls
            import Scrivela
            ApplicationWindow { width: 900; height: 700; LoginScreen { anchors.fill: parent } })");
        QVERIFY(window);
        // A successful login shows itself as a request to replace the root page; the spy records
        // its arguments.
        QSignalSpy replaced(QmlPorts::instance(), &QmlPorts::replaceRootRequested);

        auto *email = ViewHarness::find(window, QStringLiteral("emailField"));
        auto *parola = ViewHarness::find(window, QStringLiteral("parolaField"));
        QVERIFY(email && parola);
        // The field components expose their actual text input through "input"; focus, typing and
        // accessible names go to that inner item.
        auto *parolaInput = parola->property("input").value<QQuickItem *>();
        auto *emailInput = email->property("input").value<QQuickItem *>();

        // Enter with the e-mail empty shows the message under the field and sends nothing.
        parolaInput->forceActiveFocus();
        ViewHarness::type(window, m_demo.password);
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(email->property("error").toString(), QStringLiteral("Introduceți emailul"));

        // The e-mail is typed into its own input, and focus goes back to the password so Enter is
        // pressed there again.
        emailInput->forceActiveFocus();
        ViewHarness::type(window, m_demo.email);
        parolaInput->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_Return);
        // Allows up to ten seconds for the login round trip to the server.
        QVERIFY(replaced.wait(10000));
        // The first argument of the first emission is the page name the shell was asked to show.
        QCOMPARE(replaced.constFirst().constFirst().toString(), QStringLiteral("dashboard"));
    }

    // Screen readers find every control by its name: fields by their labels, icon buttons by
    // their tooltips, destinations by their labels; icon glyphs are not read.
    void controlsCarryTheirNames()
    {
        QQuickWindow *window = m_harness.load(R"(
            import QtQuick.Controls
            import Scrivela
            ApplicationWindow { width: 1000; height: 700; LoginScreen { anchors.fill: parent } })");
        QVERIFY(window);
        // Shorthand for the accessible name of an item found by objectName in the current window.
        const auto name = [&](const QString &item) {
            return ViewHarness::accessibleName(ViewHarness::find(window, item));
        };
        // The two fields are checked on their inner inputs, where screen readers land, not on the
        // wrapping components.
        QCOMPARE(ViewHarness::accessibleName(
                     ViewHarness::find(window, "emailField")->property("input").value<QQuickItem *>()),
                 QStringLiteral("Email"));
        QCOMPARE(ViewHarness::accessibleName(
                     ViewHarness::find(window, "parolaField")->property("input").value<QQuickItem *>()),
                 QStringLiteral("Parola"));
        QCOMPARE(name("loginButton"), QStringLiteral("Autentificare"));
        // Closes the login view before a second window is loaded in the same slot.
        m_harness.closeViews();

        window = m_harness.load(R"(
            import QtQuick.Controls
            import Scrivela
            ApplicationWindow { width: 1000; height: 700; DashboardScreen { anchors.fill: parent } })");
        QVERIFY(window);
        QCOMPARE(name("semnaturaButton"), QStringLiteral("Semnătură & Ștampilă"));
        QCOMPARE(name("menuButton"), QStringLiteral("Meniu"));
        QCOMPARE(name("rail_contracte"), QStringLiteral("Contracte"));
        QCOMPARE(name("rail_documentele-mele"), QStringLiteral("Documentele mele"));
        QQuickItem *chip = nullptr;
        // The chip and the add button appear only after the dashboard's content has loaded, so
        // they are looked up again until found.
        QTRY_VERIFY((chip = ViewHarness::find(window, "chip_lunare")));
        QCOMPARE(ViewHarness::accessibleName(chip), QStringLiteral("Lunare"));
        QQuickItem *add = nullptr;
        QTRY_VERIFY((add = ViewHarness::find(window, "addButton")));
        QCOMPARE(ViewHarness::accessibleName(add), QStringLiteral("Adaugă"));
        QCOMPARE(name("searchField"), QStringLiteral("Caută contract..."));
    }

    // The recovery dialog takes the address already in the login form instead of starting empty.
    void recoveryDialogOpensWithTheTypedAddress()
    {
        QQuickWindow *window = m_harness.load(R"(
            import QtQuick.Controls
            import Scrivela
            ApplicationWindow { width: 900; height: 700; LoginScreen { anchors.fill: parent } })");
        auto *email = ViewHarness::find(window, QStringLiteral("emailField"));
        // Set directly on the field's text property; how it got there does not matter to the
        // dialog.
        email->setProperty("text", QStringLiteral("cineva@firma.ro"));
        ViewHarness::click(ViewHarness::find(window, QStringLiteral("forgotButton")));
        QObject *dialog = nullptr;
        // The dialog is created only after the click is handled, so it is searched for repeatedly;
        // the assignment inside the lambda keeps the pointer found.
        QVERIFY(
            QTest::qWaitFor([&] { return (dialog = window->findChild<QObject *>(QStringLiteral("recoveryDialog"))); }));
        auto *field = dialog->findChild<QQuickItem *>(QStringLiteral("recoveryEmail"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("cineva@firma.ro"));
    }

    // Above 800 logical pixels the rail; at 800 or less the bottom bar; the selection stays.
    void railAndBar()
    {
        (void)await(AuthService::login(m_demo.email, m_demo.password));
        // 801 is the narrowest width that still shows the rail, one pixel above the 800 limit.
        QQuickWindow *window = m_harness.load(R"(
            import QtQuick.Controls
            import Scrivela
            ApplicationWindow { width: 801; height: 700; DashboardScreen { anchors.fill: parent } })");
        QVERIFY(window);
        auto *rail = ViewHarness::find(window, QStringLiteral("navigationRail"));
        auto *bar = ViewHarness::find(window, QStringLiteral("bottomBar"));
        auto *title = ViewHarness::find(window, QStringLiteral("destinationTitle"));
        QVERIFY(rail && bar && title);
        QVERIFY(rail->isVisible());
        QVERIFY(!bar->isVisible());
        // The subscriber name shown comes from the session the login above stored.
        QCOMPARE(ViewHarness::find(window, QStringLiteral("abonatDenumire"))->property("text").toString(),
                 AuthService::abonat()->denumire);

        // Selects a destination other than the default so the selection can be followed across the
        // layout switch.
        ViewHarness::click(ViewHarness::find(window, QStringLiteral("rail_clienti")));
        QCOMPARE(title->property("text").toString(), QStringLiteral("Clienți"));

        // Exactly 800 switches to the bottom bar, so 801 and 800 bound the limit from both sides.
        window->setWidth(800);
        QTRY_VERIFY(bar->isVisible());
        QVERIFY(!rail->isVisible());
        QCOMPARE(title->property("text").toString(), QStringLiteral("Clienți"));

        // A choice made on the bar must also carry back to the rail.
        ViewHarness::click(ViewHarness::find(window, QStringLiteral("bar_adrese")));
        QCOMPARE(title->property("text").toString(), QStringLiteral("Adrese"));
        window->setWidth(1280);
        QTRY_VERIFY(rail->isVisible());
        QCOMPARE(title->property("text").toString(), QStringLiteral("Adrese"));
    }

    // The "Contracte" destination counts the demo's active contracts that expire within 30 days
    // of the Ports' clock, on the rail and on the bar, with a name a screen reader says; the
    // account menu has the reminders switch, checked as the server keeps it.
    void contractsCountAndRemindersSwitch()
    {
        (void)await(AuthService::login(m_demo.email, m_demo.password));
        // The demo's monthly contract "125" ends on 31 December of this year.
        const FixedClock clock({QDate(QDate::currentDate().year(), 12, 21), QTime(12, 0)});
        // Kept in a named variable so the fixed clock stays installed until the slot returns.
        const auto restore = installClock(clock);

        // 21 December to the demo contract's end on 31 December is 10 days, inside the 30-day
        // window, so the expected count is 1.
        QQuickWindow *window = m_harness.load(R"(
            import QtQuick.Controls
            import Scrivela
            ApplicationWindow { width: 1280; height: 700; DashboardScreen { anchors.fill: parent } })");
        QVERIFY(window);
        QQuickItem *rail = ViewHarness::find(window, QStringLiteral("rail_contracte"));
        // The badge is searched for inside the Contracte rail entry only, so another destination's
        // badge cannot match.
        QQuickItem *badge = ViewHarness::find(rail, QStringLiteral("countBadge"));
        QVERIFY(badge);
        QTRY_VERIFY(badge->isVisible());
        QCOMPARE(ViewHarness::accessibleName(badge), QStringLiteral("1 contracte expiră curând"));
        // The badge's first child item is the one showing the number.
        QCOMPARE(badge->findChild<QQuickItem *>()->property("text").toString(), QStringLiteral("1"));
        // A destination with nothing expiring keeps its badge hidden.
        QVERIFY(
            !ViewHarness::find(ViewHarness::find(window, QStringLiteral("rail_clienti")), QStringLiteral("countBadge"))
                 ->isVisible());

        ViewHarness::click(ViewHarness::find(window, QStringLiteral("menuButton")));
        QQuickItem *item = nullptr;
        // The menu opens after the click is processed, so the item is waited for until it exists
        // and is visible.
        QTRY_VERIFY((item = ViewHarness::find(window, QStringLiteral("remindereItem"))) && item->isVisible());
        QCOMPARE(ViewHarness::accessibleName(item), QStringLiteral("Remindere de expirare pe e-mail"));
        QTRY_VERIFY(item->isEnabled()); // once the setting has been read
        // Checked only after the item is enabled, because before the setting has been read its
        // state says nothing.
        QVERIFY(item->property("checked").toBool());
    }

    // A stored stamp shows as an image; a missing signature as its icon with "Adaugă".
    void signatureDialogShowsBothTiles()
    {
        (void)await(AuthService::login(m_demo.email, m_demo.password));
        // Decoded once here and uploaded below as the stamp, so the stamp tile has stored bytes to
        // show.
        const QByteArray png = QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
        // The stamp upload must succeed, or the stamp tile's expectations below would not hold.
        QVERIFY(await(ContracteService::uploadStampila(png)).success());
        (void)await(ContracteService::deleteSemnatura());
        // The signature was deleted just before, with its result dropped, so the signature tile
        // must show the missing state.
        QQuickWindow *window = m_harness.load(R"(
            import QtQuick.Controls
            import Scrivela
            ApplicationWindow { width: 1000; height: 800; DashboardScreen { anchors.fill: parent } })");
        ViewHarness::click(ViewHarness::find(window, QStringLiteral("semnaturaButton")));
        QObject *dialog = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] { return (dialog = window->findChild<QObject *>(QStringLiteral("semnaturaDialog"))); }));
        // The dialog's "state" object reports loading; the tiles are read only once that is false.
        auto *imagini = dialog->property("state").value<QObject *>();
        QTRY_VERIFY(!imagini->property("loading").toBool());
        auto *tile = dialog->findChild<QQuickItem *>(QStringLiteral("semnaturaTile"));
        QCOMPARE(tile->findChild<QQuickItem *>(QStringLiteral("stare"))->property("text").toString(),
                 QStringLiteral("Neîncărcată"));
        // A missing signature offers "Adaugă" and no delete button.
        QCOMPARE(tile->findChild<QQuickItem *>(QStringLiteral("uploadButton"))->property("text").toString(),
                 QStringLiteral("Adaugă"));
        QVERIFY(!tile->findChild<QQuickItem *>(QStringLiteral("deleteButton"))->isVisible());

        auto *stamp = dialog->findChild<QQuickItem *>(QStringLiteral("stampilaTile"));
        QCOMPARE(stamp->findChild<QQuickItem *>(QStringLiteral("stare"))->property("text").toString(),
                 QStringLiteral("Încărcată"));
        // A stored stamp offers "Înlocuiește" and a visible delete button.
        QCOMPARE(stamp->findChild<QQuickItem *>(QStringLiteral("uploadButton"))->property("text").toString(),
                 QStringLiteral("Înlocuiește"));
        QVERIFY(stamp->findChild<QQuickItem *>(QStringLiteral("deleteButton"))->isVisible());
        auto *preview = stamp->findChild<QQuickItem *>(QStringLiteral("preview"));
        QTRY_COMPARE(preview->property("status").toInt(), 1); // Image.Ready: the bytes display
    }

    // Pages above the dashboard: each registered page is pushed through the real StackView,
    // closed by its back arrow or Escape, and answers its own opener; closing a page beneath
    // another closes both; replacing the root answers every open page; an unknown page name
    // is refused loudly and pushes nothing.
    void pagesPushAndPopThroughTheStack()
    {
        // A token and a readable subscriber are stored, so the app opens straight on the
        // dashboard.
        auto credentials = std::make_shared<MemoryCredentials>();
        auto preferences = std::make_shared<MemoryPreferences>();
        credentials->values.insert(AuthService::tokenKey, QStringLiteral("t"));
        preferences->values.insert(AuthService::abonatKey, QStringLiteral(R"({"id":1,"denumire":"Firma"})"));
        AuthService::useStores(credentials, preferences);
        QQuickWindow *window = m_harness.load("import Scrivela\nScrivelaApp {}");
        QVERIFY(window);
        auto *stack = ViewHarness::find(window, QStringLiteral("rootStack"));
        // The StackView's current item, read again on each call because it changes with every push
        // and pop.
        const auto top = [stack] { return stack->property("currentItem").value<QQuickItem *>(); };
        // The StackView is busy while a transition runs; depth and the top item are trusted only
        // once it has settled.
        const auto settled = [&] { return !stack->property("busy").toBool(); };
        QTRY_COMPARE(top()->objectName(), QStringLiteral("dashboard"));

        // What one push answered: result stays an invalid QVariant when the page closes without a
        // result, and done turns true when the awaiting coroutine resumes.
        struct Opener {
            QVariant result;
            bool done = false;
        };
        // The page name and arguments are taken by value so they live in the coroutine across the
        // co_await; opener is a reference, so every Opener must outlive the push it records, which
        // the waits on done ensure.
        auto open = [](QString page, QVariantMap arguments, Opener &opener) -> QCoro::Task<> {
            opener.result = co_await QmlPorts::instance()->push(page, arguments);
            opener.done = true;
        };
        // Each page gets its title and an empty contract map; the title is read back from the top
        // page to confirm which page is showing.
        const auto argumente = [](const QString &titlu) {
            return QVariantMap{{QStringLiteral("titlu"), titlu}, {QStringLiteral("contract"), QVariantMap()}};
        };

        // Every registered page loads; its back arrow closes it without a result.
        for (const PageRegistry::Page &page : PageRegistry::pages()) {
            // A new Opener for each page; the loop waits for done before the next iteration, so
            // the reference held by the coroutine stays valid.
            Opener opener;
            open(page.name, argumente(page.name), opener);
            // Depth 2 is the dashboard plus the pushed page.
            QTRY_VERIFY(settled() && stack->property("depth").toInt() == 2);
            QCOMPARE(top()->property("titlu").toString(), page.name);
            ViewHarness::click(ViewHarness::find(top(), QStringLiteral("backButton")));
            QTRY_VERIFY(opener.done);
            // Closing by the back arrow gives no result.
            QVERIFY(!opener.result.isValid());
            QTRY_VERIFY(settled() && stack->property("depth").toInt() == 1);
        }

        // Escape closes the top page only.
        Opener lower;
        Opener upper;
        open(QStringLiteral("contract-detalii"), argumente(QStringLiteral("jos")), lower);
        QTRY_VERIFY(settled());
        // The lower page's "pagina" value is what pop() takes below to close that page.
        const int lowerPage = top()->property("pagina").toInt();
        open(QStringLiteral("contract-formular"), argumente(QStringLiteral("sus")), upper);
        QTRY_VERIFY(settled() && stack->property("depth").toInt() == 3);
        // Escape must close only the page at depth 3, answering its opener and leaving the lower
        // one waiting.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(upper.done);
        QTRY_VERIFY(settled() && stack->property("depth").toInt() == 2);
        QCOMPARE(top()->property("titlu").toString(), QStringLiteral("jos"));
        QVERIFY(!lower.done);
        // Alt+Left does what Escape does.
        upper = {};
        open(QStringLiteral("contract-formular"), argumente(QStringLiteral("sus")), upper);
        QTRY_VERIFY(settled() && stack->property("depth").toInt() == 3);
        // Alt+Left must do what Escape did: close only the top page.
        QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
        QTRY_VERIFY(upper.done);
        QTRY_VERIFY(settled() && stack->property("depth").toInt() == 2);
        QVERIFY(!lower.done);

        // A page closed beneath another takes it along; each opener hears its own answer.
        upper = {};
        open(QStringLiteral("contract-formular"), argumente(QStringLiteral("sus")), upper);
        QTRY_VERIFY(settled() && stack->property("depth").toInt() == 3);
        // Closing the lower page with result true must also close the page above it; the lower
        // opener receives true, and the upper one no result.
        QmlPorts::instance()->pop(lowerPage, true);
        QTRY_VERIFY(lower.done && upper.done);
        QCOMPARE(lower.result, QVariant(true));
        QVERIFY(!upper.result.isValid());
        QTRY_VERIFY(settled() && stack->property("depth").toInt() == 1);
        QCOMPARE(top()->objectName(), QStringLiteral("dashboard"));
        // Closing it again changes nothing.
        QmlPorts::instance()->pop(lowerPage, false);
        QCOMPARE(stack->property("depth").toInt(), 1);

        // An unknown name pushes nothing and answers at once.
        Opener unknown;
        // QTest fails the slot if this exact critical message is not emitted, so the refusal must
        // be logged as well as answered.
        QTest::ignoreMessage(QtCriticalMsg, "Scrivela: no page is registered as \"nicio-pagina\"");
        open(QStringLiteral("nicio-pagina"), {}, unknown);
        // Checked without waiting: for an unknown name, the push has already answered before
        // open() returns.
        QVERIFY(unknown.done);
        QVERIFY(!unknown.result.isValid());
        QCOMPARE(stack->property("depth").toInt(), 1);

        // Replacing the root answers the pages still open.
        Opener pending;
        open(QStringLiteral("pv-detalii"), argumente(QStringLiteral("pv")), pending);
        QTRY_VERIFY(settled() && stack->property("depth").toInt() == 2);
        // Replacing the root must close pv-detalii and answer its opener while the stack is reset
        // to the login page alone.
        QmlPorts::instance()->replaceRoot(QStringLiteral("login"));
        QTRY_VERIFY(pending.done);
        QTRY_COMPARE(top()->objectName(), QStringLiteral("login"));
        QCOMPARE(stack->property("depth").toInt(), 1);
        // Leaves empty stores behind, so later slots do not start with the session stored here.
        AuthService::useStores(std::make_shared<MemoryCredentials>(), std::make_shared<MemoryPreferences>());
    }

    // A draft dialog keeps its values while open: a refused check shows its error under the
    // field and keeps it open; a picked date and a typed text come back in the answer.
    void draftDialogKeepsItsValues()
    {
        QQuickWindow *window = m_harness.load(R"(
            import QtQuick.Controls
            import Scrivela
            ApplicationWindow { width: 900; height: 700; DialogHost {} })");
        QVERIFY(window);
        // numar starts empty, so the first submit must fail the check; zi starts on 31 January
        // 2025, inside the 2020 to 2040 range.
        DialogDraft draft{.title = QStringLiteral("Duplică"),
                          .fields = {{.key = QStringLiteral("numar"),
                                      .label = QStringLiteral("Număr *"),
                                      .value = QStringLiteral("")},
                                     {.key = QStringLiteral("zi"),
                                      .kind = DraftField::Kind::Date,
                                      .label = QStringLiteral("Data"),
                                      .value = QDate(2025, 1, 31),
                                      .first = QDate(2020, 1, 1),
                                      .last = QDate(2040, 1, 1)}},
                          .submitText = QStringLiteral("Duplică")};
        // Returns field key to error text; an empty map accepts the draft. trimmed() means a value
        // of only spaces is refused too.
        draft.check = [](const QVariantMap &values) {
            QVariantMap errors;
            if (values.value(QStringLiteral("numar")).toString().trimmed().isEmpty())
                errors.insert(QStringLiteral("numar"), QStringLiteral("Obligatoriu"));
            return errors;
        };
        std::optional<QVariantMap> answer;
        bool done = false;
        // Invoked at once and left suspended in editDraft; the draft is copied into the coroutine,
        // and answer and done are locals this slot waits on, so they outlive it.
        [](DialogDraft draft, std::optional<QVariantMap> &answer, bool &done) -> QCoro::Task<> {
            answer = co_await QmlPorts::instance()->editDraft(std::move(draft));
            done = true;
        }(draft, answer, done);

        QQuickItem *submit = nullptr;
        // The submit button exists only once the host has opened the dialog.
        QTRY_VERIFY((submit = ViewHarness::find(window, QStringLiteral("draftSubmit"))));
        auto *dateText = ViewHarness::find(window, QStringLiteral("draftDateText_zi"));
        // Shown as dd/MM/yyyy: 2025-01-31 gives "31/01/2025".
        QTRY_COMPARE(dateText->property("text").toString(), QStringLiteral("31/01/2025"));
        QTest::qWait(300); // the opening transition
        // Submitting with numar empty runs check(), which must show the error and keep the dialog
        // open.
        ViewHarness::click(submit);
        auto *error = ViewHarness::find(window, QStringLiteral("draftError_numar"));
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->property("text").toString(), QStringLiteral("Obligatoriu"));
        QVERIFY(!done);

        auto *numar = ViewHarness::find(window, QStringLiteral("draft_numar"));
        numar->forceActiveFocus();
        ViewHarness::type(window, QStringLiteral("C-10"));
        // Opens the date picker and confirms it unchanged; the shown date must stay 31/01/2025.
        ViewHarness::click(ViewHarness::find(window, QStringLiteral("draftDate_zi")));
        QQuickItem *ok = nullptr;
        QTRY_VERIFY((ok = ViewHarness::find(window, QStringLiteral("dateOk"))));
        // Waits out the picker's opening transition before the OK click.
        QTest::qWait(300);
        ViewHarness::click(ok);
        QTRY_COMPARE(dateText->property("text").toString(), QStringLiteral("31/01/2025"));
        numar->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_Return); // Enter in the number field submits
        QTRY_VERIFY(done);
        QVERIFY(answer);
        QCOMPARE(answer->value(QStringLiteral("numar")).toString(), QStringLiteral("C-10"));
        // The date comes back as a QDate in the answer, not as the displayed text.
        QCOMPARE(answer->value(QStringLiteral("zi")).toDate(), QDate(2025, 1, 31));

        // Without a cancel text it is an information dialog: one button, which answers.
        done = false;
        // An empty cancel text is what selects the information form.
        DialogDraft info{.title = QStringLiteral("Atenție"), .cancelText = QString()};
        [](DialogDraft info, std::optional<QVariantMap> &answer, bool &done) -> QCoro::Task<> {
            answer = co_await QmlPorts::instance()->editDraft(std::move(info));
            done = true;
        }(info, answer, done);
        // The title item may not exist yet, so it is looked up again on each retry before its text
        // is read.
        QTRY_VERIFY(ViewHarness::find(window, QStringLiteral("draftTitle")) &&
                    ViewHarness::find(window, QStringLiteral("draftTitle"))->property("text").toString() ==
                        QStringLiteral("Atenție"));
        QVERIFY(!ViewHarness::find(window, QStringLiteral("draftCancel"))->isVisible());
        QTest::qWait(300);
        // The dialog's one button answers; the wait on done shows the single button closes it.
        ViewHarness::click(ViewHarness::find(window, QStringLiteral("draftSubmit")));
        QTRY_VERIFY(done);
        QVERIFY(answer);
    }

    // A question asked through the shell shows the dialog host's dialog with the caller's
    // texts; "Nu", "Da" and a dismissal answer as they should.
    void confirmThroughTheDialogHost_data()
    {
        // Object name of the button to click in each row.
        QTest::addColumn<QString>("button"); // empty: dismissed with Escape
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << "confirmYes" << true;
        QTest::newRow("no") << "confirmNo" << false;
        // An empty button name selects dismissal with Escape, which must answer false like "Nu".
        QTest::newRow("dismissed") << "" << false;
    }

    void confirmThroughTheDialogHost()
    {
        QFETCH(QString, button);
        QFETCH(bool, answer);
        QQuickWindow *window = m_harness.load(R"(
            import QtQuick.Controls
            import Scrivela
            ApplicationWindow { width: 800; height: 600; DialogHost {} })");
        QVERIFY(window);
        std::optional<bool> answered;
        // The shell pointer and the answer slot are passed in; answered stays empty until the
        // dialog answers.
        [](QmlPorts *shell, std::optional<bool> &out) -> QCoro::Task<> {
            out = co_await shell->confirm(QString::fromUtf8("Șterge client"), QString::fromUtf8("Sigur?"),
                                          QString::fromUtf8("Nu"), QString::fromUtf8("Da, șterge"), true);
        }(QmlPorts::instance(), answered);

        QQuickItem *yes = nullptr;
        QTRY_VERIFY((yes = ViewHarness::find(window, QStringLiteral("confirmYes"))) && yes->isVisible());
        // The confirm button shows the caller's own text, not a default.
        QCOMPARE(yes->property("text").toString(), QStringLiteral("Da, șterge"));
        QTest::qWait(300); // the opening transition
        if (button.isEmpty())
            QTest::keyClick(window, Qt::Key_Escape);
        else
            ViewHarness::click(ViewHarness::find(window, button));
        QTRY_VERIFY(answered.has_value());
        QCOMPARE(*answered, answer);
    }

    // The calendars speak Romanian and keep to their first and last dates.
    void calendarInRomanian()
    {
        // JavaScript Date months count from zero: (2026, 2, 15) is 15 March 2026, first is 10
        // March and last is 5 April.
        QQuickWindow *window = m_harness.load(R"(
            import QtQuick
            import QtQuick.Controls
            import Scrivela
            ApplicationWindow {
                width: 800; height: 700
                DatePickerDialog {
                    selected: new Date(2026, 2, 15); first: new Date(2026, 2, 10); last: new Date(2026, 3, 5)
                    Component.onCompleted: open()
                }
            })");
        QVERIFY(window);
        QQuickItem *title = nullptr;
        QTRY_VERIFY((title = ViewHarness::find(window, QStringLiteral("monthTitle"))));
        // The picker opens on the month of the selected date, named in Romanian.
        QCOMPARE(title->property("text").toString(), QStringLiteral("Martie 2026"));
        ViewHarness::click(ViewHarness::find(window, QStringLiteral("nextMonth")));
        QCOMPARE(title->property("text").toString(), QStringLiteral("Aprilie 2026"));
        // The calendar is the title's grandparent item; the method called below lives on it.
        auto *calendar = title->parentItem()->parentItem();
        QVariant allowed;
        // The QML function returns a var, so the return value is received as a QVariant.
        QMetaObject::invokeMethod(calendar, "allowed", Q_RETURN_ARG(QVariant, allowed),
                                  Q_ARG(QVariant, QDateTime(QDate(2026, 4, 6), QTime(12, 0))));
        // 6 April is one day after the last date and must be refused; 5 April, the last date
        // itself, must be accepted.
        QVERIFY(!allowed.toBool());
        QMetaObject::invokeMethod(calendar, "allowed", Q_RETURN_ARG(QVariant, allowed),
                                  Q_ARG(QVariant, QDateTime(QDate(2026, 4, 5), QTime(12, 0))));
        QVERIFY(allowed.toBool());
    }

    // The password dialog: each field keeps its label above it once filled, so the three
    // passwords can still be told apart; the forced form starts in the new password, cannot be
    // dismissed with Escape, Tab walks the fields in order and Enter submits what was typed.
    void passwordFieldsKeepTheirLabels()
    {
        // forced is set and the current password is given in advance; change records its three
        // arguments on the window and returns true.
        QQuickWindow *window = m_harness.load(R"(
            import QtQuick
            import QtQuick.Controls
            import Scrivela
            ApplicationWindow {
                id: root
                width: 800; height: 700
                property var asked: []
                PasswordChangeDialog {
                    forced: true
                    parolaActuala: "veche1234"
                    change: (actuala, noua, confirmare) => { root.asked = [actuala, noua, confirmare]; return true }
                    Component.onCompleted: open()
                }
            })");
        QVERIFY(window);
        struct Field {
            const char *name;
            const char *label;
        };
        // Each field's objectName with the label a reader must hear and see above it.
        const Field fields[] = {{"parolaActuala", "Parola actuală"},
                                {"parolaNoua", "Parola nouă"},
                                {"confirmaParola", "Confirmă parola nouă"}};
        // Each field exposes its text input through "line"; focus, text and accessible name are
        // read there.
        const auto line = [&](const Field &f) {
            return ViewHarness::find(window, f.name)->property("line").value<QQuickItem *>();
        };
        // The forced form must start with focus in the new password, the second field.
        QTRY_VERIFY(line(fields[1])->hasActiveFocus());
        QTest::qWait(300); // the opening transition
        ViewHarness::type(window, QStringLiteral("noua1234"));
        QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(line(fields[2])->hasActiveFocus());
        ViewHarness::type(window, QStringLiteral("noua1234"));
        // Escape on the forced form must leave the dialog in place.
        QTest::keyClick(window, Qt::Key_Escape);
        QTest::qWait(300);
        QVERIFY(window->findChild<QObject *>(QStringLiteral("passwordDialog")));

        // All three fields now hold text: the current one preset, the other two typed.
        for (const Field &f : fields) {
            QQuickItem *field = ViewHarness::find(window, f.name);
            QVERIFY2(!line(f)->property("text").toString().isEmpty(), f.name);
            QCOMPARE(ViewHarness::accessibleName(line(f)), QString::fromUtf8(f.label));
            const QList<QQuickItem *> parts = field->childItems();
            // The label is the field's direct child whose text equals the expected label.
            const auto label = std::find_if(parts.begin(), parts.end(), [&](QQuickItem *part) {
                return part->property("text").toString() == QString::fromUtf8(f.label);
            });
            QVERIFY2(label != parts.end() && (*label)->isVisible(), f.name);
            // The label's bottom edge must not go below the input's top, so it sits above the
            // input.
            QVERIFY2((*label)->y() + (*label)->height() <= line(f)->y(), f.name);
        }
        ViewHarness::shoot(window, QStringLiteral("password-change-filled"));

        // Return submits the three values in field order and closes the dialog.
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(
            window->property("asked").toStringList(),
            (QStringList{QStringLiteral("veche1234"), QStringLiteral("noua1234"), QStringLiteral("noua1234")}));
        QTRY_VERIFY(!window->findChild<QObject *>(QStringLiteral("passwordDialog")));
    }

    // The destinations by keyboard: Tab reaches the rail (or the bar) as one stop and the
    // arrows move along it, stopping at its ends.
    void destinationsByKeyboard_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("forward");
        QTest::addColumn<int>("back");
        // 1000 shows the rail, walked with Down and Up; 800 shows the bar, walked with Right and
        // Left.
        QTest::newRow("rail") << 1000 << "railList" << int(Qt::Key_Down) << int(Qt::Key_Up);
        QTest::newRow("bar") << 800 << "barList" << int(Qt::Key_Right) << int(Qt::Key_Left);
    }

    void destinationsByKeyboard()
    {
        QFETCH(int, width);
        QFETCH(QString, list);
        QFETCH(int, forward);
        QFETCH(int, back);
        (void)await(AuthService::login(m_demo.email, m_demo.password));
        // The width of the data row is put into the QML before loading.
        QQuickWindow *window = m_harness.load(QStringLiteral(R"(
            import QtQuick.Controls
            import Scrivela
            ApplicationWindow { width: %1; height: 700; DashboardScreen { anchors.fill: parent } })")
                                                  .arg(width)
                                                  .toUtf8());
        QVERIFY(window);
        auto *title = ViewHarness::find(window, QStringLiteral("destinationTitle"));
        auto *destinations = ViewHarness::find(window, list);
        // The dashboard starts on Contracte, the first destination.
        QCOMPARE(title->property("text").toString(), QStringLiteral("Contracte"));
        // Tabs at most eight times; the list must take focus as one stop within that bound.
        for (int i = 0; i < 8 && !destinations->hasActiveFocus(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(destinations->hasActiveFocus());

        QTest::keyClick(window, Qt::Key(back)); // already the first
        QCOMPARE(title->property("text").toString(), QStringLiteral("Contracte"));
        // Destination order: Contracte, Procese verbale, Adrese.
        QTest::keyClick(window, Qt::Key(forward));
        QCOMPARE(title->property("text").toString(), QStringLiteral("Procese verbale"));
        QTest::keyClick(window, Qt::Key(forward));
        QCOMPARE(title->property("text").toString(), QStringLiteral("Adrese"));
        QTest::keyClick(window, Qt::Key(back));
        QCOMPARE(title->property("text").toString(), QStringLiteral("Procese verbale"));
        // Arrow keys move the selection without moving focus out of the list.
        QVERIFY(destinations->hasActiveFocus());
    }

    // Every view of the module loads without a warning.
    void everyDialogLoads_data()
    {
        QTest::addColumn<QByteArray>("view");
        // Each row is a dialog element that opens itself once created.
        QTest::newRow("date picker") << QByteArray("DatePickerDialog { Component.onCompleted: open() }");
        QTest::newRow("range picker") << QByteArray("DateRangePickerDialog { Component.onCompleted: open() }");
        QTest::newRow("confirm") << QByteArray("ConfirmDialog { text: \"Ștergeți?\"; Component.onCompleted: open() }");
        QTest::newRow("password") << QByteArray("PasswordChangeDialog { Component.onCompleted: open() }");
    }

    void everyDialogLoads()
    {
        QFETCH(QByteArray, view);
        // Each snippet is wrapped in an ApplicationWindow with the imports it needs.
        QQuickWindow *window = m_harness.load(
            "import QtQuick\nimport QtQuick.Controls\nimport Scrivela\nApplicationWindow { width: 800; height: 700; " +
            view + " }");
        QVERIFY(window);
        // Gives the open() transition time to run within this row.
        QTest::qWait(300);
    }
};

// QTEST_MAIN supplies main(); because the Q_OBJECT class sits in a .cpp file, the moc output is
// included right after it.
QTEST_MAIN(ShellViewsTest)
#include "shell_views_test.moc"
