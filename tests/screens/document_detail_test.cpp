// The contract, PV and letter detail screens with scripted ports against the real server:
// attaching, detaching and reordering modules (the server holds the order shown), the add
// dialog, refusals, the details rows, the attached documents, the preview and the form they
// open, and screens closed while their requests are in flight.
#include "fresh_subscriber_test.h"

#include "mechanisms/document_detail.h"
#include "mechanisms/register_state.h"
#include "services/adrese_service.h"
#include "services/contracte_service.h"
#include "services/procese_verbale_service.h"

#include <functional>

namespace {

// One kind of document as these tests drive it.
struct Kind {
    // Builds the detail state of this kind over the given ports.
    std::function<std::unique_ptr<DocumentDetailState>(Ports)> screen;
    // Stores a draft of this kind for the client; answers the record as the register hands it on.
    std::function<QJsonObject(int client)> create;
    // Stores one module in this kind's catalogue.
    QCoro::Task<Envelope> (*addModul)(ModulContract);
    // Fetches the modules attached to the document with this id; the answer's data is an array of
    // modules.
    QCoro::Task<Envelope> (*attached)(int);
    // Lists this kind's catalogue of modules.
    QCoro::Task<QList<ModulContract>> (*catalogue)();
    // Page pushed by the preview.
    QString previewPage;
    // Page pushed by the edit form.
    QString formPage;
    // Key under which the preview receives the record.
    QString argument;
};

// The record is taken by value and returned with the id the server answered. The display JSON is
// built from the draft before it is stored, so this is where the id comes in.
QJsonObject withId(QJsonObject record, int id)
{
    record.insert(QStringLiteral("id"), id);
    return record;
}

// Built once on first use, as a function-local static. Keys must match the row names addKindRows
// gives, since tests look kinds up with operator[].
const QHash<QString, Kind> &kinds()
{
    static const QHash<QString, Kind> all{
        {QStringLiteral("contract"),
         {[](Ports p) { return std::make_unique<ContractDetailScreenState>(p); },
          [](int client) {
              Contract c;
              c.clientId = client;
              c.numarContract = QStringLiteral("12");
              c.titlu = QStringLiteral("Mentenanță");
              c.dataInceput = QStringLiteral("2025-01-01");
              // The id comes from the server's answer to the add, read through idOf.
              return withId(c.toDisplayJson(), idOf(await(ContracteService::addContract(c))));
          },
          &ContracteService::addModul, &ContracteService::getContractModule, &ContracteService::getModule,
          QStringLiteral("contract-previzualizare"), QStringLiteral("contract-formular"), QStringLiteral("contract")}},
        {QStringLiteral("pv"),
         {[](Ports p) { return std::make_unique<ProcesVerbalDetailScreenState>(p); },
          [](int client) {
              ProcesVerbal pv;
              pv.clientId = client;
              pv.numarPv = QStringLiteral("7");
              pv.titlu = QStringLiteral("Predare");
              pv.dataPv = QStringLiteral("2025-03-31");
              return withId(pv.toDisplayJson(), idOf(await(ProceseVerbaleService::addProcesVerbal(pv))));
          },
          &ProceseVerbaleService::addModul, &ProceseVerbaleService::getPvModule, &ProceseVerbaleService::getModule,
          QStringLiteral("pv-previzualizare"), QStringLiteral("pv-formular"), QStringLiteral("pv")}},
        {QStringLiteral("adresa"),
         {[](Ports p) { return std::make_unique<AdresaDetailScreenState>(p); },
          [](int client) {
              Adresa a;
              a.clientId = client;
              a.numarAdresa = QStringLiteral("210");
              a.subiect = QStringLiteral("Notificare");
              a.dataAdresa = QStringLiteral("2025-04-02");
              return withId(a.toDisplayJson(), idOf(await(AdreseService::addAdresa(a))));
          },
          &AdreseService::addModul, &AdreseService::getAdresaModule, &AdreseService::getModule,
          QStringLiteral("adresa-previzualizare"), QStringLiteral("adresa-formular"), QStringLiteral("adresa")}},
    };
    return all;
}

// Adds one data row per kind, named after it, so module tests run once for each kind.
void addKindRows()
{
    QTest::addColumn<QString>("kind");
    for (const QString &kind : {QStringLiteral("contract"), QStringLiteral("pv"), QStringLiteral("adresa")})
        QTest::newRow(qPrintable(kind)) << kind;
}

// The module titles and their `ordine` values as the server holds them, in its order.
QStringList serverModules(const Kind &kind, int document)
{
    QStringList result;
    // Each entry becomes "titlu@ordine", for example "B@0", so both the order and the stored
    // ordine values are compared.
    const QJsonArray attached = await(kind.attached(document)).data().toArray();
    for (const QJsonValue entry : attached) {
        const QJsonObject modul = entry.toObject();
        result.append(modul.value(QStringLiteral("titlu")).toString() + u'@' +
                      QString::number(modul.value(QStringLiteral("ordine")).toInt()));
    }
    return result;
}

// Titles as the screen currently lists them, which may run ahead of the server while a change is
// on its way.
QStringList shownModules(const DocumentDetailState &state)
{
    QStringList result;
    for (const QVariant &entry : state.module())
        result.append(entry.toMap().value(QStringLiteral("titlu")).toString());
    return result;
}

// Waits up to ten seconds until the screen is neither changing modules nor loading them. It
// returns false on timeout, so callers can wrap it in QVERIFY.
bool settled(const DocumentDetailState &state)
{
    return QTest::qWaitFor([&] { return !state.moduleOcupat() && !state.moduleLoading(); }, 10000);
}

QString rowValue(const DocumentDetailState &state, const QString &eticheta)
{
    for (const QVariant &row : state.randuri()) {
        if (row.toMap().value(QStringLiteral("eticheta")) == eticheta)
            return row.toMap().value(QStringLiteral("valoare")).toString();
    }
    return QStringLiteral("<none>");
}

// Labels in the order the screen lists its rows.
QStringList rowLabels(const DocumentDetailState &state)
{
    QStringList result;
    for (const QVariant &row : state.randuri())
        result.append(row.toMap().value(QStringLiteral("eticheta")).toString());
    return result;
}

} // namespace

// m_ports records dialogs, messages, confirmations, pushes and pops. It answers them from queues
// the tests fill beforehand.
class DocumentDetailTest : public FreshSubscriberTest {
    Q_OBJECT

    // A loaded screen of the kind on a new draft, with these catalogue modules (none attached).
    std::unique_ptr<DocumentDetailState> openOnNewDocument(const Kind &kind, const QStringList &catalogue,
                                                           int *document = nullptr)
    {
        // Catalogue modules are stored with ordine equal to their index, so catalogue order is the
        // order given.
        for (int i = 0; i < catalogue.size(); ++i)
            await(kind.addModul(
                {.titlu = catalogue.at(i), .continut = catalogue.at(i) + QStringLiteral(" text"), .ordine = i}));
        const QJsonObject record = kind.create(addClient(QStringLiteral("Acme SRL")));
        if (document)
            *document = record.value(QStringLiteral("id")).toInt();
        // The screen gets the stored record, then loads everything, and the caller receives it
        // only once loading has settled.
        auto state = kind.screen(ports());
        state->setRecord(record.toVariantMap());
        state->_incarcaTot();
        settled(*state);
        return state;
    }

    // Attaches the catalogue module offered at `offered` through the add dialog.
    bool attach(DocumentDetailState &state, int offered)
    {
        // The queued answer picks the entry at this index among those the dialog offers, which
        // excludes modules already attached.
        m_ports.choiceAnswers.enqueue(offered);
        state._adaugaModul();
        return settled(state);
    }

private Q_SLOTS:
    // --- Modules -----------------------------------------------------------------------------

    void attachReorderAttachAndRemoveKeepTheShownOrderOnTheServer_data() { addKindRows(); }
    void attachReorderAttachAndRemoveKeepTheShownOrderOnTheServer()
    {
        QFETCH(QString, kind);
        const Kind &k = kinds()[kind];
        int document = 0;
        auto state = openOnNewDocument(
            k, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}, &document);
        QVERIFY(state->module().isEmpty());

        // Picking the first offered entry three times attaches A, then B, then C, because each
        // attached module leaves the offer.
        for (int i = 0; i < 3; ++i)
            QVERIFY(attach(*state, 0)); // always the first still offered
        QCOMPARE(shownModules(*state), QStringList({"A", "B", "C"}));
        QCOMPARE(serverModules(k, document), QStringList({"A@0", "B@1", "C@2"}));
        // The dialog offered only what was not attached, in catalogue order.
        QCOMPARE(m_ports.choices.constLast().entries.size(), 2);
        QCOMPARE(m_ports.choices.constLast().entries.at(0).title, QStringLiteral("C"));
        QCOMPARE(m_ports.choices.constLast().entries.at(0).badge, QStringLiteral("2"));

        // The first dragged below the third: shown at once, then stored.
        state->_reordoneazaModule(0, 3);
        QCOMPARE(shownModules(*state), QStringList({"B", "C", "A"}));
        QVERIFY(settled(*state));
        QCOMPARE(serverModules(k, document), QStringList({"B@0", "C@1", "A@2"}));

        // Attaching after a reorder keeps the reorder.
        QVERIFY(attach(*state, 0));
        // D is appended after the reordered three, with ordine 3.
        QCOMPARE(serverModules(k, document), QStringList({"B@0", "C@1", "A@2", "D@3"}));

        // Removing the second renumbers the rest.
        state->_stergeModul(1);
        QVERIFY(settled(*state));
        QCOMPARE(serverModules(k, document), QStringList({"B@0", "A@1", "D@2"}));
        QCOMPARE(shownModules(*state), QStringList({"B", "A", "D"}));
        // None of these changes showed a message.
        QVERIFY(m_ports.messages.isEmpty());
    }

    void changesMadeInQuickSuccessionRunOneAfterAnother()
    {
        const Kind &k = kinds()[QStringLiteral("contract")];
        int document = 0;
        auto state = openOnNewDocument(k, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, &document);
        // Three answers are queued and three adds are started without waiting, so the screen stays
        // busy while they run one after another.
        m_ports.choiceAnswers << 0 << 0 << 0;
        state->_adaugaModul();
        state->_adaugaModul();
        state->_adaugaModul();
        QVERIFY(state->moduleOcupat());
        QVERIFY(settled(*state));
        // Each attach saw the list the one before left: nothing was lost or attached twice.
        QCOMPARE(serverModules(k, document), QStringList({"A@0", "B@1", "C@2"}));
        QCOMPARE(shownModules(*state), QStringList({"A", "B", "C"}));
    }

    void moveDownLandsBeforeTheGivenPlace_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("first below the third") << 0 << 3 << QStringList({"B", "C", "A"});
        QTest::newRow("first between second and third") << 0 << 2 << QStringList({"B", "A", "C"});
        QTest::newRow("third to the top") << 2 << 0 << QStringList({"C", "A", "B"});
        // Dropping B at 2, just below its own place, leaves the order unchanged.
        QTest::newRow("onto its own place") << 1 << 2 << QStringList({"A", "B", "C"});
    }
    void moveDownLandsBeforeTheGivenPlace()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, expected);
        const Kind &k = kinds()[QStringLiteral("pv")];
        int document = 0;
        auto state = openOnNewDocument(k, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, &document);
        for (int i = 0; i < 3; ++i)
            QVERIFY(attach(*state, 0));
        state->_reordoneazaModule(from, to);
        QVERIFY(settled(*state));
        QCOMPARE(shownModules(*state), expected);
        // The server should hold the same order, with ordine equal to each position.
        QStringList stored;
        for (int i = 0; i < expected.size(); ++i)
            stored.append(expected.at(i) + u'@' + QString::number(i));
        QCOMPARE(serverModules(k, document), stored);
    }

    void theAddDialogShowsAnExcerptOfSixtyCharacters()
    {
        const Kind &k = kinds()[QStringLiteral("contract")];
        // Sixty 'x' characters. "Lung" holds 62, so its excerpt is cut to 60 plus "...". "Exact"
        // holds exactly 60 and is shown whole.
        const QString sixty(60, u'x');
        await(k.addModul({.titlu = QStringLiteral("Lung"), .continut = sixty + QStringLiteral("yz"), .ordine = 0}));
        await(k.addModul({.titlu = QStringLiteral("Exact"), .continut = sixty, .ordine = 1}));
        // The two modules stored just above are the whole catalogue; the helper adds none.
        auto state = openOnNewDocument(k, {});
        state->_adaugaModul(); // dismissed
        QCOMPARE(m_ports.choices.size(), 1);
        const ListChoice &dialog = m_ports.choices.constFirst();
        QCOMPARE(dialog.title, QStringLiteral("Adaugă modul"));
        QCOMPARE(dialog.width, 500);
        QCOMPARE(dialog.height, 400);
        QCOMPARE(dialog.entries.at(0).detail, sixty + QStringLiteral("..."));
        QCOMPARE(dialog.entries.at(1).detail, sixty);
        QVERIFY(state->module().isEmpty());
    }

    void nothingToAddIsSaid_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("emptyCatalogue");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("messageKind");
        // A contract gives the same info message whether all modules are attached or the catalogue
        // is empty. A PV or a letter with an empty catalogue instead warns and names the menu to
        // fill it from.
        const QString all = QStringLiteral("Toate modulele sunt deja atașate");
        QTest::newRow("contract, all attached") << "contract" << false << all << int(MessageKind::Info);
        QTest::newRow("contract, empty catalogue") << "contract" << true << all << int(MessageKind::Info);
        QTest::newRow("pv, all attached") << "pv" << false << all << int(MessageKind::Info);
        QTest::newRow("pv, empty catalogue")
            << "pv" << true
            << QStringLiteral("Nu există module în biblioteca PV. Adaugă-le întâi din meniul \"Module PV\".")
            << int(MessageKind::Warning);
        QTest::newRow("letter, empty catalogue")
            << "adresa" << true
            << QStringLiteral("Nu există module în biblioteca de adrese. Adaugă-le întâi din meniul \"Module adrese\".")
            << int(MessageKind::Warning);
    }
    void nothingToAddIsSaid()
    {
        QFETCH(QString, kind);
        QFETCH(bool, emptyCatalogue);
        QFETCH(QString, message);
        QFETCH(int, messageKind);
        const Kind &k = kinds()[kind];
        auto state = openOnNewDocument(k, emptyCatalogue ? QStringList() : QStringList{QStringLiteral("A")});
        // With a one-module catalogue, attaching A leaves nothing to offer.
        if (!emptyCatalogue)
            QVERIFY(attach(*state, 0));
        // Clears earlier messages so the last one is the answer to this add.
        m_ports.messages.clear();
        state->_adaugaModul();
        // An empty catalogue opens no dialog at all. The one counted otherwise is the attach
        // above.
        QCOMPARE(m_ports.choices.size(), emptyCatalogue ? 0 : 1);
        QCOMPARE(m_ports.lastMessage(), message);
        QCOMPARE(int(m_ports.messages.constLast().kind), messageKind);
    }

    void aRefusedChangeIsShownAndTheListReloaded()
    {
        const Kind &k = kinds()[QStringLiteral("adresa")];
        auto state = openOnNewDocument(k, {QStringLiteral("A"), QStringLiteral("B")});
        QVERIFY(attach(*state, 0));
        // The peer answers requests in order from its queue and records each one. usePeer sends
        // the services' requests to it instead of the server.
        RecordingPeer peer;
        // Three answers in order: a refusal with its message, then a list holding only "Din
        // server", then an empty list.
        peer.enqueue({.body = R"({"success":false,"message":"Modulul nu mai există"})"});
        peer.enqueue(
            {.body = R"({"success":true,"data":[{"modul_id":1,"titlu":"Din server","continut":"","ordine":0}]})"});
        peer.enqueue({.body = R"({"success":true,"data":[]})"});
        ListStateFixture::usePeer(peer);
        // Moving a module onto its own place sends no request at all.
        state->_reordoneazaModule(0, 0); // its own place: nothing is sent
        QVERIFY(peer.requests().isEmpty());
        m_ports.choiceAnswers.enqueue(0);
        state->_adaugaModul();
        QVERIFY(settled(*state));
        // The refusal's own message is shown as an error. The list is then reloaded and shows what
        // the peer answered, not what was attempted.
        QCOMPARE(m_ports.lastMessage(), QStringLiteral("Modulul nu mai există"));
        QCOMPARE(m_ports.messages.constLast().kind, MessageKind::Error);
        QCOMPARE(peer.requests().size(), 3);
        QVERIFY(peer.requests().at(1).target.contains("get_module"));
        QCOMPARE(shownModules(*state), QStringList({"Din server"}));
    }

    // Every change sends the whole list and replaces what the server holds: a list that did not
    // load offers no change until a retry loads it, and changes waiting behind one whose reload
    // failed are dropped.
    void aModuleListThatDidNotLoadIsNeverChanged_data() { addKindRows(); }
    void aModuleListThatDidNotLoadIsNeverChanged()
    {
        QFETCH(QString, kind);
        const Kind &k = kinds()[kind];
        int document = 0;
        auto first = openOnNewDocument(k, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, &document);
        QVERIFY(first->moduleIncarcate());
        QVERIFY(attach(*first, 0));
        QVERIFY(attach(*first, 0));
        QJsonArray catalogue;
        for (const ModulContract &modul : await(k.catalogue()))
            catalogue.append(modul.toJson().toObject());
        const QByteArray catalogueAnswer =
            QJsonDocument(QJsonObject{{"success", true}, {"data", catalogue}}).toJson(QJsonDocument::Compact);

        RecordingPeer peer;
        // The first load gets an HTML 502 page, and the catalogue answer follows it.
        peer.enqueue({.status = 502, .contentType = "text/html", .body = "<html>Bad Gateway</html>"});
        peer.enqueue({.body = catalogueAnswer});
        ListStateFixture::usePeer(peer);
        auto state = k.screen(ports());
        state->setRecord(first->record());
        state->_incarcaModule();
        QVERIFY(settled(*state));
        // Later requests go to the real server again.
        m_fixture.useServer();
        QVERIFY(!state->moduleIncarcate());
        QVERIFY(!state->moduleEroare().isEmpty());
        QVERIFY(m_ports.messages.isEmpty()); // said on the tab, not in passing

        // Dialogs opened so far; none of the three calls below may add one.
        const qsizetype dialogs = m_ports.choices.size();
        m_ports.choiceAnswers.enqueue(0);
        state->_adaugaModul();
        state->_stergeModul(0);
        state->_reordoneazaModule(0, 2);
        QVERIFY(!state->moduleOcupat());
        QCOMPARE(m_ports.choices.size(), dialogs);
        // The server still holds the two modules attached through the first screen.
        QCOMPARE(serverModules(k, document), QStringList({"A@0", "B@1"}));

        // "Reîncearcă" loads the list, and with it the changes come back.
        state->_incarcaModule();
        QVERIFY(settled(*state));
        QVERIFY(state->moduleIncarcate());
        QVERIFY(state->moduleEroare().isEmpty());
        QCOMPARE(shownModules(*state), QStringList({"A", "B"}));

        // A change whose reload fails leaves the list unconfirmed: the change queued behind it
        // is not sent.
        m_ports.choiceAnswers.clear();
        m_ports.choiceAnswers << 0 << 0;
        RecordingPeer failingReload;
        // In order: a bare success for the first change, a failed reload, and the catalogue.
        failingReload.enqueue({.body = R"({"success":true})"});
        failingReload.enqueue({.body = R"({"success":false,"message":"Serviciu indisponibil"})"});
        failingReload.enqueue({.body = catalogueAnswer});
        ListStateFixture::usePeer(failingReload);
        state->_adaugaModul();
        state->_adaugaModul();
        QVERIFY(settled(*state));
        m_fixture.useServer();
        // Only three requests reach the peer, so the second add sent no change.
        QCOMPARE(failingReload.requests().size(), 3);
        QCOMPARE(state->moduleEroare(), QStringLiteral("Serviciu indisponibil"));
        // Since the reload failed, the screen still shows the last confirmed list, A and B.
        QCOMPARE(shownModules(*state), QStringList({"A", "B"}));
    }

    void aScreenClosedWhileItsChangeIsOnItsWayDoesNothingMore()
    {
        const Kind &k = kinds()[QStringLiteral("contract")];
        int document = 0;
        auto state = openOnNewDocument(k, {QStringLiteral("A")}, &document);
        m_ports.choiceAnswers.enqueue(0);
        state->_adaugaModul();
        QVERIFY(state->moduleOcupat());
        // Destroys the screen while its add is still busy.
        state.reset();
        // Leaves time for the late answer to arrive after the screen is gone.
        QTest::qWait(300);
        // The change already sent still lands on the server; the closed screen only shows nothing
        // afterwards.
        QCOMPARE(serverModules(k, document), QStringList({"A@0"}));
        QVERIFY(m_ports.messages.isEmpty());
    }

    // --- Details ----------------------------------------------------------------------------

    void detailRows_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QVariantMap>("values");
        const QVariantMap contract{{"id", 1},
                                   {"client_id", 1},
                                   {"numar_contract", "12/2025"},
                                   {"titlu", "Mentenanță"},
                                   {"data_inceput", "2024-01-01"},
                                   {"data_sfarsit", "2024-12-31"},
                                   {"status", "activ"},
                                   {"valoare_totala", 1500},
                                   {"client_denumire", "Acme SRL"},
                                   {"categorie_tip", "Mentenanță"},
                                   {"categorie_obiect", "servicii IT"}};
        // Value 1500 is shown as "1500.0 RON", status "activ" as "Activ", and type and object are
        // joined with " — ". A record without a registration date shows "-", and without a
        // regeneration flag shows "Nu".
        QTest::newRow("contract worth 1500, past its end")
            << "contract" << contract
            << QStringList({"Număr contract", "Client", "Categorie", "Status", "Periodicitate", "Regenerare automată",
                            "Data înregistrare", "Data început", "Data sfârșit", "Valoare"})
            << QVariantMap{{"Valoare", "1500.0 RON"},
                           {"Status", "Activ"},
                           {"Categorie", "Mentenanță — servicii IT"},
                           {"Data înregistrare", "-"},
                           {"Regenerare automată", "Nu"}};
        QVariantMap fara = contract;
        fara.remove("valoare_totala");
        fara.remove("categorie_tip");
        fara.remove("categorie_obiect");
        fara.insert("observatii", "De reînnoit");
        // Missing value and category show "-". The Observații row is listed only when the record
        // has observatii.
        QTest::newRow("contract without value or category")
            << "contract" << fara
            << QStringList({"Număr contract", "Client", "Categorie", "Status", "Periodicitate", "Regenerare automată",
                            "Data înregistrare", "Data început", "Data sfârșit", "Valoare", "Observații"})
            << QVariantMap{{"Valoare", "-"}, {"Categorie", "-"}, {"Observații", "De reînnoit"}};
        // Month 3 and year 2025 read as "Martie 2025". The contract row is "12 — " when no
        // contract title is given, and a record without client_denumire shows "-" as client.
        QTest::newRow("pv with its contract and period")
            << "pv"
            << QVariantMap{{"id", 2},
                           {"client_id", 1},
                           {"numar_pv", "7"},
                           {"titlu", "Predare"},
                           {"data_pv", "2025-03-31"},
                           {"perioada_referinta_luna", 3},
                           {"perioada_referinta_an", 2025},
                           {"status", "trimis"},
                           {"contract_numar", "12"},
                           {"valoare_totala", 99.5}}
            << QStringList({"Număr PV", "Data PV", "Client", "Contract referință", "Categorie", "Perioada referință",
                            "Status", "Valoare"})
            << QVariantMap{{"Contract referință", "12 — "},
                           {"Perioada referință", "Martie 2025"},
                           {"Status", "Trimis"},
                           {"Client", "-"},
                           {"Valoare", "99.5 RON"}};
        // A month without a year is no period, so it shows "-". No status reads "Ciornă", and with
        // no contract_numar the contract row is not listed.
        QTest::newRow("pv with half a period")
            << "pv"
            << QVariantMap{{"id", 2},
                           {"client_id", 1},
                           {"numar_pv", "7"},
                           {"titlu", "Predare"},
                           {"data_pv", "2025-03-31"},
                           {"perioada_referinta_luna", 3}}
            << QStringList({"Număr PV", "Data PV", "Client", "Categorie", "Perioada referință", "Status", "Valoare"})
            << QVariantMap{{"Perioada referință", "-"}, {"Status", "Ciornă"}};
        // With a client, Destinatar shows the client's name and the full recipient text moves to
        // its own details row.
        QTest::newRow("letter to a client with other recipient details")
            << "adresa"
            << QVariantMap{{"id", 3},
                           {"client_id", 1},
                           {"numar_adresa", "210"},
                           {"subiect", "Notificare"},
                           {"data_adresa", "2025-04-02"},
                           {"destinatar", "Acme SRL, în atenția dlui Popescu"},
                           {"client_denumire", "Acme SRL"},
                           {"status", "trimisa"}}
            << QStringList(
                   {"Număr adresă", "Data", "Subiect", "Destinatar", "Detalii destinatar", "Categorie", "Status"})
            << QVariantMap{{"Destinatar", "Acme SRL"},
                           {"Detalii destinatar", "Acme SRL, în atenția dlui Popescu"},
                           {"Status", "Trimisă"}};
        // Without a client, Destinatar shows the recipient text and no details row is listed.
        QTest::newRow("letter without a client")
            << "adresa"
            << QVariantMap{{"id", 3},
                           {"numar_adresa", "211"},
                           {"subiect", "Cerere"},
                           {"data_adresa", "2025-04-02"},
                           {"destinatar", "Primăria"},
                           {"status", "arhivata"}}
            << QStringList({"Număr adresă", "Data", "Subiect", "Destinatar", "Categorie", "Status"})
            << QVariantMap{{"Destinatar", "Primăria"}, {"Status", "Arhivată"}};
    }
    void detailRows()
    {
        QFETCH(QString, kind);
        QFETCH(QVariantMap, record);
        QFETCH(QStringList, labels);
        QFETCH(QVariantMap, values);
        // No loading is needed: setting the record alone builds the rows.
        auto state = kinds()[kind].screen(ports());
        state->setRecord(record);
        QCOMPARE(rowLabels(*state), labels);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            QCOMPARE(rowValue(*state, it.key()), it.value().toString());
    }

    // --- Attached documents -------------------------------------------------------------------

    void attachedDocumentsAreAddedAsDraftsOfTodayAndDeletedOnlyWhenConfirmed()
    {
        int document = 0;
        auto state = openOnNewDocument(kinds()[QStringLiteral("contract")], {}, &document);
        // The attached documents load on their own, after the modules the helper waited for.
        QVERIFY(QTest::qWaitFor([&] { return !state->documenteLoading(); }, 10000));
        QVERIFY(state->documente().isEmpty());

        // A title of spaces keeps the dialog open with "Obligatoriu" until one is typed.
        m_ports.draftAnswers << QVariantMap{{"tip_document", "anexa"}, {"titlu", "   "}, {"numar_document", " 3 "}}
                             << QVariantMap{
                                    {"tip_document", "anexa"}, {"titlu", " Anexa tehnică "}, {"numar_document", " 3 "}};
        // Two draft answers are queued. The first is refused by validation, and the second is
        // accepted.
        state->_adaugaDocument();
        QVERIFY(QTest::qWaitFor([&] { return state->documente().size() == 1; }, 10000));
        QCOMPARE(m_ports.draftErrors.constFirst(), QVariantMap({{"titlu", "Obligatoriu"}}));
        const DialogDraft &dialog = m_ports.drafts.constFirst();
        QCOMPARE(dialog.title, QStringLiteral("Document conex nou"));
        QCOMPARE(dialog.submitText, QStringLiteral("Adaugă"));
        // The dialog opens with "proces_verbal" as type, whatever is answered. Its first field
        // offers five types.
        QCOMPARE(dialog.initialValues().value("tip_document"), QVariant("proces_verbal"));
        QCOMPARE(dialog.fields.constFirst().options.size(), 5);

        // Title and number are trimmed. The subtitle joins the type's label, the number and the
        // document's date with bullets.
        const QVariantMap shown = state->documente().constFirst().toMap();
        QCOMPARE(shown.value("titlu"), QVariant("Anexa tehnică"));
        QCOMPARE(shown.value("subtitlu"), QVariant("Anexă • 3 • 2025-06-10"));
        QCOMPARE(shown.value("icon"), QVariant("paperclip"));
        QCOMPARE(shown.value("finalizat"), QVariant(false));
        const QList<DocumentConex> stored = await(ContracteService::getDocumente(document));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.constFirst().status, QStringLiteral("draft"));
        QCOMPARE(stored.constFirst().dataDocument, std::optional<QString>("2025-06-10"));

        // Declining the confirmation must leave the stored document in place.
        m_ports.confirmAnswers << false;
        state->_stergeDocument(0);
        // Gives a delete that should not have been sent time to reach the server before the check.
        QTest::qWait(200);
        QCOMPARE(await(ContracteService::getDocumente(document)).size(), 1);
        // The confirmation receives title, question, cancel text, accept text and the destructive
        // style, in that order.
        QCOMPARE(m_ports.confirms.constLast(),
                 QStringList({"Șterge document", "Sigur doriți să ștergeți \"Anexa tehnică\"?", "Nu", "Da, șterge",
                              "destructive"}));

        // Confirmed this time: the document goes from the screen and from the server.
        m_ports.confirmAnswers << true;
        state->_stergeDocument(0);
        QVERIFY(QTest::qWaitFor([&] { return state->documente().isEmpty(); }, 10000));
        QVERIFY(await(ContracteService::getDocumente(document)).isEmpty());
    }

    void aRefusedDocumentIsSaid()
    {
        auto state = openOnNewDocument(kinds()[QStringLiteral("contract")], {});
        RecordingPeer peer;
        // A refusal without a message is shown as the generic "Eroare".
        peer.enqueue({.body = R"({"success":false})"});
        ListStateFixture::usePeer(peer);
        m_ports.draftAnswers << QVariantMap{{"titlu", "Act"}};
        state->_adaugaDocument();
        QVERIFY(QTest::qWaitFor([&] { return !m_ports.messages.isEmpty(); }, 10000));
        QCOMPARE(m_ports.lastMessage(), QStringLiteral("Eroare"));
        QCOMPARE(peer.requests().size(), 1); // no reload after a refusal
    }

    void documentTypeIcons()
    {
        QCOMPARE(DocumentDetailState::iconDocument("proces_verbal"), QStringLiteral("checklist"));
        QCOMPARE(DocumentDetailState::iconDocument("act_aditional"), QStringLiteral("filePlus"));
        QCOMPARE(DocumentDetailState::iconDocument("declaratie"), QStringLiteral("article"));
        QCOMPARE(DocumentDetailState::iconDocument("anexa"), QStringLiteral("paperclip"));
        // Any type not named above, such as this one, falls back to "file".
        QCOMPARE(DocumentDetailState::iconDocument("contract_cadru"), QStringLiteral("file"));
    }

    // --- Preview and form ---------------------------------------------------------------------

    void thePreviewNeedsModulesAndReceivesTheRecordTheModulesAndTheClient_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("refused");
        QTest::newRow("contract") << "contract"
                                  << "Adăugați module pentru a previzualiza contractul";
        QTest::newRow("pv") << "pv"
                            << "Adăugați module pentru a previzualiza PV-ul";
        QTest::newRow("adresa") << "adresa"
                                << "Adăugați module pentru a previzualiza adresa";
    }
    void thePreviewNeedsModulesAndReceivesTheRecordTheModulesAndTheClient()
    {
        QFETCH(QString, kind);
        QFETCH(QString, refused);
        const Kind &k = kinds()[kind];
        auto state = openOnNewDocument(k, {QStringLiteral("A"), QStringLiteral("B")});
        // With no module attached, the preview is refused with a warning and no page is pushed.
        state->_previzualizeaza();
        QCOMPARE(m_ports.lastMessage(), refused);
        QCOMPARE(m_ports.messages.constLast().kind, MessageKind::Warning);
        QVERIFY(m_ports.pushes.isEmpty());

        // B, offered at 1, is attached before A, so the preview must receive B first, in the shown
        // order.
        QVERIFY(attach(*state, 1));
        QVERIFY(attach(*state, 0));
        state->_previzualizeaza();
        QVERIFY(QTest::qWaitFor([&] { return !m_ports.pushes.isEmpty(); }, 10000));
        const auto &[page, arguments] = m_ports.pushes.constLast();
        QCOMPARE(page, k.previewPage);
        // The preview receives the record under the kind's key, along with the modules and the
        // client loaded for it.
        QCOMPARE(arguments.value(k.argument).toMap().value("id"), state->record().value("id"));
        const QVariantList module = arguments.value("module").toList();
        QCOMPARE(module.size(), 2);
        QCOMPARE(module.at(0).toMap().value("titlu"), QVariant("B"));
        QCOMPARE(arguments.value("client").toMap().value("denumire"), QVariant("Acme SRL"));
    }

    void theFormClosesTheDetailOnlyWhenItSaved_data()
    {
        QTest::addColumn<QVariant>("formResult");
        QTest::addColumn<bool>("closed");
        QTest::newRow("saved") << QVariant(true) << true;
        QTest::newRow("closed without saving") << QVariant() << false;
    }
    void theFormClosesTheDetailOnlyWhenItSaved()
    {
        QFETCH(QVariant, formResult);
        QFETCH(bool, closed);
        auto state = kinds()[QStringLiteral("pv")].screen(ports());
        // The page the detail was opened on, which the pop below hands back.
        state->setPagina(4);
        state->setRecord({{"id", 9}, {"client_id", 1}, {"numar_pv", "1"}, {"titlu", "T"}, {"data_pv", "2025-01-01"}});
        // The form's result: true when it saved, an invalid QVariant when closed without saving.
        m_ports.pushResults.enqueue(formResult);
        state->_editeaza();
        QVERIFY(QTest::qWaitFor([&] { return !m_ports.pushes.isEmpty(); }, 1000));
        QCOMPARE(m_ports.pushes.constLast().first, QStringLiteral("pv-formular"));
        QCOMPARE(m_ports.pushes.constLast().second.value("pv").toMap().value("numar_pv"), QVariant("1"));
        // Leaves time for the detail to react to the form's result.
        QTest::qWait(50);
        QCOMPARE(m_ports.pops.size(), closed ? 1 : 0);
        // Only a saved form closes the detail, popping its page with true.
        if (closed)
            QCOMPARE(m_ports.pops.constFirst(), qMakePair(4, QVariant(true)));
    }
};

QTEST_MAIN(DocumentDetailTest)
#include "document_detail_test.moc"
