// The six list screens load offscreen with their bindings resolved, show the demo's records,
// filter their cards as the user types, open their forms, and let module cards be dragged.
#include "app_on_server.h"
#include "await.h"
#include "test_server.h"
#include "view_harness.h"
#include "wait.h"

#include <QDir>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTemporaryDir>

#include "mechanisms/register_state.h"
#include "services/adrese_service.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/contracte_service.h"
#include "services/procese_verbale_service.h"

namespace {

QByteArray windowWith(const QString &screen)
{
    return QStringLiteral(R"(
        import QtQuick
        import QtQuick.Controls
        import Scrivela
        ApplicationWindow { width: 1000; height: 720; %1 { anchors.fill: parent } DialogHost {} FocusRing {} })")
        .arg(screen)
        .toUtf8();
}

// The card list is the item named "cards"; every helper below finds it again on each call.
QQuickItem *listOf(QQuickWindow *window)
{
    return ViewHarness::find(window, QStringLiteral("cards"));
}

// The card (RecordCard) that the list shows at a row, created or not.
QQuickItem *cardAt(QQuickItem *list, int row)
{
    // itemAtIndex is called through the meta-object system. It returns null for a row whose
    // delegate has not been created, and cardAt then returns null too.
    QQuickItem *slot = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, slot), Q_ARG(int, row));
    // Each delegate slot wraps its card, and the card is found inside the slot by the name "card".
    return slot ? ViewHarness::find(slot, QStringLiteral("card")) : nullptr;
}

// The titles of the cards on screen, top to bottom.
QStringList visibleTitles(QQuickWindow *window)
{
    // An empty list is returned when the list is hidden, which is how an empty or unmatched screen
    // appears. Rows without a created card are skipped, so only created cards count.
    QQuickItem *list = listOf(window);
    QStringList titles;
    if (!list || !list->isVisible())
        return titles;
    // The count is read again on each pass, so the loop follows a list whose model changes while
    // it runs.
    for (int row = 0; row < list->property("count").toInt(); ++row)
        if (QQuickItem *card = cardAt(list, row))
            titles.append(card->property("titlu").toString());
    return titles;
}

// Yields 0 when the answer carries no new id.
int idOf(const Envelope &answer)
{
    return idNou(answer).value_or(0);
}

// A fresh subscriber's register: a draft and a finished document of one kind, for one client.
void addTwoDocuments(const QString &screen)
{
    // Doc 1 is the draft and Doc 2 the finished document. Their dates are built as "2025-05-0" +
    // numar, so Doc 1 gets 2025-05-01 and Doc 2 gets 2025-05-02, which makes Doc 2 the newer one.
    // Any screen other than contracts and PVs gets letters.
    const int client = idOf(await(ContracteService::addClient({.denumire = QStringLiteral("Acme SRL")})));
    // Each pair is a number and whether that document is the draft.
    for (const auto &[numar, draft] : {std::pair{QStringLiteral("1"), true}, std::pair{QStringLiteral("2"), false}}) {
        if (screen == QLatin1String("ContracteListScreen")) {
            Contract c;
            c.clientId = client;
            c.numarContract = numar;
            c.titlu = QStringLiteral("Doc ") + numar;
            c.dataInregistrare = QStringLiteral("2025-05-0") + numar;
            c.dataInceput = QStringLiteral("2025-05-01");
            // Only the periodicity and status differ between the two contracts; the finished one
            // is "reziliat", which matches the chip_reziliat row.
            c.tipPeriodicitate = draft ? QStringLiteral("lunar") : QStringLiteral("anual");
            c.status = draft ? QStringLiteral("draft") : QStringLiteral("reziliat");
            QVERIFY(await(ContracteService::addContract(c)).success());
        } else if (screen == QLatin1String("ProceseVerbaleListScreen")) {
            ProcesVerbal pv;
            pv.clientId = client;
            pv.numarPv = numar;
            pv.titlu = QStringLiteral("Doc ") + numar;
            pv.dataPv = QStringLiteral("2025-05-0") + numar;
            // The finished PV is "finalizat", which matches chip_finalizat.
            pv.status = draft ? QStringLiteral("draft") : QStringLiteral("finalizat");
            QVERIFY(await(ProceseVerbaleService::addProcesVerbal(pv)).success());
        } else {
            Adresa a;
            a.clientId = client;
            a.numarAdresa = numar;
            a.subiect = QStringLiteral("Doc ") + numar;
            a.dataAdresa = QStringLiteral("2025-05-0") + numar;
            // The finished letter is "arhivata", which matches chip_arhivata.
            a.status = draft ? QStringLiteral("draft") : QStringLiteral("arhivata");
            QVERIFY(await(AdreseService::addAdresa(a)).success());
        }
    }
}

// The row of the card that has the focus, -1 when no card has it.
int focusedRow(QQuickWindow *window)
{
    // The loop stops at once when there is no list. Only created cards are checked, and the first
    // one holding active focus gives the row.
    QQuickItem *list = listOf(window);
    for (int row = 0; list && row < list->property("count").toInt(); ++row)
        if (QQuickItem *card = cardAt(list, row); card && card->hasActiveFocus())
            return row;
    return -1;
}

// The card an item lies in (the card itself or one of its buttons), else null.
QQuickItem *cardOf(QQuickItem *item)
{
    // Walks up the parent chain until an item named "card" is found, so a button inside a card
    // maps back to that card.
    for (QQuickItem *at = item; at; at = at->parentItem())
        if (at->objectName() == QLatin1String("card"))
            return at;
    return nullptr;
}
// Used as the predicate for ViewHarness::tabTo, both directly and inside lambdas.
bool inACard(QQuickItem *item)
{
    return cardOf(item) != nullptr;
}

} // namespace

// Under Session::DemoEachTest the tests see the demo records unless they call logInFresh first.
class ListViewsTest : public ViewTest {
    Q_OBJECT

public:
    ListViewsTest() : ViewTest(Session::DemoEachTest) {}

private:
    // Unlike the form test, loadSettled is given only the QML source, with no object name to wait
    // on.
    QQuickWindow *show(const QString &screen) { return m_harness.loadSettled(windowWith(screen)); }

private Q_SLOTS:
    // count is the number of cards created on the first screen. An empty second line in firstCard
    // means the card's detail text is not compared, as for the module catalogues.
    void screensShowTheirRecords_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("searchable");
        QTest::addColumn<QStringList>("firstCard"); // title and second line
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("emptyText");
        QTest::newRow("clients") << QStringLiteral("ClientiScreen") << true
                                 << QStringList{QStringLiteral("Cabinet Medical Dr. Pop Maria"),
                                                QStringLiteral("32145698 • Cluj-Napoca • Cluj")}
                                 << 4 << QStringLiteral("Niciun client");
        QTest::newRow("categories") << QStringLiteral("CategoriiScreen") << true
                                    << QStringList{QStringLiteral("Consultanță"),
                                                   QStringLiteral("servicii de consultanță în securitatea informatică")}
                                    << 3 << QStringLiteral("Nicio categorie");
        QTest::newRow("services") << QStringLiteral("ServiciiScreen") << false
                                  << QStringList{QStringLiteral("Instalare stație de lucru"),
                                                 QStringLiteral("buc • 300.0 RON")}
                                  << 4 << QStringLiteral("Niciun serviciu");
        QTest::newRow("contract modules")
            << QStringLiteral("ModuleScreen") << false << QStringList{QStringLiteral("Părțile contractante"), QString()}
            << 6 << QStringLiteral("Niciun modul");
        QTest::newRow("PV modules") << QStringLiteral("ModulePvScreen") << false
                                    << QStringList{QStringLiteral("Părțile"), QString()} << 3
                                    << QStringLiteral("Niciun modul PV");
        QTest::newRow("letter modules") << QStringLiteral("ModuleAdresaScreen") << false
                                        << QStringList{QStringLiteral("Destinatar"), QString()} << 3
                                        << QStringLiteral("Niciun modul adresă");
    }

    void screensShowTheirRecords()
    {
        QFETCH(QString, screen);
        QFETCH(bool, searchable);
        QFETCH(QStringList, firstCard);
        QFETCH(int, count);
        QQuickWindow *window = show(screen);
        QVERIFY(window);
        // Checked again after loading, before any field is compared.
        QVERIFY(ViewHarness::isSettled(window));

        QCOMPARE(ViewHarness::find(window, QStringLiteral("searchField"))->isVisible(), searchable);
        QVERIFY(!ViewHarness::find(window, QStringLiteral("emptyText"))->isVisible());
        QVERIFY(ViewHarness::find(window, QStringLiteral("addButton"))->isVisible());
        // The 720-high window must create all of a screen's cards for this count to match, up to
        // the six contract modules.
        QCOMPARE(visibleTitles(window).size(), count);
        QQuickItem *card = cardAt(listOf(window), 0);
        QCOMPARE(card->property("titlu").toString(), firstCard.at(0));
        // Module rows leave the second line empty, so their detail text goes unchecked.
        if (!firstCard.at(1).isEmpty())
            QCOMPARE(ViewHarness::find(card, QStringLiteral("cardDetail"))->property("text").toString(),
                     firstCard.at(1));
        // ModuleScreen, ModulePvScreen and ModuleAdresaScreen all start with "Module". Only those
        // show the badge and the drag handle, and only they and the clients show a delete button.
        const bool module = screen.startsWith(QLatin1String("Module"));
        QCOMPARE(ViewHarness::find(card, QStringLiteral("badge"))->isVisible(), module);
        QCOMPARE(ViewHarness::find(card, QStringLiteral("dragHandle"))->isVisible(), module);
        QCOMPARE(ViewHarness::find(card, QStringLiteral("deleteButton"))->isVisible(),
                 module || screen == QLatin1String("ClientiScreen"));
    }

    // The same rows are reused, but the test body fetches only the screen and the empty text.
    void emptyScreensSayWhy_data() { screensShowTheirRecords_data(); }
    void emptyScreensSayWhy()
    {
        QFETCH(QString, screen);
        QFETCH(QString, emptyText);
        // A fresh account has no records, so each screen shows its own empty text instead of the
        // list.
        QVERIFY(logInFresh());
        QQuickWindow *window = show(screen);
        QVERIFY(window);
        QQuickItem *empty = ViewHarness::find(window, QStringLiteral("emptyText"));
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->property("text").toString(), emptyText);
        QVERIFY(!listOf(window)->isVisible());
    }

    void typingFiltersTheCards_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        // Lower-case "napoca" has to match "Cluj-Napoca" and the upper-case e-mail has to match
        // too, so the filter ignores case.
        QTest::newRow("clients by town") << QStringLiteral("ClientiScreen") << QStringLiteral("napoca")
                                         << QStringList{QStringLiteral("Cabinet Medical Dr. Pop Maria"),
                                                        QStringLiteral("SC Alfa Construct SRL")};
        QTest::newRow("clients by e-mail") << QStringLiteral("ClientiScreen") << QStringLiteral("OFFICE@BETA")
                                           << QStringList{QStringLiteral("SC Beta Logistic SRL")};
        QTest::newRow("categories by description") << QStringLiteral("CategoriiScreen") << QStringLiteral("lunare")
                                                   << QStringList{QStringLiteral("Prestări servicii IT")};
    }

    void typingFiltersTheCards()
    {
        QFETCH(QString, screen);
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        QQuickWindow *window = show(screen);
        QVERIFY(window);
        // The unfiltered titles are kept so the list can be compared in full once the search is
        // cleared.
        const QStringList all = visibleTitles(window);
        auto *search = ViewHarness::find(window, QStringLiteral("searchField"));
        auto *clear = ViewHarness::find(window, QStringLiteral("clearSearch"));
        // The clear button stays hidden while the search field is empty.
        QVERIFY(!clear->isVisible());

        search->forceActiveFocus();
        ViewHarness::type(window, typed);
        QTRY_COMPARE(visibleTitles(window), shown);
        QVERIFY(clear->isVisible());

        // More letters that match nothing: the list gives way to "Niciun rezultat".
        ViewHarness::type(window, QStringLiteral("zzz"));
        QQuickItem *empty = ViewHarness::find(window, QStringLiteral("emptyText"));
        QTRY_VERIFY(empty->isVisible());
        QCOMPARE(empty->property("text").toString(), QStringLiteral("Niciun rezultat"));

        // × empties the field and every card comes back in its order.
        ViewHarness::click(clear);
        // The text is compared without waiting, so the click empties the field at once; the cards
        // may take longer.
        QCOMPARE(search->property("text").toString(), QString());
        QTRY_COMPARE(visibleTitles(window), all);
        QVERIFY(!clear->isVisible());
        QVERIFY(!empty->isVisible());
    }

    void draggingAModuleCardReordersTheList()
    {
        // The six contract modules of the demo account.
        QQuickWindow *window = show(QStringLiteral("ModuleScreen"));
        QVERIFY(window);
        const QStringList before = visibleTitles(window);
        QCOMPARE(before.size(), 6);
        QQuickItem *list = listOf(window);
        QQuickItem *handle = ViewHarness::find(cardAt(list, 0), QStringLiteral("dragHandle"));
        // The press starts on the first card's drag handle, and the drop aims at the centre of the
        // third card.
        const QPoint start = ViewHarness::centreOf(handle);
        const QPoint target = ViewHarness::centreOf(cardAt(list, 2));

        QTest::mousePress(window, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 20; ++step)
            QTest::mouseMove(window, QPoint(start.x(), start.y() + (target.y() - start.y()) * step / 20), 10);
        // The release happens on the target's line, keeping the starting x.
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(start.x(), target.y()), 10);

        // The first card takes the place of the card it was dropped on.
        const QStringList after{before.at(1), before.at(2), before.at(0), before.at(3), before.at(4), before.at(5)};
        QTRY_COMPARE(visibleTitles(window), after);
        // The dropped card sits in its new place, not where the pointer left it.
        QTRY_COMPARE(cardAt(list, 2)->y(), 0.0);
    }

    void clientFormsOpenFilledAndSave()
    {
        // A fresh account with one client, so the first card is "Existent" and the list holds only
        // it before the add.
        QVERIFY(logInFresh());
        QVERIFY(await(ContracteService::addClient(
                          {.denumire = QStringLiteral("Existent"), .judet = QStringLiteral("Cluj")}))
                    .success());
        QQuickWindow *window = show(QStringLiteral("ClientiScreen"));
        QVERIFY(window);

        // The edit button opens the shared draftDialog, filled from the card's client.
        ViewHarness::click(ViewHarness::find(cardAt(listOf(window), 0), QStringLiteral("editButton")));
        QObject *edit = ViewHarness::waitForDialog(window, QStringLiteral("draftDialog"));
        QVERIFY(edit);
        QCOMPARE(edit->property("title").toString(), QStringLiteral("Editează client"));
        QCOMPARE(ViewHarness::findInDialog(edit, QStringLiteral("draftSubmit"))->property("text").toString(),
                 QStringLiteral("Salvează"));
        QCOMPARE(ViewHarness::findInDialog(edit, QStringLiteral("draft_denumire"))->property("text").toString(),
                 QStringLiteral("Existent"));
        QCOMPARE(ViewHarness::findInDialog(edit, QStringLiteral("draft_judet"))->property("text").toString(),
                 QStringLiteral("Cluj"));
        // "Romania" appears although the client was added without a country, so the dialog
        // supplies it as a default.
        QCOMPARE(ViewHarness::findInDialog(edit, QStringLiteral("draft_tara"))->property("text").toString(),
                 QStringLiteral("Romania"));
        // Two fields share a row.
        QCOMPARE(ViewHarness::findInDialog(edit, QStringLiteral("draft_localitate"))->mapToScene({}).y(),
                 ViewHarness::findInDialog(edit, QStringLiteral("draft_judet"))->mapToScene({}).y());
        // The dialog is closed through its own method, and the test waits until the object is gone
        // before opening the next one.
        QMetaObject::invokeMethod(edit, "close");
        QTRY_VERIFY(!window->findChild<QObject *>(QStringLiteral("draftDialog")));

        // Waiting past the double-click interval keeps the "+" click from pairing with the earlier
        // edit click.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        ViewHarness::click(ViewHarness::find(window, QStringLiteral("addButton")));
        QObject *nou = ViewHarness::waitForDialog(window, QStringLiteral("draftDialog"));
        QVERIFY(nou);
        QCOMPARE(nou->property("title").toString(), QStringLiteral("Client nou"));
        QCOMPARE(ViewHarness::findInDialog(nou, QStringLiteral("draftSubmit"))->property("text").toString(),
                 QStringLiteral("Adaugă"));
        QCOMPARE(ViewHarness::findInDialog(nou, QStringLiteral("draft_denumire"))->property("text").toString(),
                 QString());
        QCOMPARE(ViewHarness::findInDialog(nou, QStringLiteral("draft_tara"))->property("text").toString(),
                 QStringLiteral("Romania"));
        ViewHarness::findInDialog(nou, QStringLiteral("draft_denumire"))->forceActiveFocus();
        // The name is typed into the denumire field, which was focused on the line above.
        ViewHarness::type(window, QStringLiteral("Adaugat din formular"));
        ViewHarness::click(ViewHarness::findInDialog(nou, QStringLiteral("draftSubmit")));

        // The new client is listed before the existing one, and the dialog closes once the save
        // succeeds.
        QTRY_COMPARE(visibleTitles(window),
                     (QStringList{QStringLiteral("Adaugat din formular"), QStringLiteral("Existent")}));
        QTRY_VERIFY(!window->findChild<QObject *>(QStringLiteral("draftDialog")));
    }

    // The module dialog: its three fields, the content filling the height that is left.
    void moduleFormGivesTheContentTheRemainingHeight()
    {
        // On the PV module screen, card 1 is "Servicii prestate" with order 2.
        QQuickWindow *window = show(QStringLiteral("ModulePvScreen"));
        QVERIFY(window);
        ViewHarness::click(ViewHarness::find(cardAt(listOf(window), 1), QStringLiteral("editButton")));
        QObject *dialog = ViewHarness::waitForDialog(window, QStringLiteral("draftDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("Editează modul PV"));
        QCOMPARE(ViewHarness::findInDialog(dialog, QStringLiteral("draft_titlu"))->property("text").toString(),
                 QStringLiteral("Servicii prestate"));
        QCOMPARE(ViewHarness::findInDialog(dialog, QStringLiteral("draft_ordine"))->property("text").toString(),
                 QStringLiteral("2"));
        QQuickItem *continut = ViewHarness::findInDialog(dialog, QStringLiteral("draftArea_continut"));
        QVERIFY(continut->property("text").toString().startsWith(QStringLiteral("În perioada")));
        // The text area's frame reaches the foot of the 400-point body.
        auto *body = qvariant_cast<QQuickItem *>(dialog->property("contentItem"));
        QQuickItem *frame = ViewHarness::findInDialog(dialog, QStringLiteral("draftScroll_continut"));
        // The frame's top, mapped into body coordinates, plus its height gives its foot. The body
        // must be 400 to within 1 point and the foot within 2 points of 400.
        const qreal bottom = frame->mapToItem(body, QPointF(0, 0)).y() + frame->height();
        QVERIFY2(qAbs(body->height() - 400) < 1 && qAbs(bottom - 400) < 2,
                 qPrintable(QStringLiteral("body %1, text area's foot %2").arg(body->height()).arg(bottom)));
        QMetaObject::invokeMethod(dialog, "close");
    }

    // Each register lists its documents newest first with their status chips; only drafts can
    // be deleted; the chips and the search narrow the cards; the buttons carry their names.
    void registersShowTheirDocuments_data()
    {
        // finishedStatus is the label shown on the finished card's status chip. finishedChip is
        // the suffix of the filter chip's name, as in "chip_reziliat". chips is how many filter
        // chips the register shows: 7 for contracts, 4 for the others.
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("finishedStatus");
        QTest::addColumn<QString>("finishedChip");
        QTest::addColumn<QString>("emptyText");
        QTest::addColumn<int>("chips");
        QTest::newRow("contracts") << "ContracteListScreen"
                                   << "Reziliat"
                                   << "reziliat"
                                   << "Niciun contract găsit" << 7;
        QTest::newRow("PVs") << "ProceseVerbaleListScreen"
                             << "Finalizat"
                             << "finalizat"
                             << "Niciun proces verbal" << 4;
        QTest::newRow("letters") << "AdreseListScreen"
                                 << "Arhivată"
                                 << "arhivata"
                                 << "Nicio adresă" << 4;
    }

    void registersShowTheirDocuments()
    {
        QFETCH(QString, screen);
        QFETCH(QString, finishedStatus);
        QFETCH(QString, finishedChip);
        QFETCH(QString, emptyText);
        QFETCH(int, chips);
        QVERIFY(logInFresh());
        addTwoDocuments(screen);
        QQuickWindow *window = show(screen);
        QVERIFY(window);
        // Doc 2 is dated 2025-05-02 and so comes before Doc 1.
        QCOMPARE(visibleTitles(window), (QStringList{"Doc 2", "Doc 1"}));
        QCOMPARE(ViewHarness::find(window, QStringLiteral("chips"))->property("count").toInt(), chips);

        QQuickItem *finished = cardAt(listOf(window), 0);
        QQuickItem *draft = cardAt(listOf(window), 1);
        // The label sits in the status chip's first child item, which is what findChild returns
        // here.
        QCOMPARE(ViewHarness::find(finished, QStringLiteral("statusChip"))
                     ->findChild<QQuickItem *>()
                     ->property("text")
                     .toString(),
                 finishedStatus);
        // The finished document offers neither delete nor edit; only the draft can be deleted.
        QVERIFY(!ViewHarness::find(finished, QStringLiteral("deleteButton"))->isVisible());
        QVERIFY(!ViewHarness::find(finished, QStringLiteral("editButton"))->isVisible());
        QQuickItem *erase = ViewHarness::find(draft, QStringLiteral("deleteButton"));
        QVERIFY(erase->isVisible());
        QCOMPARE(ViewHarness::accessibleName(erase), QStringLiteral("Șterge ciornă"));
        const QString duplicateName =
            ViewHarness::accessibleName(ViewHarness::find(draft, QStringLiteral("duplicateButton")));
        // The contract's duplicate button names the next month; the other registers just say
        // "Duplică".
        QCOMPARE(duplicateName, screen == QLatin1String("ContracteListScreen")
                                    ? QStringLiteral("Duplică pe luna următoare")
                                    : QStringLiteral("Duplică"));
        // The month badge appears only on contract cards.
        QCOMPARE(ViewHarness::find(draft, QStringLiteral("monthBadge"))->isVisible(),
                 screen == QLatin1String("ContracteListScreen"));

        // The draft chip keeps only Doc 1, the finished chip only Doc 2, and "toate" brings both
        // back in their order.
        ViewHarness::click(ViewHarness::find(window, QStringLiteral("chip_draft")));
        QTRY_COMPARE(visibleTitles(window), QStringList{"Doc 1"});
        ViewHarness::click(ViewHarness::find(window, QStringLiteral("chip_") + finishedChip));
        QTRY_COMPARE(visibleTitles(window), QStringList{"Doc 2"});
        ViewHarness::click(ViewHarness::find(window, QStringLiteral("chip_toate")));
        QTRY_COMPARE(visibleTitles(window), (QStringList{"Doc 2", "Doc 1"}));

        ViewHarness::find(window, QStringLiteral("searchField"))->forceActiveFocus();
        // A register that finds nothing shows its own text, not the catalogues' "Niciun rezultat".
        ViewHarness::type(window, QStringLiteral("zzz"));
        QQuickItem *empty = ViewHarness::find(window, QStringLiteral("emptyText"));
        QTRY_VERIFY(empty->isVisible());
        QCOMPARE(empty->property("text").toString(), emptyText);
    }

    // A contract that expires soon carries its amber badge, read aloud with the card, and the
    // "Expiră curând" chip keeps to such contracts; the day is the Ports' clock's.
    void expiringContractsCarryTheirBadge()
    {
        // The day is fixed at 2025-06-10 at noon. The value returned by installClock is kept until
        // the test ends.
        const FixedClock clock({QDate(2025, 6, 10), QTime(12, 0)});
        const auto restore = installClock(clock);

        QVERIFY(logInFresh());
        const int client = idOf(await(ContracteService::addClient({.denumire = QStringLiteral("Acme SRL")})));
        // Doc 1 ends on 2025-06-15, 5 days after the clock's day, hence "Expiră în 5 zile". Doc 2
        // ends on 2025-12-31 and gets no badge.
        for (const auto &[numar, sfarsit] : {std::pair{QStringLiteral("1"), QStringLiteral("2025-06-15")},
                                             std::pair{QStringLiteral("2"), QStringLiteral("2025-12-31")}}) {
            Contract c;
            c.clientId = client;
            c.numarContract = numar;
            c.titlu = QStringLiteral("Doc ") + numar;
            // The registration dates put Doc 2 first, so row 1 is Doc 1, the contract that expires
            // soon.
            c.dataInregistrare = QStringLiteral("2025-05-0") + numar;
            c.dataInceput = QStringLiteral("2025-05-01");
            c.dataSfarsit = sfarsit;
            c.status = QStringLiteral("activ");
            QVERIFY(await(ContracteService::addContract(c)).success());
        }
        QQuickWindow *window = show(QStringLiteral("ContracteListScreen"));
        QVERIFY(window);
        QCOMPARE(visibleTitles(window), (QStringList{"Doc 2", "Doc 1"}));
        QQuickItem *soon = cardAt(listOf(window), 1);
        QQuickItem *badge = ViewHarness::find(soon, QStringLiteral("warningBadge"));
        QVERIFY(badge->isVisible());
        QCOMPARE(badge->findChild<QQuickItem *>()->property("text").toString(), QStringLiteral("Expiră în 5 zile"));
        // The accessible description starts with the badge's text and a line break, so a screen
        // reader announces the warning before the rest of the card.
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(soon);
        QVERIFY(read);
        QVERIFY(read->text(QAccessible::Description).startsWith(QStringLiteral("Expiră în 5 zile\n")));
        QVERIFY(!ViewHarness::find(cardAt(listOf(window), 0), QStringLiteral("warningBadge"))->isVisible());

        // Besides keeping only contracts that expire soon, the chip named "expira-curand" carries
        // the accessible name "Expiră curând".
        QQuickItem *chip = ViewHarness::find(window, QStringLiteral("chip_expira-curand"));
        QCOMPARE(ViewHarness::accessibleName(chip), QStringLiteral("Expiră curând"));
        ViewHarness::click(chip);
        QTRY_COMPARE(visibleTitles(window), QStringList{"Doc 1"});
    }

    // Names and titles from the server show on the cards as they are written: tags in them are
    // not rendered. (The demo account's records, with these two added for the while.)
    void cardTextsShowAsPlainText()
    {
        // The marker's tags are what must not be rendered. The text written to the server adds an
        // anchor holding the word "link", which the search below uses to find both records.
        const QString marker = QStringLiteral("<b>X</b>");
        const QString written = marker + QStringLiteral("<a href=\"http://127.0.0.1:1/\">link</a>");
        const int client = idOf(await(ContracteService::addClient({.denumire = written})));
        Contract c;
        c.clientId = client;
        c.numarContract = QStringLiteral("X-1");
        c.titlu = written;
        c.dataInceput = QStringLiteral("2025-05-01");
        const int contract = idOf(await(ContracteService::addContract(c)));
        // The guard deletes the contract and then the client when the test returns by any path, a
        // failed QVERIFY included, so the demo account is left as it was.
        const auto remove = qScopeGuard([&] {
            await(ContracteService::deleteContract(contract));
            await(ContracteService::deleteClient(client));
        });
        QVERIFY(client > 0 && contract > 0);
        // The client's card; the contract's card, by its title and its client's name.
        for (const auto &[screen, texts] : {std::pair{"ClientiScreen", 1}, std::pair{"ContracteListScreen", 2}}) {
            QQuickWindow *window = show(QString::fromLatin1(screen));
            QVERIFY(window);
            QQuickItem *search = ViewHarness::find(window, QStringLiteral("searchField"));
            search->forceActiveFocus();
            ViewHarness::type(window, QStringLiteral("link"));
            // Typing "link" narrows each screen to the one record added above.
            QTRY_COMPARE(listOf(window)->property("count").toInt(), 1);
            QTRY_VERIFY(cardAt(listOf(window), 0));
            // textsHolding collects the texts that contain the marker. Its rich list names those
            // displayed as rich text, and that list must stay empty.
            const ViewHarness::TextsHolding shown = ViewHarness::textsHolding(window->contentItem(), marker);
            QVERIFY2(shown.rich.isEmpty(), qPrintable(shown.rich.join(u", ")));
            QVERIFY2(shown.count >= texts, qPrintable(QString::number(shown.count)));
            // The screen is closed before the next one is loaded into a new window.
            m_harness.closeViews();
        }
    }

    // A tapped card opens the document's detail page and "+" the form page; the duplicate
    // button's dialog creates the copy, which the list then shows.
    void registerCardsOpenPagesAndDuplicate()
    {
        QVERIFY(logInFresh());
        addTwoDocuments(QStringLiteral("ContracteListScreen"));
        QQuickWindow *window = show(QStringLiteral("ContracteListScreen"));
        QVERIFY(window);
        // In pushRequested's arguments, index 0 is the page name and index 2 a map of the page's
        // arguments, which includes its "pagina" number.
        QSignalSpy pushes(QmlPorts::instance(), &QmlPorts::pushRequested);
        QSignalSpy messages(QmlPorts::instance(), &QmlPorts::messageRequested);

        // Row 1 is Doc 1, the draft; clicking its title opens its detail page.
        ViewHarness::click(ViewHarness::find(cardAt(listOf(window), 1), QStringLiteral("cardTitle")));
        QTRY_COMPARE(pushes.count(), 1);
        QCOMPARE(pushes[0][0].toString(), QStringLiteral("contract-detalii"));
        QCOMPARE(pushes[0][2].toMap().value("contract").toMap().value("titlu").toString(), QStringLiteral("Doc 1"));
        // Popping the page by its "pagina" number closes it, and the list then reloads.
        QmlPorts::instance()->pop(pushes[0][2].toMap().value("pagina").toInt(), QVariant());
        QTRY_VERIFY(ViewHarness::isSettled(window) && listOf(window)->isVisible()); // the detail closed: reloaded

        // "+" pushes the contract form page, which is closed at once the same way.
        ViewHarness::click(ViewHarness::find(window, QStringLiteral("addButton")));
        QTRY_COMPARE(pushes.count(), 2);
        QCOMPARE(pushes[1][0].toString(), QStringLiteral("contract-formular"));
        QmlPorts::instance()->pop(pushes[1][2].toMap().value("pagina").toInt(), QVariant());

        // A click soon after the previous one would count as its second click.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        ViewHarness::click(ViewHarness::find(cardAt(listOf(window), 1), QStringLiteral("duplicateButton")));
        QQuickItem *submit = nullptr;
        // The assignment inside QTRY_VERIFY is repeated until the dialog's submit button exists.
        QTRY_VERIFY((submit = ViewHarness::find(window, QStringLiteral("draftSubmit"))));
        QObject *dialog = window->findChild<QObject *>(QStringLiteral("draftDialog"));
        // Doc 1 is dated May 2025, and the dialog offers the month after it, June 2025.
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("Duplică contract pe Iunie 2025"));
        QTest::qWait(300); // the opening transition
        ViewHarness::click(submit);
        // The copy becomes a third card.
        QTRY_COMPARE(visibleTitles(window).size(), 3);
        QCOMPARE(messages.constLast().at(0).toString(), QStringLiteral("Contract duplicat pentru Iunie 2025"));
    }
    // The register's actions menu: the PV register's month dialog, and each register's PDF
    // export into the folder picked, its progress gone and its summary shown once it ends.
    void registerActionsMenu_data()
    {
        // entries lists the actions menu of each register: the PV register has the month generator
        // before the export, and the letter register only the export.
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("PVs") << "ProceseVerbaleListScreen"
                             << QStringList{"Generează PV-urile lunii", "Exportă PDF-urile"};
        QTest::newRow("letters") << "AdreseListScreen" << QStringList{"Exportă PDF-urile"};
    }
    void registerActionsMenu()
    {
        QFETCH(QString, screen);
        QFETCH(QStringList, entries);
        QVERIFY(logInFresh());
        addTwoDocuments(screen);
        QQuickWindow *window = show(screen);
        QVERIFY(window);
        QSignalSpy messages(QmlPorts::instance(), &QmlPorts::messageRequested);
        // The actions button is checked by its accessible name, and the export progress stays
        // hidden until an export runs.
        QQuickItem *actions = ViewHarness::find(window, QStringLiteral("registerActions"));
        QCOMPARE(ViewHarness::accessibleName(actions), QStringLiteral("Mai multe acțiuni"));
        QVERIFY(!ViewHarness::find(window, QStringLiteral("exportProgress"))->isVisible());

        // Only the PV row has two entries, so only it opens and then closes the month dialog
        // before exporting.
        if (entries.size() == 2) {
            ViewHarness::click(actions);
            QCOMPARE(ViewHarness::menuEntries(window, QStringLiteral("registerActionsMenu")), entries);
            ViewHarness::click(window->findChild<QQuickItem *>(QStringLiteral("genereazaItem")));
            QObject *dialog = ViewHarness::waitForDialog(window, QStringLiteral("draftDialog"));
            QVERIFY(dialog);
            QCOMPARE(dialog->property("title").toString(), QStringLiteral("Generează PV-urile lunii"));
            QMetaObject::invokeMethod(dialog, "close");
            QTRY_VERIFY(!window->findChild<QObject *>(QStringLiteral("draftDialog")));
        }

        ViewHarness::click(actions);
        QCOMPARE(ViewHarness::menuEntries(window, QStringLiteral("registerActionsMenu")), entries);
        ViewHarness::click(window->findChild<QQuickItem *>(QStringLiteral("exportaPdfItem")));
        QObject *folderDialog = nullptr;
        // The folder dialog is found by a class name starting with "QQuickFolderDialog" among the
        // window's children. The lambda runs again on each retry until it finds one.
        QTRY_VERIFY((folderDialog = [window]() -> QObject * {
            for (QObject *object : window->findChildren<QObject *>())
                if (QByteArray(object->metaObject()->className()).startsWith("QQuickFolderDialog"))
                    return object;
            return nullptr;
        }()));
        // The temporary folder is removed when the test ends.
        QTemporaryDir folder;
        // The folder is set and the dialog accepted through their properties and methods, so no
        // native folder picker has to be driven.
        folderDialog->setProperty("selectedFolder", QUrl::fromLocalFile(folder.path()));
        QMetaObject::invokeMethod(folderDialog, "accept");
        // The two documents of addTwoDocuments produce the "2 PDF-uri exportate" summary and two
        // files in the folder.
        QTRY_VERIFY(!messages.isEmpty() && messages.constLast().at(0).toString().startsWith("2 PDF-uri exportate"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 2);
        QVERIFY(!ViewHarness::find(window, QStringLiteral("exportProgress"))->isVisible());
    }

    // Every list screen by keyboard alone. Tab reaches the list as one stop, on its first card,
    // with the focus ring round it; the arrows, End and Home move between the cards; Tab goes on
    // to the focused card's own buttons and then out of the list, never into another card; the
    // Menu key (or Shift+F10) names the card's actions; Enter opens a register's document and,
    // once its page has closed and the register reloaded, the focus is back on that card.
    void keyboardWalksEveryList_data()
    {
        // secondCardActions holds both the accessible names of row 1's buttons and its context
        // menu's entries. page is empty for the catalogues, where Enter opens nothing.
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("secondCardActions");
        QTest::addColumn<QString>("page"); // what Enter opens; none where a click opens nothing
        QTest::newRow("clients") << "ClientiScreen" << QStringList{"Editează", "Șterge"} << "";
        QTest::newRow("categories") << "CategoriiScreen" << QStringList{"Editează"} << "";
        QTest::newRow("services") << "ServiciiScreen" << QStringList{"Editează"} << "";
        QTest::newRow("contract modules") << "ModuleScreen" << QStringList{"Editează", "Șterge"} << "";
        QTest::newRow("contracts") << "ContracteListScreen" << QStringList{"Duplică pe luna următoare", "Șterge ciornă"}
                                   << "contract-detalii";
        QTest::newRow("PVs") << "ProceseVerbaleListScreen" << QStringList{"Duplică", "Șterge ciornă"} << "pv-detalii";
        QTest::newRow("letters") << "AdreseListScreen" << QStringList{"Duplică", "Șterge ciornă"} << "adresa-detalii";
    }

    void keyboardWalksEveryList()
    {
        QFETCH(QString, screen);
        QFETCH(QStringList, secondCardActions);
        QFETCH(QString, page);
        // The catalogues use the demo records; the registers use a fresh account with the two
        // documents.
        const bool register_ = !page.isEmpty();
        if (register_) {
            QVERIFY(logInFresh());
            addTwoDocuments(screen);
        }
        QQuickWindow *window = show(screen);
        QVERIFY(window);
        QSignalSpy pushes(QmlPorts::instance(), &QmlPorts::pushRequested);
        // The walk below moves to row 1, so at least two cards are needed.
        const int count = listOf(window)->property("count").toInt();
        QVERIFY(count >= 2);

        // The test tabs until the focus lands inside a card, which must be the first card.
        QQuickItem *first = ViewHarness::tabTo(window, [&](QQuickItem *item) { return inACard(item); });
        QVERIFY(first);
        QCOMPARE(focusedRow(window), 0);
        QTRY_VERIFY(ViewHarness::ringSurrounds(window, cardAt(listOf(window), 0)));

        QTest::keyClick(window, Qt::Key_Down);
        QCOMPARE(focusedRow(window), 1);
        QTRY_VERIFY(ViewHarness::ringSurrounds(window, cardAt(listOf(window), 1)));
        QTest::keyClick(window, Qt::Key_End);
        QCOMPARE(focusedRow(window), count - 1);
        QTest::keyClick(window, Qt::Key_Home);
        QCOMPARE(focusedRow(window), 0);
        // Up on the first card leaves the focus where it is.
        QTest::keyClick(window, Qt::Key_Up); // nothing above the first card
        QCOMPARE(focusedRow(window), 0);
        QTest::keyClick(window, Qt::Key_Down);

        // The card's buttons follow it, named as its menu names them; then the list is left.
        QQuickItem *second = cardAt(listOf(window), 1);
        QStringList buttons;
        // The name of each Tab stop inside a card is recorded, and the walk stops at the first
        // stop outside all cards. With the clients, "Editează" and "Șterge" come before the list
        // is left.
        QQuickItem *after = ViewHarness::tabTo(window, [&](QQuickItem *item) {
            if (!inACard(item))
                return true;
            buttons.append(ViewHarness::accessibleName(item));
            return false;
        });
        QVERIFY(after);
        QCOMPARE(buttons, secondCardActions);
        // Within the button count plus one presses (three for the clients), no stop may fall in a
        // card other than the second. The walk must end with the focus back on that card itself.
        QVERIFY(!ViewHarness::tabTo(
            window, [&](QQuickItem *item) { return inACard(item) && cardOf(item) != second; }, int(buttons.size()) + 1,
            true));
        QVERIFY(second->hasActiveFocus());

        // The Menu key and Shift+F10 each open the same card menu, whose entries match the button
        // names.
        QTest::keyClick(window, Qt::Key_Menu);
        QCOMPARE(ViewHarness::menuEntries(window, QStringLiteral("cardMenu")), secondCardActions);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!window->findChild<QObject *>(QStringLiteral("cardMenu")));
        QTRY_VERIFY(second->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(ViewHarness::menuEntries(window, QStringLiteral("cardMenu")), secondCardActions);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!window->findChild<QObject *>(QStringLiteral("cardMenu")));

        // For a catalogue, Enter does nothing: after 200 ms no page has been pushed and no dialog
        // has opened.
        QTest::keyClick(window, Qt::Key_Return);
        if (!register_) {
            QTest::qWait(200);
            QCOMPARE(pushes.count(), 0);
            QVERIFY(!window->findChild<QObject *>(QStringLiteral("draftDialog")));
            return;
        }
        QTRY_COMPARE(pushes.count(), 1);
        QCOMPARE(pushes[0][0].toString(), page);
        QCOMPARE(pushes[0][2].toMap().value(QStringLiteral("titlu")).toString(), QStringLiteral("Doc 1"));
        // The page closes; the register reloads, its cards made afresh, and the focus is back.
        const QPointer<QQuickItem> opener(second);
        QmlPorts::instance()->pop(pushes[0][2].toMap().value("pagina").toInt(), QVariant());
        QTRY_VERIFY(!opener);
        // After the reload the focus returns to row 1, the card that opened the page, and the ring
        // goes round it again.
        QTRY_COMPARE(focusedRow(window), 1);
        QTRY_VERIFY(ViewHarness::ringSurrounds(window, cardAt(listOf(window), 1)));
    }

    // A mouse click hides the ring until the next key; a card's menu entry does what its button
    // does.
    void theRingFollowsTheKeyboardAndMenusAct()
    {
        // The demo account's clients.
        QQuickWindow *window = show(QStringLiteral("ClientiScreen"));
        QVERIFY(window);
        QVERIFY(ViewHarness::tabTo(window, [&](QQuickItem *item) { return inACard(item); }));
        QTRY_VERIFY(ViewHarness::shownFocusRing(window));
        // A mouse click into the search field hides the ring, and the next key, Shift+Tab here,
        // brings it back.
        ViewHarness::click(ViewHarness::find(window, QStringLiteral("searchField")));
        QTRY_VERIFY(!ViewHarness::shownFocusRing(window));
        QTest::keyClick(window, Qt::Key_Tab, Qt::ShiftModifier);
        QTRY_VERIFY(ViewHarness::shownFocusRing(window));

        QVERIFY(ViewHarness::tabTo(window, [&](QQuickItem *item) { return inACard(item); }));
        // The menu opened from the keyboard is driven with Down and Return; the entry chosen must
        // open the client's edit dialog.
        QTest::keyClick(window, Qt::Key_Menu);
        QVERIFY(ViewHarness::waitForDialog(window, QStringLiteral("cardMenu")));
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Return);
        QObject *form = ViewHarness::waitForDialog(window, QStringLiteral("draftDialog"));
        QVERIFY(form);
        QCOMPARE(form->property("title").toString(), QStringLiteral("Editează client"));
        QMetaObject::invokeMethod(form, "close");
    }

    // Ctrl+Down and Ctrl+Up move a catalogue's focused card as dragging it does; the focus goes
    // with it.
    void keysMoveACatalogueCard()
    {
        QQuickWindow *window = show(QStringLiteral("ModuleScreen"));
        QVERIFY(window);
        const QStringList before = visibleTitles(window);
        // Tabs until the focus is on the first card.
        QVERIFY(ViewHarness::tabTo(window, inACard));
        // Ctrl+Down swaps the first two modules and leaves the rest in place; the focus moves to
        // row 1 with the card.
        QTest::keyClick(window, Qt::Key_Down, Qt::ControlModifier);
        QTRY_COMPARE(visibleTitles(window).mid(0, 3), (QStringList{before.at(1), before.at(0), before.at(2)}));
        QTRY_COMPARE(focusedRow(window), 1);
        QCOMPARE(cardAt(listOf(window), 1)->property("titlu").toString(), before.at(0));
        // Ctrl+Up undoes the move, and both the order and the focus return to where they started.
        QTest::keyClick(window, Qt::Key_Up, Qt::ControlModifier);
        QTRY_COMPARE(visibleTitles(window), before);
        QTRY_COMPARE(focusedRow(window), 0);
    }

    // Ctrl+F puts the cursor in the screen's search field; Ctrl+N does what "+" does: a list
    // screen's form dialog (once, however often it is pressed; Escape cancels it), a
    // register's page for a new document.
    void keysOfAListScreen_data()
    {
        // dialogTitle is empty for the registers, where Ctrl+N pushes the page named in page
        // instead of opening a dialog.
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("dialogTitle"); // empty where a page is pushed
        QTest::addColumn<QString>("page");
        QTest::newRow("clients") << "ClientiScreen"
                                 << "Client nou"
                                 << "";
        QTest::newRow("letters") << "AdreseListScreen"
                                 << ""
                                 << "adresa-formular";
    }

    void keysOfAListScreen()
    {
        QFETCH(QString, screen);
        QFETCH(QString, dialogTitle);
        QFETCH(QString, page);
        // A fresh account, so the checks do not depend on any records.
        QVERIFY(logInFresh());
        QQuickWindow *window = show(screen);
        QVERIFY(window);
        QSignalSpy pushes(QmlPorts::instance(), &QmlPorts::pushRequested);
        QQuickItem *search = ViewHarness::find(window, QStringLiteral("searchField"));
        QVERIFY(!search->hasActiveFocus());

        // Ctrl+F moves the focus into the search field, where the typed "zzz" then appears.
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(search->hasActiveFocus());
        ViewHarness::type(window, QStringLiteral("zzz"));
        QCOMPARE(search->property("text").toString(), QStringLiteral("zzz"));

        // Ctrl+N works while the focus is still in the search field.
        QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
        if (dialogTitle.isEmpty()) {
            QTRY_COMPARE(pushes.count(), 1);
            QCOMPARE(pushes[0][0].toString(), page);
            // The pushed form page is closed, and the letters row ends here.
            QmlPorts::instance()->pop(pushes[0][2].toMap().value("pagina").toInt(), QVariant());
            return;
        }
        QObject *dialog = ViewHarness::waitForDialog(window, QStringLiteral("draftDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->property("title").toString(), dialogTitle);
        // A second Ctrl+N while the dialog is open must not open another; after 300 ms there is
        // still exactly one.
        QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
        QTest::qWait(300);
        QCOMPARE(window->findChildren<QObject *>(QStringLiteral("draftDialog")).size(), 1);
        // Escape cancels the dialog, and Ctrl+N has pushed no page for the clients.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!window->findChild<QObject *>(QStringLiteral("draftDialog")));
        QCOMPARE(pushes.count(), 0);
    }
};

QTEST_MAIN(ListViewsTest)
#include "list_views_test.moc"
