// The detail and preview pages load offscreen with their bindings resolved, against the real
// server: the tabs switch, a module is attached through the list dialog, dragging reorders,
// and a section typed into and saved comes back from the server.
#include "app_on_server.h"
#include "await.h"
#include "desktop_under_test.h"
#include "recording_peer.h"
#include "test_files.h"
#include "test_server.h"
#include "view_harness.h"

#include <QDir>
#include <QQmlProperty>
#include <QQuickTextDocument>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

#include "mechanisms/register_state.h"
#include "models/adresa.h"
#include "models/edited_text.h"
#include "models/proces_verbal.h"
#include "services/adrese_service.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/contracte_service.h"
#include "services/procese_verbale_service.h"

namespace {

// Compact JSON of a value doubles as a QML property literal: strings come out quoted and escaped,
// and maps as objects that QML reads as JavaScript objects.
QString json(const QVariant &value)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
}

// A window with one page of the module and the shell's dialog host.
QByteArray windowWith(const QString &page, const QVariantMap &properties)
{
    // QVariantMap iterates its keys in sorted order, so the assignments always appear in the same
    // order.
    QStringList assignments;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        assignments.append(it.key() + QStringLiteral(": ") + json(it.value()));
    // Builds a 1000×1100 ApplicationWindow whose page fills it with the properties assigned as
    // "key: value" separated by "; ". The two-argument arg replaces %1 and %2 in one pass, so a
    // "%" inside a property value is not substituted again.
    return QStringLiteral(R"(
        import QtQuick
        import QtQuick.Controls
        import Scrivela
        ApplicationWindow { width: 1000; height: 1100; %1 { anchors.fill: parent; %2 } DialogHost {} FocusRing {} })")
        .arg(page, assignments.join(QStringLiteral("; ")))
        .toUtf8();
}

QString textOf(QQuickItem *item)
{
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

// An attached property such as "ToolTip.text", read as QML reads it.
QVariant attached(QQuickItem *item, const QString &name)
{
    // QQmlProperty resolves attached names only with the item's QML context; QObject::property
    // would not find "ToolTip.text".
    return QQmlProperty(item, name, qmlContext(item)).read();
}

// The module card that has the focus ("modul_N"), or an empty name.
QString focusedModule(QQuickWindow *window)
{
    // Walks up from the active focus item because the focus may sit on a control inside the card
    // rather than on the card itself.
    for (QQuickItem *at = window->activeFocusItem(); at; at = at->parentItem())
        if (at->objectName().startsWith(QLatin1String("modul_")))
            return at->objectName();
    return {};
}

// The open question's button of that name, once the question is open.
QQuickItem *confirmButton(QQuickWindow *window, const QString &name)
{
    // Polls for up to 5 seconds and looks the button up again on each try, since the dialog may
    // create it only after it opens. It returns null on a timeout, so the caller's QVERIFY fails.
    QQuickItem *button = nullptr;
    const bool shown =
        QTest::qWaitFor([&] { return (button = ViewHarness::find(window, name)) && button->isVisible(); }, 5000);
    return shown ? button : nullptr;
}

QRectF sceneRect(const QQuickItem *item)
{
    // Scene coordinates allow gaps to be measured between items that have different parents.
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The line height of each paragraph of an editable text, in percent of its font's line.
QList<qreal> lineHeights(QQuickItem *field)
{
    QList<qreal> heights;
    // Only proportional line heights are recorded, in percent (160 means 1.6 lines); any other
    // type is recorded as 0, so it fails a compare against 160.
    const QTextDocument *text = field->property("textDocument").value<QQuickTextDocument *>()->textDocument();
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next())
        heights.append(block.blockFormat().lineHeightType() == QTextBlockFormat::ProportionalHeight
                           ? block.blockFormat().lineHeight()
                           : 0);
    return heights;
}

} // namespace

// The four maps are the display JSON of the records made in seedServer. Tests that change modules
// use a fresh contract from contractWithModules instead of the shared one.
class DocumentViewsTest : public ViewTest {
    Q_OBJECT

public:
    DocumentViewsTest() : ViewTest(Session::OwnAccount) {}

private:
    QVariantMap m_client;
    QVariantMap m_contract;
    QVariantMap m_pv;
    QVariantMap m_adresa;

    // An answer without a new id gives 0, so later calls fail on that id rather than crashing on
    // an empty optional.
    static int idOf(const Envelope &answer) { return idNou(answer).value_or(0); }

    QQuickWindow *show(const QString &page, const QVariantMap &properties, const QString &busy)
    {
        // The busy item's name is handed to loadSettled together with the generated window source.
        return m_harness.loadSettled(windowWith(page, properties), busy);
    }

    // Cards are looked up as modul_0, modul_1 and so on until the first missing index, so the
    // titles come in on-screen order and a gap in the numbering hides every later card.
    static QStringList moduleTitles(QQuickWindow *window)
    {
        QStringList titles;
        for (int i = 0;; ++i) {
            QQuickItem *card = ViewHarness::find(window, QStringLiteral("modul_") + QString::number(i));
            if (!card)
                return titles;
            titles.append(ViewHarness::accessibleName(card));
        }
    }

    // A contract of its own with the three modules of the shared one, for a test that changes them.
    QVariantMap contractWithModules(const QString &numar)
    {
        // Copies the shared contract, clears the id so addContract creates a new row, and gives it
        // its own number.
        Contract c = Contract::fromJson(QJsonObject::fromVariantMap(m_contract));
        c.id.reset();
        c.numarContract = numar;
        c.id = idOf(await(ContracteService::addContract(c)));
        // The shared contract's modules are reattached in their order through ordineModule. If
        // that fails the map is empty, so the caller's contract id reads as 0.
        const QJsonArray shared =
            await(ContracteService::getContractModule(m_contract.value("id").toInt())).data().toArray();
        if (!await(ContracteService::setContractModule(*c.id, ordineModule(shared))).success())
            return {};
        return c.toDisplayJson().toVariantMap();
    }

    // Reads the server's order on every call, so QTRY_COMPARE keeps polling the server until the
    // expected order arrives.
    static QStringList storedTitles(int contractId)
    {
        QStringList titles;
        const QJsonArray modules = await(ContracteService::getContractModule(contractId)).data().toArray();
        for (const QJsonValue entry : modules)
            titles.append(entry.toObject().value(QStringLiteral("titlu")).toString());
        return titles;
    }

    // Seeds one client, three contract modules whose text carries the {{client_denumire}}
    // placeholder, and contract "125" with those modules attached in order. It also seeds a PV
    // with one PV module added but not attached, and a letter without a client.
    void seedServer() override
    {
        Client client;
        client.denumire = QStringLiteral("Acme SRL");
        client.id = idOf(await(ContracteService::addClient(client)));
        m_client = client.toJson().toObject().toVariantMap();

        QList<ModulOrdine> order;
        for (const QString &titlu : {QStringLiteral("Părțile"), QStringLiteral("Obiectul"), QStringLiteral("Durata")}) {
            const int id =
                idOf(await(ContracteService::addModul({.titlu = titlu,
                                                       .continut = titlu + QStringLiteral(" cu {{client_denumire}}"),
                                                       .ordine = int(order.size())})));
            // The position recorded is the list size before appending, so the three modules get
            // the positions 0, 1 and 2.
            order.append({id, int(order.size())});
        }
        Contract c;
        c.clientId = *client.id;
        c.numarContract = QStringLiteral("125");
        c.titlu = QStringLiteral("Mentenanță");
        c.dataInceput = QStringLiteral("2025-01-31");
        c.id = idOf(await(ContracteService::addContract(c)));
        QVERIFY(await(ContracteService::setContractModule(*c.id, order)).success());
        m_contract = c.toDisplayJson().toVariantMap();

        ProcesVerbal pv;
        pv.clientId = *client.id;
        pv.numarPv = QStringLiteral("45");
        pv.titlu = QStringLiteral("Recepție");
        pv.dataPv = QStringLiteral("2025-02-28");
        pv.id = idOf(await(ProceseVerbaleService::addProcesVerbal(pv)));
        // The PV module is only created here, not attached, which is why the PV row in
        // detailPagesLoadAndSwitchTabs expects no modules.
        QVERIFY(await(ProceseVerbaleService::addModul(
                          {.titlu = QStringLiteral("Constatări"), .continut = QStringLiteral("Totul funcționează.")}))
                    .success());
        m_pv = pv.toDisplayJson().toVariantMap();

        Adresa a;
        a.numarAdresa = QStringLiteral("12");
        a.subiect = QStringLiteral("Notificare");
        a.dataAdresa = QStringLiteral("2025-03-01");
        a.destinatar = QStringLiteral("Primăria Florești");
        a.id = idOf(await(AdreseService::addAdresa(a)));
        m_adresa = a.toDisplayJson().toVariantMap();
    }

private Q_SLOTS:
    // Only the contract row has the third tab "Documente" and three modules; the PV and letter
    // rows have two tabs and none.
    void detailPagesLoadAndSwitchTabs_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("previewName");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<int>("modules");
        const QStringList two{"Detalii", "Module"};
        QTest::newRow("contract") << "ContractDetailScreen"
                                  << "contract"
                                  << "Mentenanță"
                                  << "Vizionare contract" << QStringList({"Detalii", "Module", "Documente"}) << 3;
        QTest::newRow("pv") << "ProcesVerbalDetailScreen"
                            << "pv"
                            << "Recepție"
                            << "Vizionare PV" << two << 0;
        QTest::newRow("adresa") << "AdresaDetailScreen"
                                << "adresa"
                                << "Notificare"
                                << "Vizionare adresă" << two << 0;
    }
    void detailPagesLoadAndSwitchTabs()
    {
        QFETCH(QString, page);
        QFETCH(QString, argument);
        QFETCH(QString, title);
        QFETCH(QString, previewName);
        QFETCH(QStringList, tabs);
        QFETCH(int, modules);
        // Picks the seeded record that matches the page's property name.
        const QVariantMap record = argument == "contract" ? m_contract : argument == "pv" ? m_pv : m_adresa;
        QQuickWindow *window = m_harness.load(windowWith(page, {{argument, record}}));
        QVERIFY(window);
        QCOMPARE(textOf(ViewHarness::find(window, "pageTitle")), title);
        QCOMPARE(ViewHarness::accessibleName(ViewHarness::find(window, "previewButton")), previewName);
        QCOMPARE(ViewHarness::accessibleName(ViewHarness::find(window, "editButton")), QStringLiteral("Editează"));
        for (const QString &tab : tabs)
            QVERIFY2(ViewHarness::find(window, "tab_" + tab), qPrintable(tab));
        // A "Documente" tab must exist exactly when the row lists three tabs.
        QCOMPARE(ViewHarness::find(window, "tab_Documente") != nullptr, tabs.size() == 3);

        QQuickItem *rows = ViewHarness::find(window, "detailRows");
        QVERIFY(rows->isVisible());
        // Switching to the module tab hides the detail rows. QTRY is needed because the tab and
        // the module list change asynchronously.
        ViewHarness::click(ViewHarness::find(window, "tab_Module"));
        QTRY_VERIFY(!rows->isVisible());
        QTRY_COMPARE(moduleTitles(window).size(), modules);
        QTRY_COMPARE(ViewHarness::find(window, "noModules")->isVisible(), modules == 0);
        if (modules > 0) {
            // The count reads, for example, "3 module" for three cards.
            QCOMPARE(textOf(ViewHarness::find(window, "moduleCount")), QString::number(modules) + " module");
            QQuickItem *remove = ViewHarness::find(ViewHarness::find(window, "modul_0"), "removeModule");
            QCOMPARE(ViewHarness::iconNames(remove), QStringList{"delete"});
            QCOMPARE(ViewHarness::accessibleName(remove), QString::fromUtf8("Elimină"));
        }
    }

    // A module list that could not be loaded is not shown as the document's: the tab says why,
    // offers "Reîncearcă" and no change until a retry loads it.
    void aModuleListThatDidNotLoadOffersARetry()
    {
        RecordingPeer peer;
        // The first answer is an HTML 502 page instead of JSON, so the module request made when
        // the tab opens fails.
        peer.enqueue({.status = 502, .contentType = "text/html", .body = "<html>Bad Gateway</html>"});
        peer.enqueue({.body = R"({"success":true,"data":[]})"});
        ApiService::setBaseUrl(peer.baseUrl());
        // The guard points the client back at the real server even if a check returns from the
        // test early.
        const auto restore = qScopeGuard([this] { ApiService::setBaseUrl(m_server->baseUrl()); });
        QQuickWindow *window = m_harness.load(windowWith("ContractDetailScreen", {{"contract", m_contract}}));
        QVERIFY(window);
        ViewHarness::click(ViewHarness::find(window, "tab_Module"));
        // While the list has failed, neither the list nor the "no modules" note is shown and
        // adding is disabled, so the failure is never mistaken for an empty list.
        QQuickItem *error = ViewHarness::find(window, "moduleLoadError");
        QTRY_VERIFY(error->isVisible());
        QVERIFY(!textOf(ViewHarness::find(window, "moduleErrorText")).isEmpty());
        QQuickItem *add = ViewHarness::find(window, "addModuleButton");
        QVERIFY(!add->isEnabled());
        QVERIFY(!ViewHarness::find(window, "moduleList")->isVisible());
        QVERIFY(!ViewHarness::find(window, "noModules")->isVisible());

        // The retry goes to the real server, which holds the contract's three modules.
        ApiService::setBaseUrl(m_server->baseUrl());
        QQuickItem *retry = ViewHarness::find(window, "retryModules");
        QCOMPARE(ViewHarness::accessibleName(retry), QString::fromUtf8("Reîncearcă"));
        ViewHarness::click(retry);
        QTRY_COMPARE(moduleTitles(window).size(), 3);
        QVERIFY(!error->isVisible());
        QVERIFY(add->isEnabled());
    }

    void aModuleIsAttachedThroughTheListDialog()
    {
        QQuickWindow *window = m_harness.load(windowWith("ProcesVerbalDetailScreen", {{"pv", m_pv}}));
        QVERIFY(window);
        ViewHarness::click(ViewHarness::find(window, "tab_Module"));
        QQuickItem *add = ViewHarness::find(window, "addModuleButton");
        // The add button is enabled only once the module list has loaded.
        QTRY_VERIFY(add->isEnabled());
        ViewHarness::click(add);
        QQuickItem *entry = nullptr;
        // The list dialog names its entries choice_N; the seeded PV module is the first entry.
        QTRY_VERIFY((entry = ViewHarness::find(window, "choice_0")) && entry->isVisible());
        QTest::qWait(300); // the opening transition
        QCOMPARE(ViewHarness::accessibleName(entry), QStringLiteral("Constatări"));
        ViewHarness::click(entry);
        QTRY_COMPARE(moduleTitles(window), QStringList({"Constatări"}));
        // The server must now hold exactly one module for the PV, not only the page.
        QCOMPARE(await(ProceseVerbaleService::getPvModule(m_pv.value("id").toInt())).data().toArray().size(), 1);
    }

    void draggingAModuleReordersItOnTheServer()
    {
        const int contractId = m_contract.value("id").toInt();
        QQuickWindow *window = m_harness.load(windowWith("ContractDetailScreen", {{"contract", m_contract}}));
        QVERIFY(window);
        ViewHarness::click(ViewHarness::find(window, "tab_Module"));
        QTRY_COMPARE(moduleTitles(window).size(), 3);
        const QStringList before = moduleTitles(window);
        // Waiting past the double-click interval keeps the press on the handle from pairing with
        // the earlier tab click as a double click.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);

        QQuickItem *handle = ViewHarness::find(ViewHarness::find(window, "modul_0"), "dragHandle");
        const QPoint start = ViewHarness::centreOf(handle);
        const QPoint target = ViewHarness::centreOf(ViewHarness::find(window, "modul_2"));
        // Moves in 20 steps of 10 ms from the first card's handle down to the third card's centre,
        // keeping x fixed, then releases there.
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 20; ++step)
            QTest::mouseMove(window, QPoint(start.x(), start.y() + (target.y() - start.y()) * step / 20), 10);
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(start.x(), target.y()), 10);

        // Dropping the first card on the third moves it to the end: [1, 2, 0] in terms of the old
        // positions.
        const QStringList after{before.at(1), before.at(2), before.at(0)};
        QTRY_COMPARE(moduleTitles(window), after);
        QTRY_COMPARE(storedTitles(contractId), after);
    }

    // The detail page by keyboard alone: Ctrl+Tab and Ctrl+Shift+Tab walk the tabs round; Tab
    // reaches the module list on its first card, ringed; Enter opens it; Ctrl+Down and Ctrl+Up
    // move it as a drop does, on the server too, the focus going with it (a second press while
    // the first is on its way waits for it); Delete asks first,
    // Enter does not answer that question and Escape keeps the module; "Adaugă modul" and its
    // list dialog attach a module from the keys.
    void detailPageByKeyboard()
    {
        // A contract of its own, so the moves and removals below leave the shared contract's
        // modules untouched.
        const QVariantMap contract = contractWithModules(QStringLiteral("126"));
        const int contractId = contract.value("id").toInt();
        QQuickWindow *window = m_harness.load(windowWith("ContractDetailScreen", {{"contract", contract}}));
        QVERIFY(window);
        QQuickItem *tabs = ViewHarness::find(window, "detailTabs");
        const auto tabIs = [&](int index) { return tabs->property("currentIndex").toInt() == index; };
        // Ctrl+Tab goes from tab 0 to 1, then on to 2 and round to 0. Ctrl+Shift+Tab (delivered as
        // Backtab) goes from 0 back to 2 and then to 1, the module tab, which loads the cards.
        QTest::keyClick(window, Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY(tabIs(1));
        QTest::keyClick(window, Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY(tabIs(0));
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(tabIs(2));
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(tabIs(1));
        QTRY_COMPARE(moduleTitles(window).size(), 3);
        const QStringList before = moduleTitles(window);

        // Tab is pressed until any module card holds the focus; that card must be the first.
        QVERIFY(ViewHarness::tabTo(window, [&](QQuickItem *) { return !focusedModule(window).isEmpty(); }));
        QCOMPARE(focusedModule(window), QStringLiteral("modul_0"));
        QTRY_VERIFY(ViewHarness::ringSurrounds(window, ViewHarness::find(window, "modul_0")));
        // Enter on a card shows its text.
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(ViewHarness::find(ViewHarness::find(window, "modul_0"), "moduleText")->isVisible());

        // Ctrl+Down swaps the first card with the second, giving [1, 0, 2], and the focus follows
        // the moved card to modul_1.
        QTest::keyClick(window, Qt::Key_Down, Qt::ControlModifier);
        const QStringList moved{before.at(1), before.at(0), before.at(2)};
        QTRY_COMPARE(moduleTitles(window), moved);
        QTRY_COMPARE(focusedModule(window), QStringLiteral("modul_1"));
        QTRY_COMPARE(storedTitles(contractId), moved);
        QTest::keyClick(window, Qt::Key_Up, Qt::ControlModifier);
        QTRY_COMPARE(moduleTitles(window), before);
        QTRY_COMPARE(focusedModule(window), QStringLiteral("modul_0"));
        QTRY_COMPARE(storedTitles(contractId), before);
        // Two moves pressed at once: the second waits for the first, and both reach the server.
        QTest::keyClick(window, Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Down, Qt::ControlModifier);
        // Two moves down from the first position: [1, 0, 2] and then [1, 2, 0], with the focus on
        // the last card.
        const QStringList last{before.at(1), before.at(2), before.at(0)};
        QTRY_COMPARE(moduleTitles(window), last);
        QTRY_COMPARE(focusedModule(window), QStringLiteral("modul_2"));
        QTRY_COMPARE(storedTitles(contractId), last);
        // Home moves only the focus, to the first card, and changes no order.
        QTest::keyClick(window, Qt::Key_Home);
        QCOMPARE(focusedModule(window), QStringLiteral("modul_0"));

        // Delete asks for confirmation. Return is pressed while the question is open, then Escape
        // closes it, and the server must still hold all three modules.
        QTest::keyClick(window, Qt::Key_Delete);
        QQuickItem *yes = confirmButton(window, "confirmYes");
        QVERIFY(yes);
        QCOMPARE(ViewHarness::accessibleName(yes), QStringLiteral("Da, elimină"));
        QTest::qWait(300); // the opening transition
        QTest::keyClick(window, Qt::Key_Return);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!ViewHarness::find(window, "confirmYes"));
        QCOMPARE(storedTitles(contractId), last);
        QTRY_COMPARE(focusedModule(window), QStringLiteral("modul_0"));

        // This time the confirm button is reached with at most three Tab presses and pressed with
        // Space, which removes the focused first card.
        QTest::keyClick(window, Qt::Key_Delete);
        QVERIFY(confirmButton(window, "confirmYes"));
        QTest::qWait(300);
        QVERIFY(ViewHarness::tabTo(
            window, [](QQuickItem *item) { return item->objectName() == "confirmYes"; }, 3));
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_COMPARE(moduleTitles(window), last.mid(1));
        QCOMPARE(storedTitles(contractId), last.mid(1));
        // The removed card's place is taken by the next one, which has the focus.
        QTRY_COMPARE(focusedModule(window), QStringLiteral("modul_0"));

        // After the removal the dialog's first entry is the removed module, and Enter attaches it
        // at the end of the list.
        QVERIFY(ViewHarness::tabTo(
            window, [](QQuickItem *item) { return item->objectName() == "addModuleButton"; }, 4, true));
        QTest::keyClick(window, Qt::Key_Space);
        QQuickItem *entry = nullptr;
        QTRY_VERIFY((entry = ViewHarness::find(window, "choice_0")) && entry->hasActiveFocus());
        QCOMPARE(ViewHarness::accessibleName(entry), last.at(0));
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(storedTitles(contractId), last.mid(1) + last.mid(0, 1));
        QTRY_COMPARE(moduleTitles(window), last.mid(1) + last.mid(0, 1));
    }

    // The preview by keyboard alone: the buttons' tooltips name their keys; Ctrl+S saves (the
    // server holds the content), Ctrl+E edits again, Ctrl+P and Ctrl+Shift+W write the PDF and
    // the Word file on the Desktop; Escape with an unsaved edit asks before leaving, and Escape
    // on that question stays, the edit and the focus where they were.
    void previewByKeyboard()
    {
        // The test desktop gives the PDF and Word exports a directory of their own. The guard
        // reinstalls the shell ports without it, even on an early return.
        DesktopUnderTest desktop;
        QmlPorts *shell = QmlPorts::instance();
        Ports::install({.messenger = shell, .navigator = shell, .dialogs = shell, .desktop = &desktop.platform()});
        const auto restore = qScopeGuard([shell] { Ports::install({shell, shell, shell}); });
        const QVariantMap contract = contractWithModules(QStringLiteral("127"));
        const int contractId = contract.value("id").toInt();
        // The page gets the server's module list for this contract as its "module" property.
        const QVariantList module =
            await(ContracteService::getContractModule(contractId)).data().toArray().toVariantList();
        QQuickWindow *window =
            show("ContractPreviewScreen", {{"contract", contract}, {"module", module}, {"client", m_client}},
                 "previewLoading");
        QVERIFY(window);
        QQuickItem *chip = ViewHarness::find(window, "statusChip");
        QCOMPARE(ViewHarness::accessibleName(chip), QString::fromUtf8("Ciornă"));
        // Each button's tooltip must name its shortcut.
        for (const auto &[name, tooltip] :
             {std::pair{"editButton", "Editează contractul (Ctrl+E)"},
              std::pair{"saveButton", "Salvează conținutul (Ctrl+S)"}, std::pair{"pdfButton", "PDF (Ctrl+P)"},
              std::pair{"wordButton", "Word (Ctrl+Shift+W)"}})
            QCOMPARE(attached(ViewHarness::find(window, name), "ToolTip.text").toString(), QString::fromUtf8(tooltip));

        // Assembled from its modules, the document opens for editing: Ctrl+S saves it.
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        // "Salvat" on the chip and content on the server both show that the save went through.
        QTRY_COMPARE(ViewHarness::accessibleName(chip), QStringLiteral("Salvat"));
        QVERIFY(await(ContracteService::getContractContent(contractId)).has_value());
        // Ctrl+E makes the document editable again, and the chip goes back to the draft label.
        QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier);
        QTRY_COMPARE(ViewHarness::accessibleName(chip), QString::fromUtf8("Ciornă"));

        // Lists the files on the test desktop sorted by name, so "docx" comes before "pdf".
        const auto written = [&] { return QDir(desktop.desktopPath()).entryList(QDir::Files, QDir::Name); };
        QTest::keyClick(window, Qt::Key_P, Qt::ControlModifier);
        QTRY_COMPARE(written(), QStringList{"Contract_127.pdf"});
        QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(written(), (QStringList{"Contract_127.docx", "Contract_127.pdf"}));

        // The section is focused directly, and Ctrl+End puts the cursor at the end of its text
        // before typing.
        QQuickItem *section = ViewHarness::find(window, "section_0");
        section->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
        ViewHarness::type(window, " nou");
        QTest::keyClick(window, Qt::Key_Escape);
        QQuickItem *stay = confirmButton(window, "confirmNo");
        QVERIFY(stay);
        QCOMPARE(ViewHarness::accessibleName(stay), QString::fromUtf8("Rămân"));
        QTest::qWait(300); // the opening transition
        // Escape on the question keeps the page: the typed text and the focus must both still be
        // there.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!ViewHarness::find(window, "confirmNo"));
        QVERIFY(textOf(section).endsWith(QStringLiteral(" nou")));
        QVERIFY(section->hasActiveFocus());
    }

    void typingInASectionAndSavingRoundTrips()
    {
        const int contractId = m_contract.value("id").toInt();
        const QVariantList module =
            await(ContracteService::getContractModule(contractId)).data().toArray().toVariantList();
        QQuickWindow *window =
            show("ContractPreviewScreen", {{"contract", m_contract}, {"module", module}, {"client", m_client}},
                 "previewLoading");
        QVERIFY(window);
        QCOMPARE(textOf(ViewHarness::find(window, "pageTitle")), QStringLiteral("Vizionare contract"));
        QCOMPARE(textOf(ViewHarness::find(window, "pageHeading")),
                 QStringLiteral("Contract prestări servicii informatice"));
        // The number line is built from numarContract and dataInceput, with "2025-01-31" shown as
        // "31-01-2025".
        QCOMPARE(textOf(ViewHarness::find(window, "numberLine")), QStringLiteral("NR: 125 din 31-01-2025"));
        QQuickItem *chip = ViewHarness::find(window, "statusChip");
        QCOMPARE(ViewHarness::accessibleName(chip), QString::fromUtf8("Ciornă"));
        for (const auto &[name, accessible] :
             {std::pair{"saveButton", "Salvează conținutul"}, std::pair{"pdfButton", "PDF"},
              std::pair{"wordButton", "Word"}, std::pair{"signatureButton", "Semnătură & Ștampilă"}})
            QCOMPARE(ViewHarness::accessibleName(ViewHarness::find(window, name)), QString::fromUtf8(accessible));

        QQuickItem *section = ViewHarness::find(window, "section_0");
        // The placeholder {{client_denumire}} in the module text is shown filled with the client's
        // name, e.g. "Părțile cu Acme SRL".
        QVERIFY(textOf(section).endsWith(QStringLiteral("cu Acme SRL")));
        ViewHarness::click(section);
        QTRY_VERIFY(section->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
        ViewHarness::type(window, " si anexe");
        QQuickItem *beneficiar = ViewHarness::find(window, "signatory_beneficiar");
        QCOMPARE(ViewHarness::accessibleName(beneficiar), QStringLiteral("Beneficiar"));
        QCOMPARE(textOf(beneficiar), QStringLiteral("Acme SRL"));

        // After saving, the save button hides, the edit button shows and the section becomes
        // read-only.
        ViewHarness::click(ViewHarness::find(window, "saveButton"));
        QTRY_COMPARE(ViewHarness::accessibleName(chip), QStringLiteral("Salvat"));
        QVERIFY(!ViewHarness::find(window, "saveButton")->isVisible());
        QVERIFY(ViewHarness::find(window, "editButton")->isVisible());
        QCOMPARE(section->property("readOnly").toBool(), true);
        const std::optional<QJsonArray> stored = await(ContracteService::getContractContent(contractId));
        QVERIFY(stored);
        // The server stores the filled-in text plus the typing, not the placeholder.
        QVERIFY(stored->at(0).toObject().value("continut").toString().endsWith(QStringLiteral("cu Acme SRL si anexe")));
    }

    // A saved text with no-break spaces, CRLF and a line separator, which the section field
    // shows normalised: opened, nothing counts as modified; saved without typing, the server
    // holds the same bytes; typed into, only the typed stretch changes.
    void textNobodyTouchedStaysByteForByte()
    {
        const int contractId = m_contract.value("id").toInt();
        // No-break spaces, a CRLF and a U+2028 line separator; the second saved entry is the
        // signatories object flagged "_semnatari".
        const QString text = u"Suma de 10\u00A0000 RON,\r\nnr.\u00A012.\u2028Semnat"_qs;
        const QJsonArray saved{QJsonObject{{"titlu", "Plata"}, {"continut", text}},
                               QJsonObject{{"_semnatari", true},
                                           {"prestator", u"Firma\u00A0SRL"_qs},
                                           {"beneficiar", "Acme SRL"},
                                           {"beneficiar_functie", ""},
                                           {"aplica_semnatura", false},
                                           {"aplica_stampila", false}}};
        QVERIFY(await(ContracteService::saveContractContent(contractId, saved)).success());
        const auto storedContent = [&] {
            return await(ContracteService::getContractContent(contractId)).value_or(QJsonArray());
        };
        const QJsonArray before = storedContent();
        // The server returns the text exactly as saved, which is the baseline for the comparisons
        // below.
        QCOMPARE(before.at(0).toObject().value("continut").toString(), text);

        QQuickWindow *window =
            show("ContractPreviewScreen", {{"contract", m_contract}, {"client", m_client}}, "previewLoading");
        QVERIFY(window);
        QQuickItem *section = ViewHarness::find(window, "section_0");
        // The field shows EditedText::shown of the stored text, not the raw characters.
        QCOMPARE(textOf(section), EditedText::shown(text));
        QQuickItem *chip = ViewHarness::find(window, "statusChip");
        // The short wait gives any change signal time to arrive; the chip must still read
        // "Salvat", so showing normalised text does not count as an edit.
        QTest::qWait(50);
        QCOMPARE(ViewHarness::accessibleName(chip), QStringLiteral("Salvat"));

        ViewHarness::click(ViewHarness::find(window, "editButton"));
        QTRY_COMPARE(section->property("readOnly").toBool(), false);
        ViewHarness::click(ViewHarness::find(window, "saveButton"));
        QTRY_COMPARE(ViewHarness::accessibleName(chip), QStringLiteral("Salvat"));
        // A save without typing must leave the stored array equal to before, signatories included.
        QCOMPARE(storedContent(), before);

        ViewHarness::click(ViewHarness::find(window, "editButton"));
        QTRY_COMPARE(section->property("readOnly").toBool(), false);
        ViewHarness::click(section);
        QTRY_VERIFY(section->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
        ViewHarness::type(window, " azi");
        ViewHarness::click(ViewHarness::find(window, "saveButton"));
        QTRY_COMPARE(ViewHarness::accessibleName(chip), QStringLiteral("Salvat"));
        const QJsonArray after = storedContent();
        // Only the appended " azi" differs, so the no-break spaces, CRLF and line separator of the
        // untouched part survive, and the signatories entry is unchanged.
        QCOMPARE(after.at(0).toObject().value("continut").toString(), text + " azi");
        QCOMPARE(after.at(1), before.at(1));
    }

    // The page as it is laid out: the sheet over its shadow, the sections at a line height of
    // 1.6 (paragraphs typed later too, with nothing to undo but the typing), and 28 points
    // after the last section's own 20 before the divider, which stands 20 above the signatures;
    // a letter has no divider.
    void thePageLayout_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("firstSignatory");
        // The contract's signatures start at signatory_prestator and the letter's at
        // signatory_functie.
        QTest::newRow("contract") << "ContractPreviewScreen"
                                  << "contract"
                                  << "signatory_prestator";
        QTest::newRow("adresa") << "AdresaPreviewScreen"
                                << "adresa"
                                << "signatory_functie";
    }
    void thePageLayout()
    {
        QFETCH(QString, page);
        QFETCH(QString, argument);
        QFETCH(QString, firstSignatory);
        // A document of its own, whose content was never saved: the page is made from these.
        QVariantMap record;
        // A contract gets its own copy with modules; a letter gets a copy of the shared one
        // numbered "13".
        if (argument == "contract") {
            record = contractWithModules(QStringLiteral("128"));
        } else {
            Adresa a = Adresa::fromJson(QJsonObject::fromVariantMap(m_adresa));
            a.numarAdresa = QStringLiteral("13");
            a.id = idOf(await(AdreseService::addAdresa(a)));
            record = a.toDisplayJson().toVariantMap();
        }
        // The modules are passed in directly: the first section has two paragraphs and the second
        // has one, so heights are checked per paragraph.
        const QVariantList module{QVariantMap{{"modul_id", 1}, {"titlu", "Unu"}, {"continut", "Primul\nal doilea"}},
                                  QVariantMap{{"modul_id", 2}, {"titlu", "Doi"}, {"continut", "Text"}}};
        QQuickWindow *window = show(page, {{argument, record}, {"module", module}}, "previewLoading");
        QVERIFY(window);
        // Waiting for polish lets the layout settle before any geometry is measured.
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QQuickItem *sheet = ViewHarness::find(window, "sheet");
        QQuickItem *shadow = ViewHarness::find(window, "sheetShadow");
        QVERIFY(shadow && shadow->isVisible());
        // The shadow must cover the sheet's exact rectangle, have some elevation, and draw beneath
        // it: no higher z and earlier among the same parent's children.
        QCOMPARE(sceneRect(shadow), sceneRect(sheet));
        QVERIFY(shadow->property("elevation").toInt() > 0);
        QVERIFY(shadow->z() <= sheet->z() &&
                shadow->parentItem()->childItems().indexOf(shadow) < shadow->parentItem()->childItems().indexOf(sheet));

        QQuickItem *first = ViewHarness::find(window, "section_0");
        QQuickItem *last = ViewHarness::find(window, "section_1");
        // 160 is a proportional height of 1.6 on every paragraph.
        QTRY_COMPARE(lineHeights(first), (QList<qreal>{160, 160}));
        QTRY_COMPARE(lineHeights(last), QList<qreal>{160});
        // Applying the line height must not be an undoable step, or undoing the typing below would
        // remove it.
        QVERIFY(!first->property("canUndo").toBool());

        const qreal afterSections = sceneRect(last).bottom();
        const QRectF signatures = sceneRect(ViewHarness::find(window, firstSignatory));
        QQuickItem *divider = ViewHarness::find(window, "signatureDivider");
        QCOMPARE(divider->isVisible(), argument != "adresa");
        if (divider->isVisible()) {
            // 48 is the 28 after the sections plus the last section's own 20 before the divider;
            // the signatures then start 20 below the divider.
            QCOMPARE(sceneRect(divider).top() - afterSections, 48.0);
            QCOMPARE(signatures.top() - sceneRect(divider).bottom(), 20.0);
        } else {
            // Without a divider, the letter's signatures take the divider's place, 48 below the
            // sections.
            QCOMPARE(signatures.top() - afterSections, 48.0);
        }

        // A paragraph typed keeps the height; undoing takes back the typing and nothing else.
        ViewHarness::click(first);
        QTRY_VERIFY(first->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
        // Return starts a new paragraph, which must get the same 160.
        QTest::keyClick(window, Qt::Key_Return);
        ViewHarness::type(window, "nou");
        QTRY_COMPARE(lineHeights(first), (QList<qreal>{160, 160, 160}));
        // Undo is repeated until nothing is left; the original text and two 160 paragraphs must
        // remain, so the height was never an undo step.
        while (first->property("canUndo").toBool())
            QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(textOf(first), QStringLiteral("Primul\nal doilea"));
        QCOMPARE(lineHeights(first), (QList<qreal>{160, 160}));
    }

    // Titles, names and texts from the server show as they are written, wherever they appear:
    // tags in a title render nothing and an image it names is never fetched.
    void textsFromTheServerShowAsPlainText()
    {
        RecordingPeer images;
        // The peer answers a single image request with a 2×2 PNG, and records every request made
        // to it.
        images.enqueue({.contentType = "image/png", .body = TestFiles::solidPng({2, 2}, Qt::black)});
        const QString marker = QStringLiteral("<b>X</b>");
        // The text combines a bold tag and an image tag that points at the peer.
        const QString written = marker + QStringLiteral("<img src=\"%1/x.png\">").arg(images.baseUrl().toString());
        const auto requested = [&](const QByteArray &path) {
            return std::any_of(images.requests().cbegin(), images.requests().cend(),
                               [&](const RecordingPeer::Request &request) { return request.target == path; });
        };
        // textsHolding finds the texts under the window that contain the marker and lists those
        // rendered as rich text. None may be rich, and at least the given number must be found.
        const auto allPlain = [&](QQuickWindow *window, int atLeast) {
            const ViewHarness::TextsHolding texts = ViewHarness::textsHolding(window->contentItem(), marker);
            QVERIFY2(texts.rich.isEmpty(), qPrintable(texts.rich.join(u", ")));
            QVERIFY2(texts.count >= atLeast, qPrintable(QString::number(texts.count)));
        };

        Client client;
        client.denumire = written;
        client.id = idOf(await(ContracteService::addClient(client)));
        const int modul = idOf(await(ContracteService::addModul({.titlu = written, .continut = written})));
        Contract c;
        c.clientId = *client.id;
        c.numarContract = QStringLiteral("129");
        c.titlu = written;
        c.dataInceput = QStringLiteral("2025-01-31");
        c.observatii = written;
        c.id = idOf(await(ContracteService::addContract(c)));
        QVERIFY(await(ContracteService::setContractModule(*c.id, {{modul, 0}})).success());
        DocumentConex document;
        document.contractId = *c.id;
        document.tipDocument = QStringLiteral("anexa");
        document.titlu = written;
        document.status = QStringLiteral("draft");
        QVERIFY(await(ContracteService::addDocument(document)).success());
        QVariantMap contract; // as the register hands it on, with its client's name
        // The contract is taken from the list so its map carries the client's name, as the
        // register passes it to the detail page.
        for (const Contract &stored : await(ContracteService::getContracte()))
            if (stored.id == c.id)
                contract = stored.toDisplayJson().toVariantMap();

        // The title bar, the client and remarks rows, the module's title and text, the document.
        QQuickWindow *detail = m_harness.load(windowWith("ContractDetailScreen", {{"contract", contract}}));
        QVERIFY(detail);
        ViewHarness::click(ViewHarness::find(detail, "tab_Module"));
        QTRY_COMPARE(moduleTitles(detail).size(), 1);
        ViewHarness::click(ViewHarness::find(detail, "tab_Documente"));
        QTRY_VERIFY(ViewHarness::find(detail, "document_0"));
        // Six places are expected: the title bar, the client and remarks rows, the module's title
        // and text, and the document.
        allPlain(detail, 6);

        // A PV's heading and its section's title and text; a letter's recipient and subject.
        ProcesVerbal pv = ProcesVerbal::fromJson(QJsonObject::fromVariantMap(m_pv));
        pv.titlu = written;
        Adresa a = Adresa::fromJson(QJsonObject::fromVariantMap(m_adresa));
        a.subiect = written;
        a.destinatar = written;
        // A module whose title and text are both the marked text, for the two previews below.
        const QVariantList module{QVariantMap{{"modul_id", modul}, {"titlu", written}, {"continut", written}}};
        QQuickWindow *pvPage = show("ProcesVerbalPreviewScreen",
                                    {{"pv", pv.toDisplayJson().toVariantMap()}, {"module", module}}, "previewLoading");
        QVERIFY(pvPage);
        // Three places in the PV preview, four in the letter preview, as the comment above lists.
        allPlain(pvPage, 3);
        QQuickWindow *letterPage =
            show("AdresaPreviewScreen", {{"adresa", a.toDisplayJson().toVariantMap()}, {"module", module}},
                 "previewLoading");
        QVERIFY(letterPage);
        allPlain(letterPage, 4);

        // A rich text loaded after them fetches its image: by then theirs would have been asked for.
        QVERIFY(m_harness.load(QStringLiteral(R"(
            import QtQuick
            Window { visible: true; width: 100; height: 100; Text { text: '<img src="%1/control.png">' } })")
                                   .arg(images.baseUrl().toString())
                                   .toUtf8()));
        QTRY_VERIFY(requested("/control.png"));
        // The control image was requested after the pages had loaded, so a request for x.png would
        // have arrived by then.
        QVERIFY(!requested("/x.png"));
    }

    void letterAndPvPreviewsLoad_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("numberItem");
        QTest::addColumn<QString>("numberLine");
        // The PV number line carries its date as day-month-year, while the letter's number item
        // shows the number alone.
        QTest::newRow("pv") << "ProcesVerbalPreviewScreen"
                            << "pv"
                            << "Vizionare proces verbal"
                            << "numberLine"
                            << "Nr. 45 din 28-02-2025";
        QTest::newRow("adresa") << "AdresaPreviewScreen"
                                << "adresa"
                                << "Vizionare adresă"
                                << "letterNumber"
                                << "Nr. 12";
    }
    void letterAndPvPreviewsLoad()
    {
        QFETCH(QString, page);
        QFETCH(QString, argument);
        QFETCH(QString, title);
        QFETCH(QString, numberItem);
        QFETCH(QString, numberLine);
        // These pages are read-only here, so the shared seeded records are used.
        const QVariantMap record = argument == "pv" ? m_pv : m_adresa;
        // The module list is passed in directly, so section_0 shows "Text" whatever the server
        // holds.
        const QVariantList module{QVariantMap{{"modul_id", 1}, {"titlu", "Conținut"}, {"continut", "Text"}}};
        QQuickWindow *window = show(page, {{argument, record}, {"module", module}}, "previewLoading");
        QVERIFY(window);
        QCOMPARE(textOf(ViewHarness::find(window, "pageTitle")), title);
        QQuickItem *number = ViewHarness::find(window, numberItem);
        QVERIFY(number->isVisible());
        QCOMPARE(textOf(number), numberLine);
        QCOMPARE(textOf(ViewHarness::find(window, "section_0")), QStringLiteral("Text"));
        // Only the letter shows a recipient, and its signatory is labelled "Nume semnatar".
        if (argument == "adresa") {
            QCOMPARE(textOf(ViewHarness::find(window, "recipient")), QStringLiteral("Primăria Florești"));
            QCOMPARE(ViewHarness::accessibleName(ViewHarness::find(window, "signatory_semnatar")),
                     QStringLiteral("Nume semnatar"));
        }
    }
};

// Unlike the record tests, this creates a full application, which the windows it loads need.
QTEST_MAIN(DocumentViewsTest)
#include "document_views_test.moc"
