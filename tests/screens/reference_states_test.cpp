// The clients, categories and services screens with scripted ports against the real server.
#include "list_state_fixture.h"

#include "screens/categorii_screen.h"
#include "screens/clienti_screen.h"
#include "screens/servicii_screen.h"
#include "services/contracte_service.h"

namespace {

// Names of clients the demo account already holds; search and deletion tests match against them.
const QString demoAlfa = QStringLiteral("SC Alfa Construct SRL");
const QString demoBeta = QStringLiteral("SC Beta Logistic SRL");
const QString demoCabinet = QStringLiteral("Cabinet Medical Dr. Pop Maria");
const QString demoPrimarie = QStringLiteral("Primăria Comunei Florești");

// A body the record readers reject: a client's name, a category's type and a service's name
// must be texts.
const QByteArray malformedList = R"({"success":true,"data":[{"id":1,"denumire":5,"tip":5}]})";

// Returns the first record the predicate accepts, or a default-constructed Record if none does, so
// a missing record fails on its fields rather than stopping the test.
template<typename Record>
Record found(const QList<Record> &records, const std::function<bool(const Record &)> &which)
{
    for (const Record &record : records)
        if (which(record))
            return record;
    return {};
}

} // namespace

class ReferenceStatesTest : public QObject {
    Q_OBJECT

    ListStateFixture m_fixture;
    // Points at the fixture's ports, so the reset in init clears the fixture's recorded state, not
    // a copy.
    ScriptedPorts &m_ports = m_fixture.ports;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_fixture.start(), qPrintable(m_fixture.error())); }

    // Every test starts on the demo account; tests that need an empty account call logInFresh
    // themselves.
    void init()
    {
        m_ports = ScriptedPorts();
        QVERIFY(m_fixture.logInDemo());
    }

    // --- Clients --------------------------------------------------------------------------

    void clientSearch_data()
    {
        // Search text and the titles expected on screen, in the backend's order. Matching ignores
        // case, including letters with diacritics ("FLOREȘTI" finds "Florești"), and spaces around
        // the text, and covers name, town, county, CIF, e-mail, telephone and contact person, but
        // not trade register or client code.
        QTest::addColumn<QString>("cautare");
        QTest::addColumn<QStringList>("shown");
        const QStringList all{demoCabinet, demoPrimarie, demoAlfa, demoBeta}; // the backend's order
        // An empty or blank search filters nothing.
        QTest::newRow("nothing typed") << QString() << all;
        QTest::newRow("spaces only") << QStringLiteral("   ") << all;
        QTest::newRow("part of a town in small letters")
            << QStringLiteral("napoca") << QStringList{demoCabinet, demoAlfa};
        QTest::newRow("county in capitals with spaces around")
            << QStringLiteral("  CLUJ ") << QStringList{demoCabinet, demoPrimarie, demoAlfa};
        QTest::newRow("name with diacritics in capitals") << QStringLiteral("FLOREȘTI") << QStringList{demoPrimarie};
        QTest::newRow("CIF") << QStringLiteral("ro2887") << QStringList{demoBeta};
        QTest::newRow("e-mail only") << QStringLiteral("betalogistic.ro") << QStringList{demoBeta};
        QTest::newRow("telephone only") << QStringLiteral("0722 111") << QStringList{demoCabinet};
        QTest::newRow("contact person") << QStringLiteral("marinescu") << QStringList{demoAlfa};
        QTest::newRow("trade register is not searched") << QStringLiteral("j12/1234") << QStringList{};
        QTest::newRow("client code is not searched") << QStringLiteral("cl-001") << QStringList{};
        // "napoca" matches a town and "cluj" a county of the same clients, yet together they match
        // nothing, so each field is searched on its own and never joined to the next.
        QTest::newRow("two fields never run together") << QStringLiteral("napocacluj") << QStringList{};
    }

    void clientSearch()
    {
        QFETCH(QString, cautare);
        QFETCH(QStringList, shown);
        ClientiScreenState state(m_ports.ports());
        LOAD(state);
        // The filter applies at once: titles are read right after setCautare, with no wait.
        state.setCautare(cautare);
        QCOMPARE(titles(state), shown);
    }

    void clearingTheSearchShowsEveryClientInLoadedOrder()
    {
        ClientiScreenState state(m_ports.ports());
        LOAD(state);
        const QStringList loaded = titles(state);
        state.setCautare(QStringLiteral("beta"));
        QCOMPARE(titles(state), QStringList{demoBeta});
        // Clearing the search shows every client again in the order they were loaded, not in the
        // order they matched.
        state.setCautare(QString());
        QCOMPARE(titles(state), loaded);
    }

    void aReloadKeepsTheSearch()
    {
        ClientiScreenState state(m_ports.ports());
        LOAD(state);
        state.setCautare(QStringLiteral("beta"));
        // The search text survives a reload, and the reloaded list is filtered by it again.
        AND_WAIT_FOR_RELOAD(state, state._incarca());
        QCOMPARE(titles(state), QStringList{demoBeta});
    }

    void clientCardsShowCifTownAndCounty()
    {
        // An empty account, so the three clients added below are the only cards.
        QVERIFY(m_fixture.logInFresh());
        await(ContracteService::addClient({.cif = QStringLiteral("RO1"),
                                           .denumire = QStringLiteral("A toate"),
                                           .localitate = QStringLiteral("Arad"),
                                           .judet = QStringLiteral("Arad")}));
        await(ContracteService::addClient({.denumire = QStringLiteral("B doar nume")}));
        await(ContracteService::addClient({.cif = QString(),
                                           .denumire = QStringLiteral("C fără CIF"),
                                           .localitate = QString(),
                                           .judet = QStringLiteral("Ilfov")}));
        ClientiScreenState state(m_ports.ports());
        LOAD(state);
        QCOMPARE(titles(state),
                 (QStringList{QStringLiteral("A toate"), QStringLiteral("B doar nume"), QStringLiteral("C fără CIF")}));
        QCOMPARE(details(state),
                 (QStringList{QStringLiteral("RO1 • Arad • Arad"), QStringLiteral("<none>"), QStringLiteral("Ilfov")}));
        QVERIFY(!state.model()->data(state.model()->index(1), CardListModel::AreDetaliuRole).toBool());
    }

    void clientFormStartsFromTheClient_data()
    {
        // The stored country and what the form shows. A missing country shows "Romania", but an
        // empty one stays empty, so the default fills only a value that is absent.
        QTest::addColumn<std::optional<QString>>("tara");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no country") << std::optional<QString>() << QStringLiteral("Romania");
        QTest::newRow("empty country") << std::optional<QString>(QString()) << QString();
        QTest::newRow("another country") << std::optional<QString>(QStringLiteral("Moldova"))
                                         << QStringLiteral("Moldova");
    }

    void clientFormStartsFromTheClient()
    {
        QFETCH(std::optional<QString>, tara);
        QFETCH(QString, shown);
        QVERIFY(m_fixture.logInFresh());
        await(ContracteService::addClient({.cif = QStringLiteral("123"),
                                           .denumire = QStringLiteral("Firma"),
                                           .tara = tara,
                                           .email = QStringLiteral("a@b.ro")}));
        ClientiScreenState state(m_ports.ports());
        LOAD(state);
        const OpenedForm form = openForm(m_ports, state, 0);
        QVERIFY(!form.nou);
        QCOMPARE(form.valori.value(QStringLiteral("denumire")).toString(), QStringLiteral("Firma"));
        QCOMPARE(form.valori.value(QStringLiteral("cif")).toString(), QStringLiteral("123"));
        QCOMPARE(form.valori.value(QStringLiteral("email")).toString(), QStringLiteral("a@b.ro"));
        // A field the client never had shows as an empty string.
        QCOMPARE(form.valori.value(QStringLiteral("reg_com")).toString(), QString());
        QCOMPARE(form.valori.value(QStringLiteral("tara")).toString(), shown);
    }

    void newClientSendsEmptyTextsAndRomania()
    {
        QVERIFY(m_fixture.logInFresh());
        ClientiScreenState state(m_ports.ports());
        LOAD(state);
        const OpenedForm form = openForm(m_ports, state, -1);
        QVERIFY(form.nou);
        QCOMPARE(form.valori.value(QStringLiteral("tara")).toString(), QStringLiteral("Romania"));
        QCOMPARE(form.valori.value(QStringLiteral("denumire")).toString(), QString());
        // Only the name is typed; its surrounding spaces are trimmed before saving.
        QVERIFY(saveForm(m_ports, state, form, {{QStringLiteral("denumire"), QStringLiteral("  Nou SRL  ")}}));

        QCOMPARE(titles(state), QStringList{QStringLiteral("Nou SRL")});
        const Client stored = await(ContracteService::getClienti()).constFirst();
        QCOMPARE(stored.tara, std::optional<QString>(QStringLiteral("Romania")));
        // Every text field the user left alone is stored as an empty string rather than left
        // absent; the country gets "Romania" from the form's default.
        for (const auto &field :
             {stored.cif, stored.regCom, stored.codClient, stored.adresa, stored.localitate, stored.judet,
              stored.numeContact, stored.telefon, stored.email, stored.banca, stored.iban, stored.note})
            QCOMPARE(field, std::optional<QString>(QString()));
        // The contact's personal number is the one field left absent on a new client.
        QVERIFY(!stored.cnpContact.has_value());
        QVERIFY(m_ports.messages.isEmpty());
    }

    void clientNameOfSpacesIsRefusedAndTheFormStaysOpen()
    {
        QVERIFY(m_fixture.logInFresh());
        ClientiScreenState state(m_ports.ports());
        LOAD(state);
        // The user types spaces for a name, then fills it in: the same dialog saves.
        m_ports.draftAnswers.enqueue(QVariantMap{{QStringLiteral("denumire"), QStringLiteral("   ")}});
        m_ports.draftAnswers.enqueue(QVariantMap{{QStringLiteral("denumire"), QStringLiteral("Acum cu nume")}});
        AND_WAIT_FOR_RELOAD(state, state._formular(-1));
        // Only one dialog was opened, with two error states recorded: a non-empty error after the
        // blank name, then an empty one after the good name. The blank name was refused before
        // anything was sent, and the same dialog stayed open.
        QCOMPARE(m_ports.drafts.size(), 1);
        QCOMPARE(m_ports.draftErrors.size(), 2);
        QVERIFY(!m_ports.draftErrors[0].isEmpty());
        QVERIFY(m_ports.draftErrors[1].isEmpty());
        // Besides the error in the dialog, one error message is posted.
        QCOMPARE(m_ports.messages.size(), 1);
        QCOMPARE(m_ports.lastMessage(), QStringLiteral("Denumirea este obligatorie"));
        QCOMPARE(m_ports.messages.constLast().kind, MessageKind::Error);
        QCOMPARE(titles(state), QStringList{QStringLiteral("Acum cu nume")});
        // Only the second answer reached the server.
        QCOMPARE(await(ContracteService::getClienti()).size(), 1);
    }

    void editingAClientKeepsItsIdAndContactNumber()
    {
        QVERIFY(m_fixture.logInFresh());
        await(ContracteService::addClient({.denumire = QStringLiteral("Vechi"),
                                           .cnpContact = QStringLiteral("1800101123456"),
                                           .telefon = QStringLiteral("0700")}));
        ClientiScreenState state(m_ports.ports());
        LOAD(state);
        // The id is taken before the edit; -1 stands for a record without one and would fail the
        // comparison below.
        const int id = state.records().constFirst().id.value_or(-1);
        const OpenedForm form = openForm(m_ports, state, 0);
        QVERIFY(saveForm(m_ports, state, form,
                         {{QStringLiteral("denumire"), QStringLiteral("Nou")},
                          {QStringLiteral("telefon"), QStringLiteral(" 0711 ")}}));

        const QList<Client> stored = await(ContracteService::getClienti());
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.constFirst().id, std::optional<int>(id));
        QCOMPARE(stored.constFirst().denumire, QStringLiteral("Nou"));
        // The edited phone is trimmed, while the contact's personal number, which was not typed at
        // all, keeps its stored value.
        QCOMPARE(stored.constFirst().telefon, std::optional<QString>(QStringLiteral("0711")));
        QCOMPARE(stored.constFirst().cnpContact, std::optional<QString>(QStringLiteral("1800101123456")));
    }

    void aRefusedSaveSaysWhyAndGivesTheFormBack()
    {
        QVERIFY(m_fixture.logInFresh());
        ClientiScreenState state(m_ports.ports());
        LOAD(state);
        const QVariantMap typed{
            {QStringLiteral("denumire"), QStringLiteral("Prea lung")},
            {QStringLiteral("cif"), QString(80, QLatin1Char('7'))}}; // longer than the backend takes
        m_ports.draftAnswers.enqueue(typed);
        // The second answer changes only the CIF; the name typed the first time is still in the
        // reopened form and is saved with it.
        m_ports.draftAnswers.enqueue(QVariantMap{{QStringLiteral("cif"), QStringLiteral("RO7")}});
        state._formular(-1);
        // Waits for both dialogs, one saved client and a finished load together, since the refusal
        // and the retry each take a server round trip.
        SCRIVELA_WAIT_FOR(m_ports.drafts.size() == 2 && titles(state).size() == 1 && !state.loading(),
                          "saved the second time");

        QCOMPARE(m_ports.messages.size(), 1);
        QCOMPARE(m_ports.messages.constFirst().kind, MessageKind::Error);
        // The backend's message names the field it refused.
        QVERIFY2(m_ports.lastMessage().contains(QStringLiteral("cif")), qPrintable(m_ports.lastMessage()));
        // The form came back as it was filled.
        const QVariantMap again = m_ports.drafts[1].initialValues();
        for (auto it = typed.begin(); it != typed.end(); ++it)
            QCOMPARE(again.value(it.key()), it.value());
        QCOMPARE(again.value(QStringLiteral("tara")).toString(), QStringLiteral("Romania"));
        QCOMPARE(m_ports.drafts[1].title, QStringLiteral("Client nou"));
        QCOMPARE(titles(state), QStringList{QStringLiteral("Prea lung")});
        QCOMPARE(await(ContracteService::getClienti()).constFirst().cif, std::optional(QStringLiteral("RO7")));
    }

    void clientDeletion_data()
    {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("confirmed") << QList<bool>{true} << true;
        QTest::newRow("refused with Nu") << QList<bool>{false} << false;
        QTest::newRow("dialog dismissed") << QList<bool>{} << false;
    }

    void clientDeletion()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(bool, deleted);
        QVERIFY(m_fixture.logInFresh());
        await(ContracteService::addClient({.denumire = QStringLiteral("Rămâne")}));
        await(ContracteService::addClient({.denumire = QStringLiteral("Țintă")}));
        ClientiScreenState state(m_ports.ports());
        LOAD(state);
        for (bool answer : answers)
            m_ports.confirmAnswers.enqueue(answer);

        // The row is found by title instead of assumed from the insert order.
        const int row = rowOf(state, QStringLiteral("Țintă"));
        if (deleted)
            AND_WAIT_FOR_RELOAD(state, state._sterge(row));
        else
            state._sterge(row);

        QCOMPARE(m_ports.confirms.size(), 1);
        // The client question quotes just the name, and its fifth item is empty, asking for a
        // plain yes-button instead of the modules' destructive one.
        QCOMPARE(m_ports.confirms.constFirst(),
                 (QStringList{QStringLiteral("Șterge client"), QStringLiteral("Sigur doriți să ștergeți \"Țintă\"?"),
                              QStringLiteral("Nu"), QStringLiteral("Da, șterge"), QString() /* a plain yes-button */}));
        QCOMPARE(titles(state).contains(QStringLiteral("Țintă")), !deleted);
        QCOMPARE(await(ContracteService::getClienti()).size(), deleted ? 1 : 2);
        // Unlike module deletion, deleting a client posts no success message.
        QVERIFY(m_ports.messages.isEmpty());
    }

    void aRefusedClientDeletionShowsTheBackendsMessage()
    {
        // The demo's first client has contracts, which the backend will not leave without one.
        ClientiScreenState state(m_ports.ports());
        LOAD(state);
        m_ports.confirmAnswers.enqueue(true);
        // The refusal comes back asynchronously, so the test waits for the message below.
        state._sterge(rowOf(state, demoAlfa));
        SCRIVELA_WAIT_FOR(!m_ports.messages.isEmpty(), "the refusal was shown");
        QCOMPARE(m_ports.messages.constFirst().kind, MessageKind::Error);
        QVERIFY2(m_ports.lastMessage().startsWith(QStringLiteral("Clientul nu poate fi șters")),
                 qPrintable(m_ports.lastMessage()));
        // The refused client stays on the screen.
        QVERIFY(titles(state).contains(demoAlfa));
    }

    // --- Loads that fail ------------------------------------------------------------------

    void aMalformedAnswerKeepsThePreviousList_data()
    {
        // The screen to load and the message expected when the answer is malformed. Only the
        // clients screen reports the reader's error; categories and services keep quiet. All three
        // keep the list they had.
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("message");
        QTest::newRow("clients") << QStringLiteral("clienti")
                                 << QStringLiteral("Eroare: Câmpul „denumire” trebuie să fie text");
        QTest::newRow("categories") << QStringLiteral("categorii") << QString();
        QTest::newRow("services") << QStringLiteral("servicii") << QString();
    }

    void aMalformedAnswerKeepsThePreviousList()
    {
        QFETCH(QString, screen);
        QFETCH(QString, message);
        // Held through the common ListScreenState base so the same load and title checks work for
        // all three screens.
        std::unique_ptr<ListScreenState> state;
        if (screen == QLatin1String("clienti"))
            state = std::make_unique<ClientiScreenState>(m_ports.ports());
        else if (screen == QLatin1String("categorii"))
            state = std::make_unique<CategoriiScreenState>(m_ports.ports());
        else
            state = std::make_unique<ServiciiScreenState>(m_ports.ports());
        LOAD(*state);
        const QStringList before = titles(*state);
        // The demo account must give each screen a non-empty list, or keeping the previous list
        // would prove nothing.
        QVERIFY(!before.isEmpty());

        RecordingPeer peer;
        peer.enqueue({.body = malformedList});
        ListStateFixture::usePeer(peer);
        AND_WAIT_FOR_RELOAD(*state, state->_incarca());
        m_fixture.useServer();

        // Exactly one request reached the peer.
        QCOMPARE(peer.requests().size(), 1);
        QCOMPARE(titles(*state), before);
        if (message.isEmpty()) {
            QVERIFY(m_ports.messages.isEmpty());
        } else {
            QCOMPARE(m_ports.messages.size(), 1);
            QCOMPARE(m_ports.lastMessage(), message);
            QCOMPARE(m_ports.messages.constFirst().kind, MessageKind::Error);
        }
    }

    // A refusal from the backend ("success": false) empties the list, unlike a malformed answer,
    // which keeps it, and it posts no message either.
    void aRefusedLoadShowsNoClient()
    {
        ClientiScreenState state(m_ports.ports());
        LOAD(state);
        QVERIFY(state.cards().rowCount() > 0);
        RecordingPeer peer;
        peer.enqueue({.body = R"({"success":false,"message":"Refuzat"})"});
        ListStateFixture::usePeer(peer);
        AND_WAIT_FOR_RELOAD(state, state._incarca());
        m_fixture.useServer();
        QCOMPARE(state.cards().rowCount(), 0);
        QVERIFY(m_ports.messages.isEmpty());
    }

    // A newer load wins over an older one that answers after it, and a screen closed while
    // its load is in flight takes the answer without harm.
    void onlyTheNewestLoadCounts()
    {
        ClientiScreenState state(m_ports.ports());
        LOAD(state);
        RecordingPeer peer;
        peer.enqueue({.body = R"({"success":true,"data":[{"id":1,"denumire":"Vechi"}]})"});
        ListStateFixture::usePeer(peer);
        // The first reload goes to the peer, which answers with a client named "Vechi". Switching
        // back before the second reload sends that one to the real server.
        state._incarca();
        m_fixture.useServer();
        state._incarca(); // both are in flight now; the peer's answer is the older one
        // Waits for loading to end and for the peer to have been asked; the extra pause gives a
        // late answer time to arrive and be ignored.
        SCRIVELA_WAIT_FOR(!state.loading() && peer.requests().size() == 1, "the newest load ended");
        QTest::qWait(200);
        QVERIFY(!titles(state).contains(QStringLiteral("Vechi")));
        QVERIFY(!state.loading());

        // A screen destroyed right after starting a load; the pause lets the answer come back
        // after it is gone, and no message may follow.
        auto closing = std::make_unique<ClientiScreenState>(m_ports.ports());
        closing->_incarca();
        closing.reset();
        QTest::qWait(300);
        QVERIFY(m_ports.messages.isEmpty());
    }

    // --- Categories -----------------------------------------------------------------------

    void categorySearch_data()
    {
        // Category search covers type, subject and description, ignoring case and surrounding
        // spaces.
        QTest::addColumn<QString>("cautare");
        QTest::addColumn<QStringList>("shown");
        const QString consultanta = QStringLiteral("Consultanță");
        const QString dezvoltare = QStringLiteral("Dezvoltare software");
        const QString it = QStringLiteral("Prestări servicii IT");
        QTest::newRow("nothing") << QString() << QStringList{consultanta, dezvoltare, it};
        QTest::newRow("type") << QStringLiteral(" DEZVOLTARE") << QStringList{dezvoltare};
        QTest::newRow("subject") << QStringLiteral("securitatea") << QStringList{consultanta};
        // The description is searched even though the card never shows it.
        QTest::newRow("description, not on the card") << QStringLiteral("lunare") << QStringList{it};
        QTest::newRow("no match") << QStringLiteral("zzz") << QStringList{};
    }

    void categorySearch()
    {
        QFETCH(QString, cautare);
        QFETCH(QStringList, shown);
        CategoriiScreenState state(m_ports.ports());
        LOAD(state);
        state.setCautare(cautare);
        QCOMPARE(titles(state), shown);
    }

    void categoryCardsShowTheSubjectLine()
    {
        QVERIFY(m_fixture.logInFresh());
        await(ContracteService::addCategorie({.tip = QStringLiteral("Cu obiect"), .obiect = QStringLiteral("ceva")}));
        await(ContracteService::addCategorie({.tip = QStringLiteral("Fără obiect")}));
        CategoriiScreenState state(m_ports.ports());
        LOAD(state);
        QCOMPARE(titles(state), (QStringList{QStringLiteral("Cu obiect"), QStringLiteral("Fără obiect")}));
        // A category without a subject still has its (empty) second line.
        QCOMPARE(details(state), (QStringList{QStringLiteral("ceva"), QString()}));
    }

    // The category form saves whatever is typed, with no required field.
    void categoryFormSavesWithoutChecks()
    {
        QVERIFY(m_fixture.logInFresh());
        CategoriiScreenState state(m_ports.ports());
        LOAD(state);
        const OpenedForm nou = openForm(m_ports, state, -1);
        QVERIFY(nou.nou);
        // All three fields start empty on a new category.
        QCOMPARE(nou.valori, (QVariantMap{{QStringLiteral("tip"), QString()},
                                          {QStringLiteral("obiect"), QString()},
                                          {QStringLiteral("descriere"), QString()}}));
        // Only the subject is typed; it is trimmed and saved with no message, although the type is
        // empty.
        QVERIFY(saveForm(m_ports, state, nou, {{QStringLiteral("obiect"), QStringLiteral(" fără tip ")}}));
        QVERIFY(m_ports.messages.isEmpty());

        QList<CategorieContract> stored = await(ContracteService::getCategorii());
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.constFirst().tip, QString());
        QCOMPARE(stored.constFirst().obiect, std::optional<QString>(QStringLiteral("fără tip")));
        // The untouched description is stored as an empty string, not left absent.
        QCOMPARE(stored.constFirst().descriere, std::optional<QString>(QString()));

        const OpenedForm edit = openForm(m_ports, state, 0);
        QVERIFY(!edit.nou);
        QCOMPARE(edit.valori.value(QStringLiteral("obiect")).toString(), QStringLiteral("fără tip"));
        QVERIFY(saveForm(m_ports, state, edit, {{QStringLiteral("tip"), QStringLiteral("Acum cu tip")}}));
        stored = await(ContracteService::getCategorii());
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.constFirst().tip, QStringLiteral("Acum cu tip"));
        // The edit changed the type of the same category, and the card title follows it.
        QCOMPARE(titles(state), QStringList{QStringLiteral("Acum cu tip")});
    }

    // --- Services -------------------------------------------------------------------------

    void priceText_data()
    {
        // Price and its display text. Whole numbers keep one decimal ("150.0", "0.0"), and the
        // rest use the shortest form that reads back the same, so 0.1 shows as "0.1".
        QTest::addColumn<double>("pret");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 150.0 << QStringLiteral("150.0");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0.0");
        QTest::newRow("one decimal") << 1500.5 << QStringLiteral("1500.5");
        QTest::newRow("shortest form") << 0.1 << QStringLiteral("0.1");
        QTest::newRow("two decimals") << 99.99 << QStringLiteral("99.99");
    }

    void priceText()
    {
        QFETCH(double, pret);
        QFETCH(QString, text);
        QCOMPARE(ServiciiScreenState::textPret(pret), text);
    }

    void priceReading_data()
    {
        // Typed text and the price read from it. Spaces are trimmed, and only a point marks
        // decimals. Any comma, as in "12,5" or "1,500", an empty text, words, "nan" and "inf" give
        // no price.
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("pret");
        QTest::newRow("whole") << QStringLiteral("150") << std::optional(150.0);
        QTest::newRow("point") << QStringLiteral("12.5") << std::optional(12.5);
        QTest::newRow("spaces around") << QStringLiteral(" 7.25 ") << std::optional(7.25);
        QTest::newRow("comma") << QStringLiteral("12,5") << std::optional<double>();
        QTest::newRow("thousands comma") << QStringLiteral("1,500") << std::optional<double>();
        QTest::newRow("empty") << QString() << std::optional<double>();
        QTest::newRow("words") << QStringLiteral("mult") << std::optional<double>();
        QTest::newRow("not a number") << QStringLiteral("nan") << std::optional<double>();
        QTest::newRow("infinite") << QStringLiteral("inf") << std::optional<double>();
    }

    void priceReading()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<double>, pret);
        QCOMPARE(ServiciiScreenState::citestePret(text), pret);
    }

    void serviceCards()
    {
        QVERIFY(m_fixture.logInFresh());
        // Four services with different missing parts: A was added without a currency and shows RON
        // on its card.
        await(ContracteService::addServiciu(
            {.denumire = QStringLiteral("A"), .unitateMasura = QStringLiteral("oră"), .pretUnitar = 150}));
        await(ContracteService::addServiciu({.denumire = QStringLiteral("B")}));
        await(ContracteService::addServiciu({.denumire = QStringLiteral("C"), .unitateMasura = QStringLiteral("buc")}));
        await(ContracteService::addServiciu(
            {.denumire = QStringLiteral("D"), .pretUnitar = 99.5, .moneda = QStringLiteral("EUR")}));
        ServiciiScreenState state(m_ports.ports());
        LOAD(state);
        QCOMPARE(titles(state),
                 (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}));
        // Details are unit, " • ", then price and currency. A missing unit leaves the left side
        // empty. A missing price drops the currency too, so C shows "buc • " and B, with neither,
        // shows just " • ".
        QCOMPARE(details(state), (QStringList{QStringLiteral("oră • 150.0 RON"), QStringLiteral(" • "),
                                              QStringLiteral("buc • "), QStringLiteral(" • 99.5 EUR")}));
    }

    void serviceForm_data()
    {
        // Typed price and the price stored for it: a comma or an empty field stores no price.
        QTest::addColumn<QString>("pretTastat");
        QTest::addColumn<std::optional<double>>("pretSalvat");
        QTest::newRow("price with a point") << QStringLiteral("1250.75") << std::optional(1250.75);
        QTest::newRow("price with a comma") << QStringLiteral("1250,75") << std::optional<double>();
        QTest::newRow("no price") << QString() << std::optional<double>();
    }

    // A new service is in RON; an edit keeps the currency the service had.
    void serviceForm()
    {
        QFETCH(QString, pretTastat);
        QFETCH(std::optional<double>, pretSalvat);
        QVERIFY(m_fixture.logInFresh());
        await(ContracteService::addServiciu(
            {.denumire = QStringLiteral("În euro"), .pretUnitar = 10, .moneda = QStringLiteral("EUR")}));
        ServiciiScreenState state(m_ports.ports());
        LOAD(state);

        const OpenedForm nou = openForm(m_ports, state, -1);
        // A new form starts with an empty price field.
        QCOMPARE(nou.valori.value(QStringLiteral("pret_unitar")).toString(), QString());
        QVERIFY(saveForm(m_ports, state, nou,
                         {{QStringLiteral("denumire"), QStringLiteral("Nou")},
                          {QStringLiteral("unitate_masura"), QStringLiteral(" lună ")},
                          {QStringLiteral("pret_unitar"), pretTastat}}));
        QList<Serviciu> stored = await(ContracteService::getServicii());
        const Serviciu created =
            found<Serviciu>(stored, [](const Serviciu &s) { return s.denumire == QStringLiteral("Nou"); });
        // A new service is stored in RON, with its unit trimmed and its untouched description
        // stored as an empty string.
        QCOMPARE(created.moneda, QStringLiteral("RON"));
        QCOMPARE(created.pretUnitar, pretSalvat);
        QCOMPARE(created.unitateMasura, std::optional<QString>(QStringLiteral("lună")));
        QCOMPARE(created.descriere, std::optional<QString>(QString()));

        const OpenedForm edit = openForm(m_ports, state, rowOf(state, QStringLiteral("În euro")));
        // The edit form shows the stored price formatted by textPret, so 10 appears as "10.0".
        QCOMPARE(edit.valori.value(QStringLiteral("pret_unitar")).toString(), QStringLiteral("10.0"));
        QVERIFY(saveForm(m_ports, state, edit, {{QStringLiteral("pret_unitar"), pretTastat}}));
        stored = await(ContracteService::getServicii());
        const Serviciu edited =
            found<Serviciu>(stored, [](const Serviciu &s) { return s.denumire == QStringLiteral("În euro"); });
        // The edit keeps EUR, while the price is replaced by what was typed, so a comma or an
        // empty field clears the existing price.
        QCOMPARE(edited.moneda, QStringLiteral("EUR"));
        QCOMPARE(edited.pretUnitar, pretSalvat);
        // Still two services, so the edit updated the existing one.
        QCOMPARE(stored.size(), 2);
        QVERIFY(m_ports.messages.isEmpty());
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(ReferenceStatesTest)
#include "reference_states_test.moc"
