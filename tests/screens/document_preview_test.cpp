// The contract, PV and letter previews with scripted ports against the real server: content
// assembled or loaded, the modes and the status chip, saving with each kind's status rule,
// refusals that lose nothing, the signature menu, the PDF and Word files of unsaved edits read
// back with poppler and from the .docx, the PDF signed digitally checked with pdfsig, leaving with unsaved edits, and
// screens closed while their requests are in flight.
#include "desktop_under_test.h"
#include "external_tools.h"
#include "list_state_fixture.h"
#include "test_authority.h"
#include "test_files.h"

#include "mechanisms/document_preview.h"
#include "mechanisms/register_state.h"
#include "services/adrese_service.h"
#include "services/contracte_service.h"
#include "services/procese_verbale_service.h"

#include <QDir>
#include <QThreadPool>
#include <functional>

namespace {

// One kind of document as these tests drive it.
struct Kind {
    // Builds this kind's preview state on the given ports; the caller owns it, and resetting it
    // closes the screen even while a request is in flight.
    std::function<std::unique_ptr<DocumentPreviewState>(Ports)> screen;
    // Stores a document of this kind with the given status; answers it as the detail hands it on.
    std::function<QJsonObject(int client, const QString &status)> create;
    // Points straight at the service's content getter; called with a document id, it reads back
    // what a save stored, and tests check that the optional is set before indexing it.
    QCoro::Task<std::optional<QJsonArray>> (*content)(int);
    // Finds the document by id in the full list from the server; an id not found gives an empty
    // string.
    std::function<QString(int id)> storedStatus;
    QString statusAfterFirstSave; // for a draft
    QString heading;              // the page's title text, or the letter's subject
    QString signatureKey;         // the signatory text these tests type into
};

// Built once on the first call and shared after that; its keys are the same names addKindRows
// gives its data rows, so a fetched kind string finds its entry.
const QHash<QString, Kind> &kinds()
{
    // The third string of each entry is its status after a first save: a draft contract becomes
    // "activ|Rămâne neschimbat|2025-02-03" (status joined with the unchanged fields), a draft pv
    // becomes "finalizat", and a draft letter stays "draft".
    static const QHash<QString, Kind> all{
        {QStringLiteral("contract"),
         {[](Ports p) { return std::make_unique<ContractPreviewScreenState>(p); },
          [](int client, const QString &status) {
              // Every field the status tests compare is filled here, so the record update sent
              // after a save can be checked to carry them unchanged.
              Contract c;
              c.clientId = client;
              c.numarContract = QStringLiteral("12/2025");
              c.titlu = QStringLiteral("Mentenanță");
              c.dataInregistrare = QStringLiteral("2025-02-03");
              c.dataInceput = QStringLiteral("2025-03-01");
              c.valoareTotala = 1500;
              c.observatii = QStringLiteral("Rămâne neschimbat");
              c.status = status;
              QJsonObject json = c.toDisplayJson();
              // The display JSON has no id until the add answers with one; open() and storedStatus
              // both rely on the id inserted here.
              json.insert(QStringLiteral("id"), idOf(await(ContracteService::addContract(c))));
              return json;
          },
          &ContracteService::getContractContent,
          [](int id) {
              // For contracts the status is joined with observatii and dataInregistrare using '|',
              // so one comparison also proves that those two fields survived the save.
              for (const Contract &c : await(ContracteService::getContracte()))
                  if (c.id == id)
                      return c.status + u'|' + c.observatii.value_or(QString()) + u'|' +
                             c.dataInregistrare.value_or(QString());
              return QString();
          },
          QStringLiteral("activ|Rămâne neschimbat|2025-02-03"),
          QStringLiteral("Contract prestări servicii informatice"), QStringLiteral("beneficiar")}},
        {QStringLiteral("pv"),
         {[](Ports p) { return std::make_unique<ProcesVerbalPreviewScreenState>(p); },
          [](int client, const QString &status) {
              // Only the fields the preview shows are set; titlu is what the first test expects as
              // the page heading.
              ProcesVerbal pv;
              pv.clientId = client;
              pv.numarPv = QStringLiteral("7");
              pv.titlu = QStringLiteral("Proces verbal de predare");
              pv.dataPv = QStringLiteral("2025-03-31");
              pv.status = status;
              QJsonObject json = pv.toDisplayJson();
              json.insert(QStringLiteral("id"), idOf(await(ProceseVerbaleService::addProcesVerbal(pv))));
              return json;
          },
          &ProceseVerbaleService::getPvContent,
          [](int id) {
              // Returns the bare status, so this kind's expected strings have no joined fields.
              for (const ProcesVerbal &pv : await(ProceseVerbaleService::getProceseVerbale()))
                  if (pv.id == id)
                      return pv.status;
              return QString();
          },
          QStringLiteral("finalizat"), QStringLiteral("Proces verbal de predare"), QStringLiteral("beneficiar")}},
        {QStringLiteral("adresa"),
         {[](Ports p) { return std::make_unique<AdresaPreviewScreenState>(p); },
          [](int client, const QString &status) {
              // A letter has no titlu; its subiect is the heading, which is why the first test
              // reads "subiect" from antet() only for "adresa".
              Adresa a;
              a.clientId = client;
              a.numarAdresa = QStringLiteral("210");
              a.subiect = QStringLiteral("Notificare de încetare");
              a.dataAdresa = QStringLiteral("2025-04-02");
              a.status = status;
              QJsonObject json = a.toDisplayJson();
              json.insert(QStringLiteral("id"), idOf(await(AdreseService::addAdresa(a))));
              return json;
          },
          &AdreseService::getAdresaContent,
          [](int id) {
              // As for the other kinds, a missing id ends in an empty string.
              for (const Adresa &a : await(AdreseService::getAdrese()))
                  if (a.id == id)
                      return a.status;
              return QString();
          },
          QStringLiteral("draft"), QStringLiteral("Notificare de încetare"), QStringLiteral("semnatar")}},
    };
    return all;
}

void addKindRows()
{
    // One row per kind, named after it, for the tests that must pass for all three kinds.
    QTest::addColumn<QString>("kind");
    for (const QString &kind : {QStringLiteral("contract"), QStringLiteral("pv"), QStringLiteral("adresa")})
        QTest::newRow(qPrintable(kind)) << kind;
}

// The entries a detail screen hands over: a module with placeholders and a plain one.
QVariantList moduleEntries()
{
    // The first entry tests a placeholder filled from the client: "Între noi și
    // {{client_denumire}}." with client Acme SRL becomes "Între noi și Acme SRL.". The second
    // tests a name with no value: "Servicii {{necunoscut}}." becomes "Servicii [necunoscut].". The
    // modul_id values 1 and 2 are what the stored entries are checked against.
    return {QVariantMap{{"modul_id", 1}, {"titlu", "Părțile"}, {"continut", "Între noi și {{client_denumire}}."}},
            QVariantMap{{"modul_id", 2}, {"titlu", "Obiectul"}, {"continut", "Servicii {{necunoscut}}."}}};
}

QStringList sectionTexts(const DocumentPreviewState &state)
{
    // Keeps only each section's continut, in order, so whole documents compare as string lists.
    QStringList texts;
    for (const QVariant &section : state.sectiuni())
        texts.append(section.toMap().value(QStringLiteral("continut")).toString());
    return texts;
}

bool loaded(const DocumentPreviewState &state)
{
    // Spins the event loop for up to ten seconds, since answers are handled there; false means
    // loading never cleared.
    return QTest::qWaitFor([&] { return !state.loading(); }, 10000);
}

bool saved(const DocumentPreviewState &state)
{
    // Same wait for saving; callers that care wrap it in QVERIFY.
    return QTest::qWaitFor([&] { return !state.saving(); }, 10000);
}

} // namespace

// Every test runs against the real server through the fixture, logged in fresh with a new client;
// the scripted ports record messages, confirms, pops and dialogs and answer them from queued
// values.
class DocumentPreviewTest : public QObject {
    Q_OBJECT

    ListStateFixture m_fixture;
    // A reference into the fixture's ports, so assigning a fresh ScriptedPorts in init() clears
    // what was recorded while the fixture keeps using the same object.
    ScriptedPorts &m_ports = m_fixture.ports;
    // Set in init(); every document created and the client map given to a screen use this id.
    int m_client = 0;

    // Keeps the server's id beside the state, because several tests reset the state to close the
    // screen and still read the stored record by id.
    struct Opened {
        std::unique_ptr<DocumentPreviewState> state;
        int id = 0;
    };

    // A loaded preview of a new document of the kind, with the two module entries and its client.
    Opened open(const Kind &kind, const QString &status = QStringLiteral("draft"))
    {
        // The record exists on the server before the screen opens, so the screen loads a real id
        // with no stored content yet.
        const QJsonObject record = kind.create(m_client, status);
        Opened opened{kind.screen(m_ports.ports()), record.value(QStringLiteral("id")).toInt()};
        // Record, modules and client are all set before _incarca, since the content is assembled
        // from the modules with the client's values.
        opened.state->setRecord(record.toVariantMap());
        opened.state->setModuleAtasate(moduleEntries());
        opened.state->setClient(QVariantMap{{"id", m_client}, {"denumire", "Acme SRL"}});
        // open() does not check whether the wait timed out; tests check state themselves
        // afterwards.
        opened.state->_incarca();
        loaded(*opened.state);
        return opened;
    }

private Q_SLOTS:
    // If the server cannot start, the fixture's error is reported; a failing initTestCase makes Qt
    // Test skip the whole class.
    void initTestCase() { QVERIFY2(m_fixture.start(), qPrintable(m_fixture.error())); }

    void init()
    {
        // Drops the previous test's recorded messages and queued answers before the new login.
        m_ports = ScriptedPorts();
        QVERIFY(m_fixture.logInFresh());
        Client client;
        client.denumire = QStringLiteral("Acme SRL");
        // A fresh client per test, so documents of earlier tests do not share it.
        m_client = idOf(await(ContracteService::addClient(client)));
    }

    void aNeverSavedDocumentIsAssembledEditedAndSavedWithItsStatusRule_data() { addKindRows(); }
    void aNeverSavedDocumentIsAssembledEditedAndSavedWithItsStatusRule()
    {
        QFETCH(QString, kind);
        const Kind &k = kinds()[kind];
        // A draft never saved opens in edit mode labelled "Ciornă", with the two sections
        // assembled as traced in moduleEntries.
        Opened opened = open(k);
        DocumentPreviewState &state = *opened.state;
        QVERIFY(state.eroare().isEmpty());
        QVERIFY(state.modEditare());
        QCOMPARE(state.eticheta(), QStringLiteral("Ciornă"));
        QCOMPARE(sectionTexts(state), QStringList({"Între noi și Acme SRL.", "Servicii [necunoscut]."}));
        QCOMPARE(state.antet().value(kind == "adresa" ? "subiect" : "titlu").toString(), k.heading);

        // Editing a section and a signatory must both count as changes, which modificat()
        // confirms.
        state.setContinut(1, QStringLiteral("Servicii de mentenanță."));
        state.setSemnatar(k.signatureKey, QStringLiteral("Ion Popescu"));
        QVERIFY(state.modificat());
        // saving() turns true as soon as _salveaza returns, so the second call finds one in
        // flight; a single success message proves that only one save went out.
        state._salveaza();
        QVERIFY(state.saving());
        state._salveaza(); // a second save while one is on its way is not sent
        QVERIFY(saved(state));
        QCOMPARE(m_ports.lastMessage(), QStringLiteral("Conținut salvat"));
        QCOMPARE(m_ports.messages.size(), 1);
        QCOMPARE(m_ports.messages.constLast().kind, MessageKind::Success);
        // A good save switches to view mode labelled "Salvat".
        QVERIFY(!state.modEditare());
        QCOMPARE(state.eticheta(), QStringLiteral("Salvat"));

        // Three entries are stored: the two sections in order, then one tagged _semnatari holding
        // the typed name under the kind's signatory key.
        const std::optional<QJsonArray> stored = await(k.content(opened.id));
        QVERIFY(stored);
        QCOMPARE(stored->size(), 3);
        QCOMPARE(stored->at(1).toObject().value("continut").toString(), QStringLiteral("Servicii de mentenanță."));
        QCOMPARE(stored->at(1).toObject().value("modul_id").toInt(), 2);
        const QJsonObject semnatari = stored->at(2).toObject();
        QCOMPARE(semnatari.value("_semnatari"), QJsonValue(true));
        QCOMPARE(semnatari.value(k.signatureKey).toString(), QStringLiteral("Ion Popescu"));
        // The kind's status rule must have changed the draft to statusAfterFirstSave.
        QCOMPARE(k.storedStatus(opened.id), k.statusAfterFirstSave);
    }

    void savedContentOpensInViewModeAsItWasSaved()
    {
        const Kind &k = kinds()[QStringLiteral("contract")];
        // Saves a section with a literal placeholder, then opens a second screen on the record
        // that the first one holds after saving.
        Opened first = open(k);
        first.state->setContinut(0, QStringLiteral("Text {{client_denumire}} scris de mână."));
        first.state->_salveaza();
        QVERIFY(saved(*first.state));

        auto again = k.screen(m_ports.ports());
        again->setRecord(first.state->record());
        // A different module list is handed over to show that stored content, once present, wins
        // over the modules.
        again->setModuleAtasate({QVariantMap{{"modul_id", 5}, {"titlu", "Alt modul"}, {"continut", "Nu apare"}}});
        again->_incarca();
        QVERIFY(loaded(*again));
        QVERIFY(!again->modEditare());
        QCOMPARE(again->eticheta(), QStringLiteral("Salvat"));
        // Saved content is shown as saved: its placeholders stay, later modules do not appear.
        QCOMPARE(sectionTexts(*again),
                 QStringList({"Text {{client_denumire}} scris de mână.", "Servicii [necunoscut]."}));
        // _editeaza reopens the saved text for editing, and the label goes back to "Ciornă".
        again->_editeaza();
        QVERIFY(again->modEditare());
        QCOMPARE(again->eticheta(), QStringLiteral("Ciornă"));
    }

    void theStatusRuleLeavesOtherStatusesAlone_data()
    {
        // Each row starts past the first status; saving must leave it untouched, and the contract
        // row also repeats the joined fields storedStatus adds.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("expected");
        QTest::newRow("terminated contract") << "contract"
                                             << "reziliat"
                                             << "reziliat|Rămâne neschimbat|2025-02-03";
        QTest::newRow("sent pv") << "pv"
                                 << "trimis"
                                 << "trimis";
        QTest::newRow("sent letter") << "adresa"
                                     << "trimisa"
                                     << "trimisa";
    }
    void theStatusRuleLeavesOtherStatusesAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QString, status);
        QFETCH(QString, expected);
        const Kind &k = kinds()[kind];
        // Opens with the row's status instead of draft and saves with no edit, so only the status
        // rule can change anything.
        Opened opened = open(k, status);
        opened.state->_salveaza();
        QVERIFY(saved(*opened.state));
        QCOMPARE(k.storedStatus(opened.id), expected);
    }

    void aRefusedContentLoadOffersNoSaveUntilItLoads()
    {
        const Kind &k = kinds()[QStringLiteral("pv")];
        const QJsonObject record = k.create(m_client, QStringLiteral("draft"));
        RecordingPeer peer;
        for (int request = 0; request < 3; ++request) // the two images and the content
            peer.enqueue({.status = 500, .contentType = "text/html", .body = "<html>Internal Server Error</html>"});
        // Service calls go to the peer instead of the server until useServer() switches back.
        ListStateFixture::usePeer(peer);
        auto state = k.screen(m_ports.ports());
        state->setRecord(record.toVariantMap());
        state->setModuleAtasate(moduleEntries());
        state->_incarca();
        QVERIFY(loaded(*state));
        // A failed load leaves an error, no sections and view mode; _salveaza and _editeaza must
        // then do nothing, as the check after them proves.
        QVERIFY(!state->eroare().isEmpty());
        QVERIFY(state->sectiuni().isEmpty());
        QVERIFY(!state->modEditare());
        state->_salveaza();
        state->_editeaza();
        QVERIFY(!state->saving() && !state->modEditare());

        // Back on the real server, _reincarcaContinut retries the content, which assembles the two
        // sections and enters edit mode.
        m_fixture.useServer();
        state->_reincarcaContinut();
        QVERIFY(loaded(*state));
        QVERIFY(state->eroare().isEmpty());
        QCOMPARE(sectionTexts(*state).size(), 2);
        QVERIFY(state->modEditare());
        // The peer still saw exactly the three refused requests, so the reload sent it nothing.
        QCOMPARE(peer.requests().size(), 3);
    }

    void aRefusedSaveKeepsTheTextsAndTheSaveUsable()
    {
        Opened opened = open(kinds()[QStringLiteral("adresa")]);
        DocumentPreviewState &state = *opened.state;
        state.setContinut(0, QStringLiteral("Textul meu"));
        RecordingPeer peer;
        // The first refusal carries a message shown as it is; the second has none, so the fallback
        // "Eroare la salvare" is shown.
        peer.enqueue({.body = R"({"success":false,"message":"Conținutul e prea mare"})"});
        peer.enqueue({.body = R"({"success":false})"});
        ListStateFixture::usePeer(peer);
        for (const QString &expected :
             {QStringLiteral("Conținutul e prea mare"), QStringLiteral("Eroare la salvare")}) {
            state._salveaza();
            QVERIFY(saved(state));
            QCOMPARE(m_ports.lastMessage(), expected);
            QCOMPARE(m_ports.messages.constLast().kind, MessageKind::Error);
            QVERIFY(state.modEditare());
            QCOMPARE(state.eticheta(), QStringLiteral("Ciornă"));
            QCOMPARE(sectionTexts(state).size(), 2);
            QCOMPARE(state.continut().sections.at(0).value("continut").toString(), QStringLiteral("Textul meu"));
        }
        QCOMPARE(peer.requests().size(), 2); // no record update after a refused content
    }

    void aFailedRecordUpdateAfterTheContentIsSaid()
    {
        Opened opened = open(kinds()[QStringLiteral("contract")]);
        RecordingPeer peer;
        // The content save succeeds but the record update is refused; this is a warning, and the
        // screen still leaves edit mode since the text is stored.
        peer.enqueue({.body = R"({"success":true})"});
        peer.enqueue({.body = R"({"success":false,"message":"Număr duplicat"})"});
        ListStateFixture::usePeer(peer);
        opened.state->_salveaza();
        QVERIFY(saved(*opened.state));
        QCOMPARE(m_ports.lastMessage(), QStringLiteral("Conținut salvat; statusul documentului nu a fost actualizat"));
        QCOMPARE(m_ports.messages.constLast().kind, MessageKind::Warning);
        QVERIFY(!opened.state->modEditare());
        // The update carried the whole record with its new status.
        QCOMPARE(peer.requests().size(), 2);
        // The second request body is the record update: the draft became "activ" and the other
        // fields went as created, without the display-only client_denumire.
        const QJsonObject update = QJsonDocument::fromJson(peer.requests().at(1).body).object();
        QCOMPARE(update.value("status").toString(), QStringLiteral("activ"));
        QCOMPARE(update.value("data_inregistrare").toString(), QStringLiteral("2025-02-03"));
        QCOMPARE(update.value("observatii").toString(), QStringLiteral("Rămâne neschimbat"));
        QCOMPARE(update.value("valoare_totala").toDouble(), 1500.0);
        QVERIFY(!update.contains("client_denumire"));
    }

    void theSignatureMenuNeedsTheImages()
    {
        Opened without = open(kinds()[QStringLiteral("contract")]);
        // Without uploaded images each choice only warns, and neither flag is set.
        without.state->alegeSemnatura(QStringLiteral("semnatura"));
        without.state->alegeSemnatura(QStringLiteral("stampila"));
        QCOMPARE(m_ports.messages.size(), 2);
        QCOMPARE(m_ports.messages.at(0).text, QStringLiteral("Încărcați semnătura din meniul principal (✏️)"));
        QCOMPARE(m_ports.messages.at(1).text, QStringLiteral("Încărcați ștampila din meniul principal (✏️)"));
        QCOMPARE(m_ports.messages.at(1).kind, MessageKind::Warning);
        QVERIFY(!without.state->aplicaSemnatura() && !without.state->aplicaStampila());

        // Uploads small blue PNGs so that a screen opened afterwards finds both images.
        QVERIFY(await(ContracteService::uploadSemnatura(TestFiles::solidPng({8, 4}, Qt::blue))).success());
        QVERIFY(await(ContracteService::uploadStampila(TestFiles::solidPng({8, 4}, Qt::blue))).success());
        Opened with = open(kinds()[QStringLiteral("contract")]);
        // Images load apart from the content, so the menu is used only once stampilaUrl is filled;
        // the signature comes as a PNG data URL.
        QVERIFY(QTest::qWaitFor([&] { return !with.state->stampilaUrl().isEmpty(); }, 10000));
        QVERIFY(with.state->semnaturaUrl().startsWith("data:image/png;base64,"));
        // Choosing stampila sets only that flag, and the other stays false.
        with.state->alegeSemnatura(QStringLiteral("stampila"));
        QVERIFY(with.state->aplicaStampila());
        QVERIFY(!with.state->aplicaSemnatura());
        // Flipping a flag is not an edit of the text.
        QVERIFY(!with.state->modificat());
        // The flags are stored on the last content entry, the signatories one.
        with.state->_salveaza();
        QVERIFY(saved(*with.state));
        const std::optional<QJsonArray> stored = await(ContracteService::getContractContent(with.id));
        QCOMPARE(stored->last().toObject().value("aplica_stampila"), QJsonValue(true));
        QCOMPARE(stored->last().toObject().value("aplica_semnatura"), QJsonValue(false));
    }

    // The content brings the flags the menu flips, and replaces any flag flipped before it is
    // in: the menu does nothing until then.
    void theSignatureMenuWaitsForTheContent()
    {
        QVERIFY(await(ContracteService::uploadSemnatura(TestFiles::solidPng({8, 4}, Qt::blue))).success());
        QVERIFY(await(ContracteService::uploadStampila(TestFiles::solidPng({8, 4}, Qt::blue))).success());
        const Kind &k = kinds()[QStringLiteral("contract")];
        const QJsonObject record = k.create(m_client, QStringLiteral("draft"));
        auto state = k.screen(m_ports.ports());
        state->setRecord(record.toVariantMap());
        state->setModuleAtasate(moduleEntries());
        state->_incarca();
        // The content is still loading, so both choices made now must be dropped silently.
        QVERIFY(state->loading());
        state->alegeSemnatura(QStringLiteral("stampila"));
        state->alegeSemnatura(QStringLiteral("semnatura"));
        QVERIFY(loaded(*state));
        QVERIFY(QTest::qWaitFor([&] { return !state->stampilaUrl().isEmpty(); }, 10000));
        QVERIFY(m_ports.messages.isEmpty());
        // After loading, the flags are those the content brought, false for a new draft; only now
        // does a choice take effect.
        QVERIFY(!state->aplicaStampila() && !state->aplicaSemnatura());

        state->alegeSemnatura(QStringLiteral("stampila"));
        QVERIFY(state->aplicaStampila());
        QVERIFY(!state->aplicaSemnatura());
    }

    void pdfAndWordCarryUnsavedEdits_data() { addKindRows(); }
    void pdfAndWordCarryUnsavedEdits()
    {
        // Skips the test when these command-line tools are missing.
        SCRIVELA_REQUIRE_TOOLS("pdftotext", "unzip");
        QFETCH(QString, kind);
        DesktopUnderTest desktop;
        // Points the ports at a test desktop that records every program started and gives its own
        // Desktop folder.
        m_ports.desktop = &desktop.platform();
        Opened opened = open(kinds()[kind]);
        // Edited but not saved: both exports must use the text on screen.
        opened.state->setContinut(0, QStringLiteral("Clauză nesalvată încă"));

        // _printeaza writes the PDF into the Desktop folder and opens it with xdg-open; the
        // message is the sign that it finished.
        opened.state->_printeaza();
        QVERIFY(QTest::qWaitFor([&] { return !m_ports.messages.isEmpty(); }, 10000));
        QCOMPARE(m_ports.lastMessage(), QStringLiteral("PDF deschis — folosiți Cmd+P pentru print"));
        QCOMPARE(desktop.started.size(), 1);
        const QString pdf = desktop.started.constFirst().arguments.constFirst();
        QCOMPARE(desktop.started.constFirst().program, QStringLiteral("xdg-open"));
        QVERIFY(pdf.startsWith(desktop.desktopPath() + u'/'));
        QVERIFY(ExternalTools::pdfText(pdf).contains(QStringLiteral("Clauză nesalvată încă")));

        opened.state->_exportaWord();
        QVERIFY(QTest::qWaitFor([&] { return m_ports.messages.size() == 2; }, 10000));
        QVERIFY(m_ports.lastMessage().startsWith(QStringLiteral("Word salvat pe Desktop: ")));
        // mid(24) drops the 24-character prefix "Word salvat pe Desktop: ", leaving the file name.
        const QString docx = desktop.desktopPath() + u'/' + m_ports.lastMessage().mid(24);
        QVERIFY(docx.endsWith(".docx"));
        // unzip -p prints the document part of the .docx so that the edited text can be searched
        // in it.
        QVERIFY(QString::fromUtf8(ExternalTools::run("unzip", {"-p", docx, "word/document.xml"}).out)
                    .contains(QStringLiteral("Clauză nesalvată încă")));
        QVERIFY(opened.state->modEditare()); // exports do not save
    }

    void anExportThatCannotBeWrittenIsSaid()
    {
        DesktopUnderTest desktop;
        m_ports.desktop = &desktop.platform();
        // Creating a file at the Desktop path makes every write into that folder fail.
        QFile blocker(desktop.desktopPath());
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the Desktop folder should be
        blocker.close();
        Opened opened = open(kinds()[QStringLiteral("pv")]);
        // Each export must report with its own prefix, and no viewer may be started for either.
        opened.state->_printeaza();
        QVERIFY(QTest::qWaitFor([&] { return !m_ports.messages.isEmpty(); }, 10000));
        QVERIFY2(m_ports.lastMessage().startsWith(QStringLiteral("Eroare print: ")), qPrintable(m_ports.lastMessage()));
        opened.state->_exportaWord();
        QVERIFY(QTest::qWaitFor([&] { return m_ports.messages.size() == 2; }, 10000));
        QVERIFY2(m_ports.lastMessage().startsWith(QStringLiteral("Eroare Word: ")), qPrintable(m_ports.lastMessage()));
        QVERIFY(desktop.started.isEmpty());
    }

    // The exports are written off the window's thread: while one runs the state says so and
    // refuses a second; a screen closed at once leaves each file whole or not at all, and
    // nothing is said to a screen that is gone.
    void anExportOutlivesItsScreen()
    {
        SCRIVELA_REQUIRE_TOOLS("pdfinfo", "unzip");
        DesktopUnderTest desktop;
        m_ports.desktop = &desktop.platform();
        Opened opened = open(kinds()[QStringLiteral("contract")]);
        opened.state->_printeaza();
        // exporting() is already true when _printeaza returns, because the PDF is written on the
        // thread pool.
        QVERIFY(opened.state->exporting());
        opened.state->_exportaWord(); // refused while the PDF is written
        // waitForDone lets the pool finish, and processEvents delivers whatever it posted back;
        // none of it may reach the closed screen as a message.
        opened.state.reset();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(m_ports.messages.isEmpty());
        // Hidden files are listed too, so a leftover temporary file would be counted; just one
        // complete PDF must be there.
        const QStringList written = QDir(desktop.desktopPath()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(written.size(), 1);
        QVERIFY(written.first().endsWith(".pdf"));
        const QString pdf = QDir(desktop.desktopPath()).filePath(written.first());
        QVERIFY(ExternalTools::pdfPageCount(pdf) > 0);
        QCOMPARE(desktop.started.size(), 1); // the viewer is still opened on what was asked for

        // The same again for a Word export alone: the second file must be a zip that unzip -t
        // tests without errors.
        opened = open(kinds()[QStringLiteral("pv")]);
        opened.state->_exportaWord();
        opened.state.reset();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        const QStringList now = QDir(desktop.desktopPath()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(now.size(), 2);
        const QString docx = QDir(desktop.desktopPath()).filePath(now.filter(".docx").value(0));
        QVERIFY(QString::fromUtf8(ExternalTools::run("unzip", {"-t", docx}).out).contains("No errors"));
        QVERIFY(m_ports.messages.isEmpty());
    }

    void aSignedPdfNeedsAUsableKey_data()
    {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        // Both good-key rows use the authority's own password; only the certificate or the
        // password differs between rows.
        const QString right = QString::fromUtf8(TestAuthority::password);
        QTest::newRow("right password") << "furnizor" << right
                                        << "PDF semnat digital de Ana Ștefănescu, salvat pe Desktop: "
                                           "Contract_12_2025 (semnat).pdf";
        QTest::newRow("wrong password") << "furnizor"
                                        << "parola"
                                        << "PDF-ul nu a fost semnat: parola certificatului este greșită";
        // This key's validity ended in the past, and the refusal names its end date.
        QTest::newRow("expired certificate")
            << "expirat" << right << "PDF-ul nu a fost semnat: certificatul a expirat la 01.02.2020";
    }

    // The key is asked for each time, from a file picked and the password typed; only a key
    // that can sign writes the signed PDF (valid for pdfsig, beside the plain one) and opens it.
    void aSignedPdfNeedsAUsableKey()
    {
        SCRIVELA_REQUIRE_TOOLS("openssl", "pdfsig", "pdftotext");
        QFETCH(QString, certificate);
        QFETCH(QString, password);
        QFETCH(QString, message);
        // Creates a test authority and issues two .p12 keys for the same common name, one current
        // and one already expired.
        TestAuthority authority;
        QVERIFY2(authority.create(), qPrintable(authority.error()));
        QVERIFY(!authority.issue("furnizor", "Ana Ștefănescu").isEmpty());
        QVERIFY(!authority.issue("expirat", "Ana Ștefănescu", "20200101000000Z", "20200201000000Z").isEmpty());
        DesktopUnderTest desktop;
        m_ports.desktop = &desktop.platform();
        Opened opened = open(kinds()[QStringLiteral("contract")]);
        opened.state->setContinut(0, QStringLiteral("Clauză semnată"));

        // Queued in the order the flow asks: action 0, then the .p12 chosen in the picker, then
        // the password typed in a draft dialog.
        m_ports.actionAnswers << 0;
        m_ports.openAnswers << QList<QUrl>{QUrl::fromLocalFile(authority.path(certificate + ".p12"))};
        m_ports.draftAnswers << QVariantMap{{"parola", password}};
        opened.state->_exportaPdfSemnat();
        QVERIFY(QTest::qWaitFor([&] { return !m_ports.messages.isEmpty(); }, 20000));
        QCOMPARE(m_ports.lastMessage(), message);
        QVERIFY(!opened.state->exporting());
        // The picker offered only .p12 and .pfx files, and the dialog is a single password field
        // naming the chosen file.
        QCOMPARE(m_ports.openFilters.constFirst(), QStringList({"Fișiere acceptate (*.p12 *.P12 *.pfx *.PFX)"}));
        const DialogDraft &draft = m_ports.drafts.constFirst();
        QCOMPARE(draft.fields.constFirst().kind, DraftField::Kind::Password);
        QCOMPARE(draft.fields.constFirst().label, QString("Parola pentru " + certificate + ".p12"));

        const QStringList written = QDir(desktop.desktopPath()).entryList(QDir::Files | QDir::Hidden);
        // A refusal must write and open nothing; only the right-password row goes on.
        if (m_ports.messages.constLast().kind == MessageKind::Error) {
            QVERIFY2(written.isEmpty(), qPrintable(written.join(u',')));
            QVERIFY(desktop.started.isEmpty());
            return;
        }
        // The name comes from numarContract with '/' turned into '_': "12/2025" gives
        // "Contract_12_2025 (semnat).pdf".
        QCOMPARE(written, QStringList{"Contract_12_2025 (semnat).pdf"});
        const QString pdf = QDir(desktop.desktopPath()).filePath(written.constFirst());
        QCOMPARE(desktop.started.size(), 1);
        QCOMPARE(desktop.started.constFirst().arguments, QStringList{pdf});
        // pdfsig must report a valid signature by the issued common name covering the whole
        // document.
        const QString report = QString::fromUtf8(ExternalTools::run("pdfsig", {pdf}).out);
        QVERIFY2(report.contains(u"Signature is Valid"), qPrintable(report));
        QVERIFY(report.contains(u"Signer Certificate Common Name: Ana Ștefănescu"));
        QVERIFY(report.contains(u"Total document signed"));
        // The text holds the unsaved edit and the visible line naming the signer.
        const QString text = ExternalTools::pdfText(pdf);
        QVERIFY(text.contains(u"Clauză semnată"));
        QVERIFY(text.contains(u"Semnat digital de Ana Ștefănescu"));
    }

    void leavingWithUnsavedEditsAsksFirst()
    {
        Opened opened = open(kinds()[QStringLiteral("contract")]);
        DocumentPreviewState &state = *opened.state;
        // setPagina(3) is the page the pop hands back; with nothing edited, _inapoi pops at once
        // without a question.
        state.setPagina(3);
        state._inapoi();
        QCOMPARE(m_ports.pops.size(), 1); // nothing typed: no question
        QVERIFY(m_ports.confirms.isEmpty());

        state.setContinut(0, QStringLiteral("Schimbat"));
        // Answers for two confirms: stay the first time, leave the second.
        m_ports.confirmAnswers << false << true;
        state._inapoi();
        // The confirm's answer is handled on the event loop, hence the short wait before counting
        // pops.
        QTest::qWait(20);
        QCOMPARE(m_ports.confirms.size(), 1);
        // mid(1, 3) skips the first recorded item and checks the question and the two button
        // labels.
        QCOMPARE(m_ports.confirms.constFirst().mid(1, 3),
                 QStringList({"Renunțați la modificările nesalvate?", "Rămân", "Renunț"}));
        QCOMPARE(m_ports.pops.size(), 1);
        state._inapoi();
        QTest::qWait(20);
        QCOMPARE(m_ports.pops.size(), 2);
        // The pop carries the page set earlier.
        QCOMPARE(m_ports.pops.constLast().first, 3);
    }

    void aScreenClosedWhileSavingStillUpdatesTheRecord()
    {
        const Kind &k = kinds()[QStringLiteral("contract")];
        Opened opened = open(k);
        opened.state->setContinut(0, QStringLiteral("Salvat după închidere"));
        opened.state->_salveaza();
        // Closed right after _salveaza: the content save and the record update must still finish,
        // while no message goes to the closed screen.
        opened.state.reset();
        // Polls the server until the draft contract turns activ, which happens only after the
        // content is stored.
        QVERIFY(QTest::qWaitFor([&] { return k.storedStatus(opened.id).startsWith(QStringLiteral("activ")); }, 10000));
        QCOMPARE(await(k.content(opened.id))->at(0).toObject().value("continut").toString(),
                 QStringLiteral("Salvat după închidere"));
        QVERIFY(m_ports.messages.isEmpty());
    }

    void aScreenClosedWhileLoadingDoesNothingMore()
    {
        const Kind &k = kinds()[QStringLiteral("adresa")];
        auto state = k.screen(m_ports.ports());
        state->setRecord(k.create(m_client, QStringLiteral("draft")).toVariantMap());
        state->_incarca();
        // Closed as soon as loading starts; the wait gives the requests time to come back, and
        // nothing may be said to the closed screen.
        state.reset();
        QTest::qWait(300);
        QVERIFY(m_ports.messages.isEmpty());
    }
};

QTEST_MAIN(DocumentPreviewTest)
#include "document_preview_test.moc"
