// The library, my documents, my library and the template administration load offscreen with
// their bindings resolved and show the demo's files; their controls reach the states; the
// edit cycle's two dialogs show what their session says and answer through the shell.
#include "app_on_server.h"
#include "await.h"
#include "test_server.h"
#include "view_harness.h"
#include "wait.h"

#include "screens/documente_mele_screen.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/documente_service.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>

namespace {

QByteArray windowWith(const QString &screen)
{
    return QStringLiteral(R"(
        import QtQuick
        import QtQuick.Controls
        import Scrivela
        ApplicationWindow { width: 1100; height: 760; %1 { anchors.fill: parent } DialogHost {} FocusRing {} })")
        .arg(screen)
        .toUtf8();
}

// Asks the list named "tiles" for its delegate at `row` through its `itemAtIndex` method, then
// looks for the item named "tile" inside that delegate. The result is null when the list has no
// delegate for that row, for example while its section is folded. Callers ask again after each
// change rather than keep the pointer, because the delegate may be replaced.
QQuickItem *tileAt(QQuickWindow *window, int row)
{
    QQuickItem *list = ViewHarness::find(window, QStringLiteral("tiles"));
    QQuickItem *slot = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, slot), Q_ARG(int, row));
    return slot ? ViewHarness::find(slot, QStringLiteral("tile")) : nullptr;
}

// Climbs from the tiles list through its parent items to the first one with a valid "fileState"
// property, and casts that object to FileLibraryState. The result is null when no ancestor carries
// the property or the object is of another type.
FileLibraryState *stateOf(QQuickWindow *window)
{
    QQuickItem *page = ViewHarness::find(window, QStringLiteral("tiles"));
    while (page && !page->property("fileState").isValid())
        page = page->parentItem();
    return page ? qobject_cast<FileLibraryState *>(page->property("fileState").value<QObject *>()) : nullptr;
}

// The accessible names of the buttons inside an item.
QStringList buttonNames(QQuickItem *root)
{
    QStringList names;
    // The walk is a std::function rather than a plain lambda so that it can call itself. It goes
    // depth-first and visits a parent before its children, so the names come in item-tree order,
    // which the tests compare as ordered lists.
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        // QQuickItem::isVisible reports effective visibility, so buttons inside a hidden parent
        // are skipped as well.
        if (item->isVisible() && item->inherits("QQuickAbstractButton")) {
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(item);
            // An empty name is kept for a button with no accessible interface, so that every
            // visible button still holds its place in the list.
            names << (accessible ? accessible->text(QAccessible::Name) : QString());
        }
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(root);
    return names;
}

// The contrast ratio of two colours, as WCAG defines it.
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        // Each sRGB channel is linearised by the WCAG formula. For mid grey 0.5: (0.555 /
        // 1.055)^2.4 ≈ 0.214.
        const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter luminance always goes on top, so the ratio runs from 1 to 21. Black on white
    // gives 1.05 / 0.05 = 21. Mid grey on white gives 1.05 / 0.264 ≈ 3.98, which is below the 4.5
    // the dialog test asks for.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The tile (or section header) that has the focus: "tile" or "section_KEY", or empty.
QString focusedTileOrHeader(QQuickWindow *window)
{
    // Starts at the item with active focus and walks up through its parents to the first one named
    // "tile" or "section_…". The result is empty when nothing has focus or the focus lies outside
    // every tile and header.
    for (QQuickItem *at = window->activeFocusItem(); at; at = at->parentItem())
        if (at->objectName() == QLatin1String("tile") || at->objectName().startsWith(QLatin1String("section_")))
            return at->objectName();
    return {};
}

// A fresh subscriber's draft document ("v1"), its copy holding "v1" as downloaded, and the
// edit session over that copy with its dialog shown; `closed` once the dialog has finished.
struct SessionOnACopy {
    QTemporaryDir folder;
    // This is computed when the fixture is built from `folder`'s path. It works because `folder`
    // is declared first and is therefore constructed first.
    QString copy = folder.filePath(QStringLiteral("copie.txt"));
    int id = 0;
    // The fixture owns the session. The dialog only receives a raw pointer to it.
    std::unique_ptr<EditSession> session;
    // Set by the coroutine started in openSession once showEditSession finishes. The coroutine
    // holds a reference into this heap object, which stays at one address when the unique_ptr is
    // moved to the caller.
    bool closed = false;
    QObject *dialog = nullptr;

    // Replaces the copy's content with `bytes`. The result is true only when the file opened and
    // every byte was written. The file closes when `file` goes out of scope.
    [[nodiscard]] bool write(const QByteArray &bytes) const
    {
        QFile file(copy);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
};
} // namespace

class FileViewsTest : public ViewTest {
    Q_OBJECT

public:
    // These tests run on the demo session's data unless they call logInFresh first.
    // screensShowTheirFiles relies on this to find more than one card.
    FileViewsTest() : ViewTest(Session::DemoEachTest) {}

private:
    // Waits for the window to settle, unlike the dialog tests, which load a bare "Item" window
    // with m_harness.load.
    QQuickWindow *show(const QString &screen) { return m_harness.loadSettled(windowWith(screen)); }

    // Opens SessionOnACopy's session and its dialog in `window`; null when something failed.
    std::unique_ptr<SessionOnACopy> openSession(QQuickWindow *window)
    {
        // Steps run in order: a fresh login, then a draft upload whose content is "v1", then "v1"
        // written into the local copy. Any failure returns null, so the caller's QVERIFY stops the
        // test.
        auto fixture = std::make_unique<SessionOnACopy>();
        if (!logInFresh() ||
            !await(DocumenteService::upload("cerere", "Cerere", "cerere.txt", "v1", {}, {}, {}, "draft")).success() ||
            !fixture->write("v1"))
            return nullptr;
        // Takes the first listed document. This relies on the fresh account holding only the
        // document just uploaded.
        fixture->id = await(DocumenteService::list()).first().id;
        // The baseline pairs the content "v1" with the copy's current modification time, matching
        // what `write` just put on disk. A later `write("v2")` therefore makes the copy differ
        // from the baseline.
        const EditCopyRecord record{
            .kind = QStringLiteral("documente"),
            .id = fixture->id,
            .fisierNume = QStringLiteral("cerere.txt"),
            .antet = QStringLiteral("Cerere"),
            .abonat = AuthService::abonat()->id,
            .baseline = CopyFingerprint::of("v1", QFileInfo(fixture->copy).lastModified().toMSecsSinceEpoch())};
        fixture->session = std::make_unique<EditSession>(Ports::current(), DocumenteMeleScreenState::editare(), record,
                                                         fixture->copy, EditProgram::Default, nullptr);
        // The lambda captures nothing and takes its state as parameters, so the coroutine frame
        // keeps what it needs after the temporary lambda is destroyed. The QCoro task starts at
        // once and runs until it suspends on the shown dialog. `closed` becomes true only when
        // that dialog has finished.
        [](QCoro::Task<> shown, bool &closed) -> QCoro::Task<> {
            co_await std::move(shown);
            closed = true;
        }(QmlPorts::instance()->showEditSession(fixture->session.get()), fixture->closed);
        // When the dialog never appears, the fixture is dropped and the caller gets null.
        fixture->dialog = ViewHarness::waitForDialog(window, QStringLiteral("editSessionDialog"));
        return fixture->dialog ? std::move(fixture) : nullptr;
    }

private Q_SLOTS:
    // A document's title shows on its tile as it is written: tags in it are not rendered.
    void tileTextsShowAsPlainText()
    {
        QVERIFY(logInFresh());
        // The title combines this marker with tagged text. A view that rendered it as rich text
        // would show "X" in bold instead of the literal tags.
        const QString marker = QStringLiteral("<b>X</b>");
        QVERIFY(
            await(DocumenteService::upload("cerere", marker + "<i>cerere</i>", "cerere.txt", "v1", {}, {}, {}, "draft"))
                .success());
        QQuickWindow *window = show(QStringLiteral("DocumenteMeleScreen"));
        QVERIFY(window);
        // `rich` lists the shown texts that hold the marker but render as rich text; `count`
        // counts every shown text that holds it. The test wants no rich renderings and at least
        // one match.
        const ViewHarness::TextsHolding shown = ViewHarness::textsHolding(window->contentItem(), marker);
        QVERIFY2(shown.rich.isEmpty(), qPrintable(shown.rich.join(u", ")));
        QVERIFY2(shown.count >= 1, qPrintable(QString::number(shown.count)));
    }

    void screensShowTheirFiles_data()
    {
        // `fab` is the floating button's accessible name, or empty when that button must be
        // hidden. `firstTileButtons` lists the first tile's visible buttons in tree order, without
        // the status badge.
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("searchable");
        QTest::addColumn<bool>("sections");
        QTest::addColumn<QString>("fab");
        QTest::addColumn<QStringList>("firstTileButtons");
        QTest::newRow("library") << "TemplateLibraryScreen" << true << true << QString() // not a super administrator
                                 << QStringList{"Descarcă", "Adaugă în biblioteca mea (editabil)",
                                                "Folosește direct (creează document)"};
        QTest::newRow("my documents") << "DocumenteMeleScreen" << true << false << "Document nou"
                                      << QStringList{"Editează conținut în Word", "Duplică", "Descarcă", "Mai multe"};
        QTest::newRow("my library") << "BibliotecaMeaScreen" << false << true << "Template nou (.docx)"
                                    << QStringList{"Folosește (creează document)", "Editează în Word", "Descarcă",
                                                   "Mai multe"};
    }
    void screensShowTheirFiles()
    {
        QFETCH(QString, screen);
        QFETCH(bool, searchable);
        QFETCH(bool, sections);
        QFETCH(QString, fab);
        QFETCH(QStringList, firstTileButtons);
        QQuickWindow *window = show(screen);
        QVERIFY(window);
        FileLibraryState *state = stateOf(window);
        QVERIFY(state);
        // The demo data must give more than one card, so that the screen is not in its empty
        // state.
        QVERIFY(state->cards().rowCount() > 1);
        QCOMPARE(ViewHarness::find(window, QStringLiteral("searchField"))->isVisible(), searchable);
        QVERIFY(!ViewHarness::find(window, QStringLiteral("emptyView"))->isVisible());
        QQuickItem *button = ViewHarness::find(window, QStringLiteral("fabButton"));
        // The floating button's visibility must follow whether the row expects a name at all.
        QCOMPARE(button->isVisible(), !fab.isEmpty());
        if (!fab.isEmpty())
            QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), fab);

        QQuickItem *tile = tileAt(window, 0);
        QVERIFY(tile);
        const QVariantMap shown = tile->property("tile").toMap();
        // The title drawn on the tile must equal the "titlu" field of the map the tile was given.
        QCOMPARE(ViewHarness::find(tile, QStringLiteral("tileTitle"))->property("text").toString(),
                 shown.value("titlu").toString());
        QStringList names = buttonNames(tile);
        // The status badge is a button too, and its name depends on the first document's current
        // status. Both forms are removed so the comparison does not depend on that status.
        names.removeAll(QStringLiteral("Draft, Click pentru a marca ca Finalizat"));
        names.removeAll(QStringLiteral("Finalizat, Click pentru a marca ca Draft"));
        QCOMPARE(names, firstTileButtons);

        QQuickItem *firstSection = nullptr;
        if (sections) {
            // The header's object name is "section_" followed by the section key of the model's
            // row 0.
            const QString key = state->cards().data(state->cards().index(0), CardListModel::SectiuneRole).toString();
            firstSection = ViewHarness::find(window, QStringLiteral("section_") + key);
            QVERIFY2(firstSection && firstSection->isVisible(), "the first tile's section has its header");
            // Folding the section hides its tiles; unfolding shows them again.
            ViewHarness::click(firstSection);
            // Folding may either drop the row's delegate or hide its parent, so either state
            // passes. After unfolding, the delegate must exist and be shown.
            QTRY_VERIFY(!tileAt(window, 0) || !tileAt(window, 0)->parentItem()->isVisible());
            ViewHarness::click(firstSection);
            QTRY_VERIFY(tileAt(window, 0) && tileAt(window, 0)->parentItem()->isVisible());
        }
    }

    void emptyScreensSayWhy_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("text");
        QTest::newRow("my documents") << "DocumenteMeleScreen"
                                      << "Niciun document încă";
        QTest::newRow("my library") << "BibliotecaMeaScreen"
                                    << "Biblioteca ta e goală";
    }
    void emptyScreensSayWhy()
    {
        QFETCH(QString, screen);
        QFETCH(QString, text);
        // A fresh account has no documents or templates of its own, so each screen must show its
        // empty view with the row's text and hide the tiles.
        QVERIFY(logInFresh());
        QQuickWindow *window = show(screen);
        QVERIFY(window);
        QVERIFY(ViewHarness::find(window, QStringLiteral("emptyView"))->isVisible());
        QCOMPARE(ViewHarness::find(window, QStringLiteral("emptyText"))->property("text").toString(), text);
        QVERIFY(!ViewHarness::find(window, QStringLiteral("tiles"))->isVisible());
    }

    // The file screens by keyboard alone: Tab reaches the tiles as one stop, on the first tile,
    // ringed; the Menu key names what the tile's badge, buttons and overflow entries do; Enter
    // does what a tap does (a library template's details). Where the tiles have sections, Up
    // from the first tile reaches its section's header; Enter folds it and the arrows then pass
    // over its tiles to the next header; Enter unfolds it again.
    void keyboardWalksTheTiles_data()
    {
        QTest::addColumn<QString>("screen");
        // When this is empty, the test ends after pressing Enter on the tile and checks no dialog.
        QTest::addColumn<QString>("enterOpens"); // the dialog a tap on the first tile opens, if any
        QTest::newRow("library") << "TemplateLibraryScreen"
                                 << "actionDialog";
        QTest::newRow("my documents") << "DocumenteMeleScreen"
                                      << "";
        QTest::newRow("my library") << "BibliotecaMeaScreen"
                                    << "";
    }
    void keyboardWalksTheTiles()
    {
        QFETCH(QString, screen);
        QFETCH(QString, enterOpens);
        QQuickWindow *window = show(screen);
        QVERIFY(window);
        FileLibraryState *state = stateOf(window);
        // The section block further down runs only when this key is non-empty.
        const QString firstSection = state->cards().sectiuneAt(0);

        // Tab is pressed until focus sits inside a tile or a section header. The first such stop
        // must be a tile, the one at row 0, not a header.
        QVERIFY(ViewHarness::tabTo(window, [&](QQuickItem *) { return !focusedTileOrHeader(window).isEmpty(); }));
        QCOMPARE(focusedTileOrHeader(window), QStringLiteral("tile"));
        QQuickItem *tile = tileAt(window, 0);
        QVERIFY(tile->hasActiveFocus());
        QTRY_VERIFY(ViewHarness::ringSurrounds(window, tile));

        // The expected menu lists the tile's visible buttons in tree order, the badge included,
        // without the overflow button "Mai multe". The entries from the tile's "meniu" list come
        // after them, so the Menu key must offer them all in that order.
        QStringList actions = buttonNames(tile);
        actions.removeAll(QStringLiteral("Mai multe"));
        for (const QVariant &entry : tile->property("tile").toMap().value("meniu").toList())
            actions.append(entry.toMap().value("text").toString());
        QTest::keyClick(window, Qt::Key_Menu);
        QVERIFY(ViewHarness::waitForDialog(window, QStringLiteral("cardMenu")));
        QCOMPARE(ViewHarness::menuEntries(window, QStringLiteral("cardMenu")), actions);
        QTest::keyClick(window, Qt::Key_Escape);
        // Closing the menu with Escape must give focus back to the same tile.
        QTRY_VERIFY(tile->hasActiveFocus());

        if (!firstSection.isEmpty()) {
            QTest::keyClick(window, Qt::Key_Up);
            QCOMPARE(focusedTileOrHeader(window), QStringLiteral("section_") + firstSection);
            QTRY_VERIFY(ViewHarness::ringSurrounds(window, window->activeFocusItem()));
            // Return on the header folds it, with the same two outcomes as the click test.
            QTest::keyClick(window, Qt::Key_Return);
            QTRY_VERIFY(!tileAt(window, 0) || !tileAt(window, 0)->parentItem()->isVisible());
            // With the first section folded, Down must skip its hidden tiles and land on a
            // different section's header.
            QTest::keyClick(window, Qt::Key_Down);
            const QString next = focusedTileOrHeader(window);
            QVERIFY2(next.startsWith(QLatin1String("section_")) && next != QStringLiteral("section_") + firstSection,
                     qPrintable(next));
            // The test expects Home, then Space, to unfold the first section again. After that,
            // Down must lead back to the row-0 tile.
            QTest::keyClick(window, Qt::Key_Home);
            QTest::keyClick(window, Qt::Key_Space);
            QTRY_VERIFY(tileAt(window, 0) && tileAt(window, 0)->parentItem()->isVisible());
            QTest::keyClick(window, Qt::Key_Down);
            QTRY_VERIFY(tileAt(window, 0)->hasActiveFocus());
        }

        QTest::keyClick(window, Qt::Key_Return);
        if (enterOpens.isEmpty())
            return;
        QObject *dialog = ViewHarness::waitForDialog(window, enterOpens);
        QVERIFY(dialog);
        // The dialog opened from the tile must carry that tile's "titlu" as its title.
        QCOMPARE(dialog->property("title").toString(), tile->property("tile").toMap().value("titlu").toString());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!window->findChild<QObject *>(enterOpens));
        QTRY_VERIFY(tileAt(window, 0)->hasActiveFocus());
    }

    // Enter searches on the server, a chip narrows to its category, the clear button and
    // "Toate" bring every template back.
    void librarySearchAndChips()
    {
        QQuickWindow *window = show(QStringLiteral("TemplateLibraryScreen"));
        QVERIFY(window);
        FileLibraryState *state = stateOf(window);
        // The unfiltered card count, the baseline that every reset below must restore.
        const int all = state->cards().rowCount();
        QQuickItem *search = ViewHarness::find(window, QStringLiteral("searchField"));
        search->forceActiveFocus();
        ViewHarness::type(window, QStringLiteral("concediu"));
        // Gives a search started by typing alone 100 ms to change the count. The count must stay
        // at the baseline until Enter is pressed.
        QTest::qWait(100);
        QCOMPARE(state->cards().rowCount(), all); // typing alone does not search
        QTest::keyClick(window, Qt::Key_Return);
        // The server search must narrow the list without emptying it.
        QTRY_VERIFY(ViewHarness::isSettled(window) && state->cards().rowCount() < all && state->cards().rowCount() > 0);
        ViewHarness::click(ViewHarness::find(window, QStringLiteral("clearSearch")));
        QTRY_COMPARE(state->cards().rowCount(), all);

        ViewHarness::click(ViewHarness::find(window, QStringLiteral("chip_cerere")));
        // The "cerere" chip must set the state's type to "cerere" and narrow the list.
        // "chip_toate" must bring back the full count.
        QTRY_VERIFY(ViewHarness::isSettled(window) && state->tip() == QStringLiteral("cerere") &&
                    state->cards().rowCount() < all);
        ViewHarness::click(ViewHarness::find(window, QStringLiteral("chip_toate")));
        QTRY_COMPARE(state->cards().rowCount(), all);
    }

    // The status badge toggles a document between draft and final.
    void tappingTheBadgeTogglesTheStatus()
    {
        // A fresh account with one draft, so the tile at row 0 is that document.
        QVERIFY(logInFresh());
        QVERIFY(
            await(DocumenteService::upload("raport", "Raport", "raport.txt", "text", {}, {}, {}, "draft")).success());
        QQuickWindow *window = show(QStringLiteral("DocumenteMeleScreen"));
        QVERIFY(window);
        QQuickItem *badge = ViewHarness::find(tileAt(window, 0), QStringLiteral("tileBadge"));
        QCOMPARE(badge->property("text").toString(), QStringLiteral("Draft"));
        ViewHarness::click(badge);
        // The tile is looked up again on each try, because the list may rebuild its delegates
        // after the status changes.
        QTRY_VERIFY(ViewHarness::isSettled(window) && tileAt(window, 0) &&
                    ViewHarness::find(tileAt(window, 0), QStringLiteral("tileBadge"))->property("text").toString() ==
                        QStringLiteral("Finalizat"));
        // The server must hold the lowercase status "finalizat", while the badge shows
        // "Finalizat".
        QCOMPARE(await(DocumenteService::list()).first().status, QStringLiteral("finalizat"));
    }

    // The new-document dialog: its file button and its checks under the fields.
    void newDocumentDialogChecksItsFields()
    {
        QQuickWindow *window = show(QStringLiteral("DocumenteMeleScreen"));
        QVERIFY(window);
        ViewHarness::click(ViewHarness::find(window, QStringLiteral("fabButton")));
        QObject *dialog = ViewHarness::waitForDialog(window, QStringLiteral("draftDialog"));
        QVERIFY(dialog);
        // The dialog's controls are looked up under its popup item, not under the window's
        // content.
        QQuickItem *popup = ViewHarness::popupItem(dialog);
        QQuickItem *file = ViewHarness::find(popup, QStringLiteral("draftFile_fisier"));
        QCOMPARE(QAccessible::queryAccessibleInterface(file)->text(QAccessible::Name),
                 QStringLiteral("Alege fișier *"));
        // The date field must start on today's date, written as dd.MM.yyyy.
        QCOMPARE(ViewHarness::find(popup, QStringLiteral("draftDateText_data"))->property("text").toString(),
                 QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
        // Submitting with an empty title and no file must show both field errors and keep the
        // dialog open.
        ViewHarness::click(ViewHarness::find(popup, QStringLiteral("draftSubmit")));
        QTRY_COMPARE(ViewHarness::find(popup, QStringLiteral("draftError_titlu"))->property("text").toString(),
                     QStringLiteral("Titlul e obligatoriu"));
        QCOMPARE(ViewHarness::find(popup, QStringLiteral("draftError_fisier"))->property("text").toString(),
                 QStringLiteral("Selectează un fișier"));
        QVERIFY(dialog->property("opened").toBool());
        ViewHarness::click(ViewHarness::find(popup, QStringLiteral("draftCancel")));
        QTRY_VERIFY(!window->findChild<QObject *>(QStringLiteral("draftDialog")));
    }

    // The administration page in its deep-purple frame, for a super administrator.
    void administrationPage()
    {
        // The true argument sets up the fresh account for the administration page, which shows
        // each template with only "Editează" and "Șterge", and no category chips.
        QVERIFY(logInFresh(true));
        QQuickWindow *window = show(QStringLiteral("TemplateAdminScreen"));
        QVERIFY(window);
        QCOMPARE(ViewHarness::find(window, QStringLiteral("pageTitle"))->property("text").toString(),
                 QStringLiteral("Gestionare bibliotecă template-uri"));
        QCOMPARE(buttonNames(tileAt(window, 0)), (QStringList{QStringLiteral("Editează"), QStringLiteral("Șterge")}));
        QVERIFY(!ViewHarness::find(window, QStringLiteral("chipStrip"))->isVisible());
    }

    // The Word-missing question: its title, its text and its four actions; a press answers
    // the action's position.
    void actionDialogAnswersThePressedAction()
    {
        // A bare window: the dialog comes from the shell's chooseAction, not from a screen.
        QQuickWindow *window = m_harness.load(windowWith(QStringLiteral("Item")));
        QVERIFY(window);
        using Style = ActionChoice::Action::Style;
        // The last action takes two more fields and the Filled style, so the four buttons differ
        // in look. This is why the contrast check below runs on every one.
        ActionChoice choice{.title = QStringLiteral("Word nu e instalat"),
                            .icon = QStringLiteral("warning"),
                            .iconColor = QStringLiteral("orange"),
                            .text =
                                QStringLiteral("Instalează Microsoft Word sau folosește LibreOffice / default app."),
                            .actions = {{QStringLiteral("Anulează")},
                                        {QStringLiteral("Default app")},
                                        {QStringLiteral("LibreOffice")},
                                        {QStringLiteral("Instalează Word"), QStringLiteral("store"), Style::Filled}}};
        std::optional<int> answer;
        bool answered = false;
        // Uses the same capture-free coroutine pattern as openSession. `answered` becomes true
        // only after the task returns, and `answer` holds the result it returned.
        [](QCoro::Task<std::optional<int>> task, std::optional<int> &answer, bool &answered) -> QCoro::Task<> {
            answer = co_await std::move(task);
            answered = true;
        }(QmlPorts::instance()->chooseAction(choice), answer, answered);
        QObject *dialog = ViewHarness::waitForDialog(window, QStringLiteral("actionDialog"));
        QVERIFY(dialog);
        QQuickItem *popup = ViewHarness::popupItem(dialog);
        QCOMPARE(ViewHarness::find(popup, QStringLiteral("actionTitle"))->property("text").toString(), choice.title);
        QStringList names;
        // Buttons are named "action_N" by their index in `choice.actions`, so their accessible
        // names must follow the list's order.
        for (int i = 0; i < 4; ++i)
            names << QAccessible::queryAccessibleInterface(ViewHarness::find(popup, QStringLiteral("action_%1").arg(i)))
                         ->text(QAccessible::Name);
        QCOMPARE(names, (QStringList{"Anulează", "Default app", "LibreOffice", "Instalează Word"}));
        // Every action's text is readable where it is drawn: on its own background, or on the
        // white dialog where that is transparent (Material asks 4.5:1 for text).
        for (int i = 0; i < 4; ++i) {
            QQuickItem *button = ViewHarness::find(popup, QStringLiteral("action_%1").arg(i));
            // The text colour comes from the button's contentItem, and the fill from its
            // background.
            const QColor text =
                button->property("contentItem").value<QQuickItem *>()->property("color").value<QColor>();
            const QColor own = button->property("background").value<QQuickItem *>()->property("color").value<QColor>();
            // Only a fully opaque fill counts as the text's background. Any transparency, even
            // partial, is checked against the dialog's white instead.
            const QColor behind = own.alpha() == 255 ? own : QColor(Qt::white);
            QVERIFY2(contrast(text, behind) >= 4.5,
                     qPrintable(QStringLiteral("%1: %2 on %3").arg(names.at(i), text.name(), behind.name())));
        }
        // Tab goes through the actions in reading order, although the row is laid out from its end.
        ViewHarness::find(popup, QStringLiteral("action_0"))->forceActiveFocus(Qt::TabFocusReason);
        for (int next = 1; next < 4; ++next) {
            QTest::keyClick(window, Qt::Key_Tab);
            QTRY_VERIFY2(ViewHarness::find(popup, QStringLiteral("action_%1").arg(next))->hasActiveFocus(),
                         qPrintable(names.at(next)));
        }
        // Clicking the third button must answer its position, 2, not its text.
        ViewHarness::click(ViewHarness::find(popup, QStringLiteral("action_2")));
        QTRY_VERIFY(answered);
        QCOMPARE(answer, std::optional(2));
    }

    // The synchronisation dialog shows its session's texts, shows the
    // saved banner once an upload was accepted, and closes when "Închide" ends the session.
    void editSessionDialogFollowsItsSession()
    {
        QQuickWindow *window = m_harness.load(windowWith(QStringLiteral("Item")));
        QVERIFY(window);
        const std::unique_ptr<SessionOnACopy> opened = openSession(window);
        QVERIFY(opened);
        QQuickItem *popup = ViewHarness::popupItem(opened->dialog);
        QCOMPARE(ViewHarness::find(popup, QStringLiteral("sessionHeader"))->property("text").toString(),
                 QStringLiteral("Cerere"));
        // The session's record is of kind "documente", and for that kind the path line must stay
        // hidden.
        QVERIFY2(!ViewHarness::find(popup, QStringLiteral("sessionPath"))->isVisible(),
                 "a document's copy has no path line");
        QCOMPARE(QAccessible::queryAccessibleInterface(ViewHarness::find(popup, QStringLiteral("sessionReopen")))
                     ->text(QAccessible::Name),
                 QStringLiteral("Redeschide"));
        QVERIFY(!ViewHarness::find(popup, QStringLiteral("savedBanner"))->isVisible());

        // The copy now differs from the "v1" baseline, so saving must upload "v2" and show the
        // saved banner.
        QVERIFY(opened->write("v2"));
        ViewHarness::click(ViewHarness::find(popup, QStringLiteral("sessionSave")));
        QTRY_VERIFY(ViewHarness::find(popup, QStringLiteral("savedBanner"))->isVisible());
        // value_or("") turns a failed download into an empty array, so a failure shows up as a
        // mismatch.
        QCOMPARE(await(DocumenteService::download(opened->id)).value_or(""), QByteArray("v2"));

        ViewHarness::click(ViewHarness::find(popup, QStringLiteral("sessionClose")));
        QTRY_VERIFY(opened->closed);
        // Closing must also end the session itself, not only the dialog.
        QVERIFY(opened->session->terminata());
    }

    // The synchronisation dialog by keyboard: Tab reaches its three buttons in order, each
    // ringed; Enter on "Închide" leaves the dialog open (the copy it may delete is not worth a
    // key pressed by habit), Enter elsewhere uploads; Escape closes it.
    void editSessionDialogByKeyboard()
    {
        QQuickWindow *window = m_harness.load(windowWith(QStringLiteral("Item")));
        QVERIFY(window);
        const std::unique_ptr<SessionOnACopy> opened = openSession(window);
        QVERIFY(opened);
        QTest::qWait(300); // the opening transition
        QStringList reached;
        bool ringed = true;
        // Every stop Tab reaches is recorded by name and must show the focus ring within 5 s. Once
        // one stop fails, the && skips the wait for the rest. Tabbing stops at "sessionClose".
        QVERIFY(ViewHarness::tabTo(window, [&](QQuickItem *item) {
            reached.append(ViewHarness::accessibleName(item));
            ringed = ringed && QTest::qWaitFor([&] { return ViewHarness::ringSurrounds(window, item); }, 5000);
            return item->objectName() == QLatin1String("sessionClose");
        }));
        QCOMPARE(reached, (QStringList{"Redeschide", "Salvează în aplicație", "Închide"}));
        QVERIFY(ringed);

        QVERIFY(opened->write("v2"));
        // Focus is still on "sessionClose". Return there must neither close the dialog nor upload,
        // so the server keeps "v1" although the copy now holds "v2".
        QTest::keyClick(window, Qt::Key_Return);
        QTest::qWait(300);
        QVERIFY(!opened->closed);
        QCOMPARE(await(DocumenteService::download(opened->id)).value_or(""), QByteArray("v1"));
        // Moves focus to "sessionSave". Return there must upload the copy. QTRY_COMPARE downloads
        // again on each retry until the server holds "v2".
        QVERIFY(ViewHarness::tabTo(
            window, [](QQuickItem *item) { return item->objectName() == "sessionSave"; }, 3, true));
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(await(DocumenteService::download(opened->id)).value_or(""), QByteArray("v2"));

        // Escape must close the dialog and end the session, as the close button does.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(opened->closed);
        QVERIFY(opened->session->terminata());
    }
};

// QTEST_MAIN supplies main(). The .moc include is needed because this Q_OBJECT class is defined in
// a .cpp file.
QTEST_MAIN(FileViewsTest)
#include "file_views_test.moc"
