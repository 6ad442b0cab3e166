// The three module catalogues with scripted ports against the real server.
#include "list_state_fixture.h"

#include "screens/module_catalog_screen.h"
#include "services/adrese_service.h"
#include "services/contracte_service.h"
#include "services/procese_verbale_service.h"

#include <functional>

namespace {

// One catalogue: how to open its screen, how to reach its records directly, and its texts.
struct Catalogue {
    // Builds the catalogue's own screen state from the scripted ports and hands it back through
    // the shared ModuleCatalogState base, so every test body below drives the three screens the
    // same way.
    std::function<std::unique_ptr<ModuleCatalogState>(Ports)> screen;
    // The catalogue's service calls, used to seed and read modules on the server directly, without
    // going through the screen under test.
    QCoro::Task<QList<ModulContract>> (*load)();
    QCoro::Task<Envelope> (*add)(ModulContract);
    // The texts each screen must report: the empty-list text, the titles of the new and edit
    // dialogs, and the deletion dialog's title, which the deletion test expects as the first item
    // of the recorded confirmation.
    QString textGol;
    QString titluNou;
    QString titluEditare;
    QString titluStergere;
};

// Built once on first call as a function-local static. Its keys double as data-row names, and QMap
// iterates keys sorted, so rows always run "adrese", "contracte", "procese verbale".
const QMap<QString, Catalogue> &catalogues()
{
    static const QMap<QString, Catalogue> all{
        {QStringLiteral("contracte"),
         {[](Ports p) { return std::make_unique<ModuleScreenState>(p); }, &ContracteService::getModule,
          &ContracteService::addModul, QStringLiteral("Niciun modul"), QStringLiteral("Modul nou"),
          QStringLiteral("Editează modul"), QStringLiteral("Șterge modul")}},
        {QStringLiteral("procese verbale"),
         {[](Ports p) { return std::make_unique<ModulePvScreenState>(p); }, &ProceseVerbaleService::getModule,
          &ProceseVerbaleService::addModul, QStringLiteral("Niciun modul PV"), QStringLiteral("Modul PV nou"),
          QStringLiteral("Editează modul PV"), QStringLiteral("Șterge modul PV")}},
        {QStringLiteral("adrese"),
         {[](Ports p) { return std::make_unique<ModuleAdresaScreenState>(p); }, &AdreseService::getModule,
          &AdreseService::addModul, QStringLiteral("Niciun modul adresă"), QStringLiteral("Modul adresă nou"),
          QStringLiteral("Editează modul adresă"), QStringLiteral("Șterge modul adresă")}},
    };
    return all;
}

// The name must be one of the keys above, because the result of find is dereferenced without a
// check; callers pass only keys read from catalogues() or the literal "contracte".
const Catalogue &catalogueNamed(const QString &name)
{
    return *catalogues().find(name);
}

// Fills only title, content and order; every other field keeps its default, so seeded modules have
// no category.
ModulContract modul(const QString &titlu, const QString &continut, int ordine)
{
    return {.titlu = titlu, .continut = continut, .ordine = ordine};
}

// Reads what the server holds through the catalogue's load call, not through the screen, in the
// order the backend returns, so a test can compare stored state against what the screen shows.
QStringList storedTitles(const Catalogue &catalogue)
{
    QStringList result;
    for (const ModulContract &m : await(catalogue.load()))
        result.append(m.titlu);
    return result;
}

} // namespace

class ModuleStatesTest : public QObject {
    Q_OBJECT

    ListStateFixture m_fixture;
    // A reference into the fixture's own ports, so reassigning it in init clears the fixture's
    // scripted answers, recorded confirmations and messages rather than a copy.
    ScriptedPorts &m_ports = m_fixture.ports;

    static void addCatalogueColumn() { QTest::addColumn<QString>("catalogue"); }
    // Gives every data-driven test one row per catalogue, with the row named after the catalogue's
    // key.
    static void rowPerCatalogue()
    {
        addCatalogueColumn();
        for (const QString &name : catalogues().keys())
            QTest::newRow(qPrintable(name)) << name;
    }

private Q_SLOTS:
    // The server is started once for the whole class; if it fails, the fixture's error text
    // becomes the failure message.
    void initTestCase() { QVERIFY2(m_fixture.start(), qPrintable(m_fixture.error())); }

    void init()
    {
        // Ports are reset before logging in, so no queued answer or recorded message carries over
        // from the previous test. The tests below expect the fresh login to leave every catalogue
        // empty, as the zero-card check in texts and the single stored module in orderField show.
        m_ports = ScriptedPorts();
        QVERIFY(m_fixture.logInFresh());
    }

    void texts_data() { rowPerCatalogue(); }
    void texts()
    {
        QFETCH(QString, catalogue);
        const Catalogue &c = catalogueNamed(catalogue);
        const auto state = c.screen(m_ports.ports());
        QCOMPARE(state->textGol(), c.textGol);
        QCOMPARE(state->titluNou(), c.titluNou);
        QCOMPARE(state->titluEditare(), c.titluEditare);
        QVERIFY(state->loading()); // until the first load ends
        LOAD(*state);
        // A fresh account has no modules, so the loaded list has no cards.
        QCOMPARE(state->cards().rowCount(), 0);
    }

    void cardsShowOrderTitleAndExcerpt_data() { rowPerCatalogue(); }
    void cardsShowOrderTitleAndExcerpt()
    {
        QFETCH(QString, catalogue);
        const Catalogue &c = catalogueNamed(catalogue);
        // Worked lengths: 80 'a' is exactly the limit and is shown whole. 80 'b' plus 'c' is 81
        // and is cut to 80 plus "...". 79 'd', a two-unit surrogate pair and 'e' make 82 units,
        // and a cut at 80 would split the pair.
        const QString optzeci(80, QLatin1Char('a'));
        const QString optzeciSiUnu = QString(80, QLatin1Char('b')) + QLatin1Char('c');
        // A letter outside the basic plane across the cut is left out whole.
        const QString emoji = QString(79, QLatin1Char('d')) + QStringLiteral("😀e");
        // Added with orders 2, 1, 3 and -5, out of order, so the order on the screen can only come
        // from the backend's sort.
        await(c.add(modul(QStringLiteral("Exact 80"), optzeci, 2)));
        await(c.add(modul(QStringLiteral("81"), optzeciSiUnu, 1)));
        await(c.add(modul(QStringLiteral("Emoji"), emoji, 3)));
        await(c.add(modul(QStringLiteral("Gol"), QString(), -5)));
        const auto state = c.screen(m_ports.ports());
        LOAD(*state);

        // The backend's order: by order number.
        QCOMPARE(titles(*state), (QStringList{QStringLiteral("Gol"), QStringLiteral("81"), QStringLiteral("Exact 80"),
                                              QStringLiteral("Emoji")}));
        // Rows run Gol, 81, Exact 80, Emoji. Empty content stays empty with no "..." added, the
        // 81-character text keeps 80 'b', the 80-character text is unchanged, and the emoji text
        // drops the whole pair, leaving 79 'd' before "...".
        QCOMPARE(details(*state), (QStringList{QString(), QString(80, QLatin1Char('b')) + QStringLiteral("..."),
                                               optzeci, QString(79, QLatin1Char('d')) + QStringLiteral("...")}));
        // The badge is read straight from the model's InsignaRole and holds the order number as
        // text, negative values included.
        QStringList badges;
        for (int row = 0; row < state->cards().rowCount(); ++row)
            badges.append(state->model()->data(state->model()->index(row), CardListModel::InsignaRole).toString());
        QCOMPARE(badges,
                 (QStringList{QStringLiteral("-5"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    }

    // What is typed in the order field and what gets stored. Spaces around a number are trimmed.
    // Anything that is not a plain whole number inside int range, such as letters, empty, "3.5" or
    // 99999999999, is stored as 0.
    void orderField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("ordine");
        QTest::newRow("whole number") << QStringLiteral("7") << 7;
        QTest::newRow("spaces around") << QStringLiteral(" 12 ") << 12;
        QTest::newRow("negative") << QStringLiteral("-4") << -4;
        QTest::newRow("letters") << QStringLiteral("abc") << 0;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("decimal") << QStringLiteral("3.5") << 0;
        QTest::newRow("beyond an integer") << QStringLiteral("99999999999") << 0;
    }

    void orderField()
    {
        QFETCH(QString, text);
        QFETCH(int, ordine);
        // The order-field parsing is checked on the contracts screen only.
        ModuleScreenState state(m_ports.ports());
        LOAD(state);
        // Row -1 opens the new-module form, as savingModules confirms through nou.
        const OpenedForm form = openForm(m_ports, state, -1);
        QVERIFY(saveForm(m_ports, state, form,
                         {{QStringLiteral("titlu"), QStringLiteral("M")}, {QStringLiteral("ordine"), text}}));
        // Read through the service, so the check covers what was actually sent and stored, not
        // just what the screen shows.
        const QList<ModulContract> stored = await(ContracteService::getModule());
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.constFirst().ordine, ordine);
    }

    // A new module is saved as typed (an empty title included); an edit keeps the module's id
    // and category.
    void savingModules_data() { rowPerCatalogue(); }
    void savingModules()
    {
        QFETCH(QString, catalogue);
        const Catalogue &c = catalogueNamed(catalogue);
        // The category comes from the contracts service for all three catalogues; its id is then
        // used as the module's category in whichever catalogue the row names.
        QVERIFY(await(ContracteService::addCategorie({.tip = QStringLiteral("Categorie")})).success());
        // The fresh account has only this one category, so the first element is the one just
        // added.
        const std::optional<int> categorie = await(ContracteService::getCategorii()).constFirst().id;
        QVERIFY(categorie);
        QVERIFY(await(c.add({.titlu = QStringLiteral("Cu categorie"),
                             .continut = QStringLiteral("x"),
                             .ordine = 5,
                             .categorieId = categorie}))
                    .success());
        const auto state = c.screen(m_ports.ports());
        LOAD(*state);

        const OpenedForm nou = openForm(m_ports, *state, -1);
        QVERIFY(nou.nou);
        QCOMPARE(nou.titlu, c.titluNou);
        // The defaults of a new form: empty title, order "0" as text, and empty content.
        QCOMPARE(nou.valori, (QVariantMap{{QStringLiteral("titlu"), QString()},
                                          {QStringLiteral("ordine"), QStringLiteral("0")},
                                          {QStringLiteral("continut"), QString()}}));
        // The title is left untouched and is saved empty. The content "  Text
        // {{client_denumire}}\n " is trimmed at both ends to "Text {{client_denumire}}", and the
        // placeholder is kept as typed.
        QVERIFY(saveForm(m_ports, *state, nou,
                         {{QStringLiteral("continut"), QStringLiteral("  Text {{client_denumire}}\n ")},
                          {QStringLiteral("ordine"), QStringLiteral("9")}}));
        // The new module has order 9 and the seeded one has 5, so in the backend's order the new
        // one is at index 1.
        QList<ModulContract> stored = await(c.load());
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(1).titlu, QString());
        QCOMPARE(stored.at(1).continut, QStringLiteral("Text {{client_denumire}}"));
        QCOMPARE(stored.at(1).ordine, 9);
        // The form has no category field, so a module created through it has none.
        QVERIFY(!stored.at(1).categorieId);

        const OpenedForm edit = openForm(m_ports, *state, rowOf(*state, QStringLiteral("Cu categorie")));
        QVERIFY(!edit.nou);
        QCOMPARE(edit.titlu, c.titluEditare);
        // The edit form is filled from the record, with the order shown as text ("5").
        QCOMPARE(edit.valori, (QVariantMap{{QStringLiteral("titlu"), QStringLiteral("Cu categorie")},
                                           {QStringLiteral("ordine"), QStringLiteral("5")},
                                           {QStringLiteral("continut"), QStringLiteral("x")}}));
        // Only the title changes; the order and content go back with the values the form was
        // opened with.
        QVERIFY(saveForm(m_ports, *state, edit, {{QStringLiteral("titlu"), QStringLiteral("Schimbat")}}));
        stored = await(c.load());
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(0).titlu, QStringLiteral("Schimbat"));
        QCOMPARE(stored.at(0).categorieId, categorie);
        // The stored id equals the id of the screen's first record and the count stays 2, so the
        // save updated the module instead of adding another.
        QCOMPARE(stored.at(0).id, state->records().at(0).id);
        // The screen itself shows the new title after the save, still in the backend's order.
        QCOMPARE(titles(*state), (QStringList{QStringLiteral("Schimbat"), QString()}));
        // A successful save posts no message.
        QVERIFY(m_ports.messages.isEmpty());
    }

    // Each catalogue gets three rows. A queued true confirms and a queued false answers "Nu". An
    // empty list queues no answer, which stands for a dismissed dialog and must delete nothing,
    // just like "Nu".
    void deletion_data()
    {
        addCatalogueColumn();
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("deleted");
        for (const QString &name : catalogues().keys()) {
            QTest::addRow("%s, confirmed", qPrintable(name)) << name << QList<bool>{true} << true;
            QTest::addRow("%s, Nu", qPrintable(name)) << name << QList<bool>{false} << false;
            QTest::addRow("%s, dismissed", qPrintable(name)) << name << QList<bool>{} << false;
        }
    }

    void deletion()
    {
        QFETCH(QString, catalogue);
        QFETCH(QList<bool>, answers);
        QFETCH(bool, deleted);
        const Catalogue &c = catalogueNamed(catalogue);
        // Orders 1 and 2 put "Țintă" in row 1, the row that gets deleted.
        await(c.add(modul(QStringLiteral("Rămâne"), QStringLiteral("a"), 1)));
        await(c.add(modul(QStringLiteral("Țintă"), QStringLiteral("b"), 2)));
        const auto state = c.screen(m_ports.ports());
        LOAD(*state);
        for (bool answer : answers)
            m_ports.confirmAnswers.enqueue(answer);

        // Only a confirmed deletion reloads the list, so only then is there a reload to wait for;
        // in the other cases the checks run right after the call.
        if (deleted)
            AND_WAIT_FOR_RELOAD(*state, state->_sterge(1));
        else
            state->_sterge(1);

        QCOMPARE(m_ports.confirms.size(), 1);
        // The confirmation is recorded as title, question quoting the module's title, no-button,
        // yes-button and button style; module deletions ask for the "destructive" style.
        QCOMPARE(m_ports.confirms.constFirst(),
                 (QStringList{c.titluStergere, QStringLiteral("Sigur doriți să ștergeți modulul \"Țintă\"?"),
                              QStringLiteral("Nu"), QStringLiteral("Da, șterge"), QStringLiteral("destructive")}));
        // The same list is expected both on the server and on the screen.
        const QStringList left = deleted ? QStringList{QStringLiteral("Rămâne")}
                                         : QStringList{QStringLiteral("Rămâne"), QStringLiteral("Țintă")};
        QCOMPARE(storedTitles(c), left);
        QCOMPARE(titles(*state), left);
        if (deleted) {
            // A confirmed deletion posts exactly one success message, "Modul șters", shown for
            // 4000 ms.
            QCOMPARE(m_ports.messages.size(), 1);
            QCOMPARE(m_ports.lastMessage(), QStringLiteral("Modul șters"));
            QCOMPARE(m_ports.messages.constFirst().kind, MessageKind::Success);
            QCOMPARE(m_ports.messages.constFirst().durationMs, 4000);
        } else {
            QVERIFY(m_ports.messages.isEmpty());
        }
    }

    // The demo's modules are attached to its documents, which the backend protects.
    void aRefusedDeletionShowsTheBackendsMessage_data() { rowPerCatalogue(); }
    void aRefusedDeletionShowsTheBackendsMessage()
    {
        QFETCH(QString, catalogue);
        const Catalogue &c = catalogueNamed(catalogue);
        // The demo account replaces the fresh one; its modules are already on the server.
        QVERIFY(m_fixture.logInDemo());
        const auto state = c.screen(m_ports.ports());
        LOAD(*state);
        const QStringList before = titles(*state);
        // The test needs at least one module in row 0 to try to delete.
        QVERIFY(!before.isEmpty());
        m_ports.confirmAnswers.enqueue(true);
        state->_sterge(0);
        // The refusal arrives asynchronously, so the test waits until a message is recorded.
        SCRIVELA_WAIT_FOR(!m_ports.messages.isEmpty(), "the refusal was shown");
        QCOMPARE(m_ports.messages.size(), 1);
        QCOMPARE(m_ports.messages.constFirst().kind, MessageKind::Error);
        // Only the start of the text is fixed; the rest comes from the backend and is printed if
        // the check fails.
        QVERIFY2(m_ports.lastMessage().startsWith(QStringLiteral("Modulul nu poate fi șters")),
                 qPrintable(m_ports.lastMessage()));
        // After the refusal, the screen and the server both still hold every module they had
        // before.
        QCOMPARE(titles(*state), before);
        QCOMPARE(storedTitles(c), before);
    }

    // Dragging changes the screen only: rows still reach their own modules, nothing is sent,
    // and the next load shows the backend's order again.
    void draggingReordersTheScreenOnly()
    {
        // Three contract modules, A, B and C, with orders 1, 2 and 3.
        for (const auto &[titlu, ordine] : {std::pair{"A", 1}, std::pair{"B", 2}, std::pair{"C", 3}})
            await(ContracteService::addModul(
                modul(QLatin1String(titlu), QStringLiteral("text ") + QLatin1String(titlu), ordine)));
        ModuleScreenState state(m_ports.ports());
        LOAD(state);
        const QStringList abc{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        QCOMPARE(titles(state), abc);

        // muta(from, to) on A,B,C with (0, 2) gives B,A,C. Then (2, 0) on B,A,C lifts C to the
        // top, giving C,B,A.
        state.muta(0, 2); // A dropped between B and C
        QCOMPARE(titles(state), (QStringList{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")}));
        state.muta(2, 0); // C dropped at the top
        QCOMPARE(titles(state), (QStringList{QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")}));

        // Row 0 now opens C with its stored order "3": the drag moved the record behind the row
        // but did not renumber it.
        const OpenedForm form = openForm(m_ports, state, 0);
        QCOMPARE(form.valori.value(QStringLiteral("titlu")).toString(), QStringLiteral("C"));
        QCOMPARE(form.valori.value(QStringLiteral("ordine")).toString(), QStringLiteral("3"));
        // No answer is queued, so the dialog counts as dismissed; the point is that row 2 now asks
        // about A.
        state._sterge(2); // dismissed
        QCOMPARE(m_ports.confirms.constFirst().at(1), QStringLiteral("Sigur doriți să ștergeți modulul \"A\"?"));

        // The server still has A,B,C, so dragging sent nothing.
        QCOMPARE(storedTitles(catalogueNamed(QStringLiteral("contracte"))), abc);
        // A fresh load brings back the backend's order and drops the dragged one.
        AND_WAIT_FOR_RELOAD(state, state._incarca());
        QCOMPARE(titles(state), abc);
    }

    void aMalformedAnswerKeepsTheCatalogue_data() { rowPerCatalogue(); }
    void aMalformedAnswerKeepsTheCatalogue()
    {
        QFETCH(QString, catalogue);
        const Catalogue &c = catalogueNamed(catalogue);
        await(c.add(modul(QStringLiteral("Păstrat"), QStringLiteral("x"), 1)));
        const auto state = c.screen(m_ports.ports());
        LOAD(*state);

        // The peer is given one scripted answer, whose title is an array instead of text.
        RecordingPeer peer;
        peer.enqueue({.body = R"({"success":true,"data":[{"id":1,"titlu":["nu","text"]}]})"});
        // Requests go to the peer until useServer switches back; the switch comes right after the
        // reload so later requests reach the real server again.
        ListStateFixture::usePeer(peer);
        AND_WAIT_FOR_RELOAD(*state, state->_incarca());
        m_fixture.useServer();

        // Exactly the one reload reached the peer.
        QCOMPARE(peer.requests().size(), 1);
        // The rejected answer leaves the previously loaded list in place and posts no message.
        QCOMPARE(titles(*state), QStringList{QStringLiteral("Păstrat")});
        QVERIFY(m_ports.messages.isEmpty());
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(ModuleStatesTest)
#include "module_states_test.moc"
