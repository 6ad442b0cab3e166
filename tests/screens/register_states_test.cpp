// The three registers with scripted ports against the real server: loading, chips and search
// together, the order, deleting drafts, duplicating with the source's modules, the pages they
// open, screens closed while their requests are in flight, and answers read off the window's
// thread.
#include "fresh_subscriber_test.h"

#include "screens/register_screens.h"
#include "services/adrese_service.h"
#include "services/contracte_service.h"
#include "services/procese_verbale_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QThreadPool>

namespace {

// Tests drive each register's screen state the same way: they seed the server through the services
// with await, or hand the state a RecordingPeer through ListStateFixture::usePeer, then build the
// state on ports() and LOAD it. Next they script the dialogs and pages by queueing answers in
// m_ports (confirmAnswers, draftAnswers, pushResults) and call the state's actions. They check
// what the state shows and what m_ports recorded: messages with their kind, pushes, confirms,
// draft dialogs and their errors. After a peer, m_fixture.useServer switches back to the real
// server. HeldWorkers and settle hold and then drain the shared thread pool, so a test can control
// when an answer is decoded.
struct ContractRow {
    QString numar;
    QString inregistrare;
    QString status;
    // std::nullopt sends the contract with no end day, which keeps it out of every expiry check.
    std::optional<QString> sfarsit;
    // Defaults to yearly, so only the monthly rows need to name their periodicity.
    QString periodicitate = QStringLiteral("anual");
};

// Builds a contract from a row and returns the id the server gave it. The row's number also makes
// up the title.
int addContract(int client, const ContractRow &row)
{
    Contract c;
    c.clientId = client;
    c.numarContract = row.numar;
    // Every expected list in the tests compares titles, so the "T" prefix is what they match:
    // number "125" is listed as "T125".
    c.titlu = QStringLiteral("T") + row.numar;
    c.dataInregistrare = row.inregistrare;
    // Every contract starts on the same day, so any difference in order or status comes from the
    // registration day, the end day, the number or the status.
    c.dataInceput = QStringLiteral("2025-01-31");
    c.dataSfarsit = row.sfarsit;
    c.tipPeriodicitate = row.periodicitate;
    c.status = row.status;
    return idOf(await(ContracteService::addContract(c)));
}

// Three catalogue modules attached in an order unlike their ids: the third first.
QList<int> attachModules(QCoro::Task<Envelope> (*addModul)(ModulContract),
                         QCoro::Task<Envelope> (*setModule)(int, QList<ModulOrdine>), int document)
{
    // Creates three modules, each with its title as its content, and collects their ids in
    // creation order.
    QList<int> ids;
    for (const QString &titlu : {QStringLiteral("Părți"), QStringLiteral("Obiect"), QStringLiteral("Durată")})
        ids.append(idOf(await(addModul({.titlu = titlu, .continut = titlu}))));
    // With created ids [a, b, c] the attached order is [c, a, b]. A copy that followed the ids
    // instead of the positions would therefore fail the comparison.
    QList<int> order{ids[2], ids[0], ids[1]};
    // Each module's position (0, 1, 2) is its index in the reordered list.
    await(setModule(document, {{order[0], 0}, {order[1], 1}, {order[2], 2}}));
    // Returns the attached order, so callers can compare it against what a copy ends up with.
    return order;
}

QList<int> attachedModules(const Envelope &answer)
{
    // Keeps only the module ids, in the order the answer lists them. Comparing with the attached
    // order therefore checks the sequence as well as the set.
    QList<int> ids;
    for (const ModulOrdine &m : ordineModule(answer.data().toArray()))
        ids.append(m.modulId);
    return ids;
}

// Linear search that returns the first record whose number equals the one given, or std::nullopt
// when none does. The number accessor is passed in because each record type keeps its number in a
// different field.
template<typename Record>
std::optional<Record> numbered(const QList<Record> &records, const QString &numar, QString (*numarOf)(const Record &))
{
    for (const Record &record : records)
        if (numarOf(record) == numar)
            return record;
    return std::nullopt;
}

// A contracts answer of `count` drafts of one day, titled prefix + number: thousands of rows,
// so that even its decoding is left to the worker threads.
QByteArray contracteAnswer(const QString &prefix, int count)
{
    // Ids and numbers both run from 1 to count, so count 2 with prefix "B" gives titles "B1" and
    // "B2". The register lists them as "B2", "B1".
    QJsonArray rows;
    for (int i = 1; i <= count; ++i)
        rows.append(QJsonObject{{"id", i},
                                {"client_id", 1},
                                {"numar_contract", QString::number(i)},
                                {"titlu", prefix + QString::number(i)},
                                {"data_inceput", "2025-01-31"},
                                {"status", "draft"}});
    // The rows are wrapped in the same success envelope the server sends, and compact JSON keeps
    // the large body small.
    return QJsonDocument(QJsonObject{{"success", true}, {"data", rows}}).toJson(QJsonDocument::Compact);
}

// Holds every thread of the shared pool until released: an answer that has arrived then waits
// there to be read, for as long as the test needs.
class HeldWorkers {
public:
    // Starts one blocking task per pool thread. Each task waits on the semaphore, so no other pool
    // work can run until release().
    HeldWorkers()
    {
        for (int i = 0; i < m_count; ++i)
            QThreadPool::globalInstance()->start([this] { m_gate.acquire(); });
    }
    // Releasing on destruction means a test that never calls release() still frees the pool when
    // the holder leaves scope.
    ~HeldWorkers() { release(); }
    // Copying is refused because the held tasks capture this. A copy would share none of their
    // permits.
    HeldWorkers(const HeldWorkers &) = delete;
    HeldWorkers &operator=(const HeldWorkers &) = delete;

    // Gives back one permit per held task. Zeroing the count makes a later call, such as the one
    // from the destructor after an explicit release, give back nothing.
    void release()
    {
        m_gate.release(m_count);
        m_count = 0;
    }

private:
    QSemaphore m_gate;
    // Read once at construction, so the constructor and release() both use the same count even if
    // the pool's maximum changes in between.
    int m_count = QThreadPool::globalInstance()->maxThreadCount();
};

// Lets every load still being read finish: each step of a load hands the next to the pool.
void settle()
{
    // waitForDone alone can return while the next step is still queued on the window's thread. The
    // qWait runs those events so that step reaches the pool, and the following round waits for it.
    // Five rounds bound how many such hand-offs are drained.
    for (int step = 0; step < 5; ++step) {
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(50);
    }
}

// Number accessors for the three record types, passed to numbered().
QString contractNumar(const Contract &c)
{
    return c.numarContract;
}
QString pvNumar(const ProcesVerbal &pv)
{
    return pv.numarPv;
}
QString adresaNumar(const Adresa &a)
{
    return a.numarAdresa;
}

} // namespace

// Each test's expected lists hold only the rows it adds itself. m_ports both scripts the dialogs
// and pages a state opens and records what the state shows.
class RegisterStatesTest : public FreshSubscriberTest {
    Q_OBJECT

private Q_SLOTS:
    // --- Listing ---------------------------------------------------------------------------

    void chipsSearchAndOrder_data()
    {
        // Columns: the chip value set, the search text set after it, and the expected titles in
        // display order.
        QTest::addColumn<QString>("filtru");
        QTest::addColumn<QString>("cautare");
        QTest::addColumn<QStringList>("shown");
        // Registration days decide the blocks: T125 on 2025-06-01, then T10 and T9 on 2025-05-01,
        // then TC-9 and TC-10 on 2025-04-01.
        QTest::newRow("all, newest first, numbers in number order")
            << "toate"
            << "" << QStringList{"T125", "T10", "T9", "TC-9", "TC-10"};
        QTest::newRow("active") << "activ"
                                << "" << QStringList{"T125"};
        // The expectations imply a clock day of 2025-06-10. T9 ends the day before and T10 ends
        // that day, so both count as expired, while T125 ends on 06-11 and stays active.
        QTest::newRow("expired: the end day and the day before") << "expirat"
                                                                 << "" << QStringList{"T10", "T9"};
        QTest::newRow("drafts") << "draft"
                                << "" << QStringList{"TC-9"};
        // TC-9 is a draft and TC-10 is suspended; both are monthly, so the chip matches on
        // periodicity alone.
        QTest::newRow("monthly, whatever the status") << "lunare"
                                                      << "" << QStringList{"TC-9", "TC-10"};
        // No contract is terminated, so this row checks an empty list rather than an error.
        QTest::newRow("terminated: none") << "reziliat"
                                          << "" << QStringList{};
        // The search is trimmed and ignores case, and it matches the client's name. Beta's T125
        // therefore drops out.
        QTest::newRow("client in capitals with spaces") << "toate"
                                                        << "  ACME " << QStringList{"T10", "T9", "TC-9", "TC-10"};
        // The chip and the search combine: the expired contracts that also belong to Acme.
        QTest::newRow("search after the chip") << "expirat"
                                               << "acme" << QStringList{"T10", "T9"};
        // "c-1" matches number "C-10" as a piece of it, but not "C-9" and not the plain numbers.
        QTest::newRow("number") << "toate"
                                << "c-1" << QStringList{"TC-10"};
    }

    void chipsSearchAndOrder()
    {
        QFETCH(QString, filtru);
        QFETCH(QString, cautare);
        QFETCH(QStringList, shown);
        // Two clients, so the search by client name has a row to leave out.
        const int acme = addClient(QStringLiteral("Acme SRL"));
        const int beta = addClient(QStringLiteral("Beta SRL"));
        addContract(acme, {"9", "2025-05-01", "activ", "2025-06-09"});
        addContract(acme, {"10", "2025-05-01", "activ", "2025-06-10"});
        addContract(acme, {"C-9", "2025-04-01", "draft", std::nullopt, "lunar"});
        addContract(acme, {"C-10", "2025-04-01", "suspendat", std::nullopt, "lunar"});
        addContract(beta, {"125", "2025-06-01", "activ", "2025-06-11"});

        ContracteListScreenState state(ports());
        LOAD(state);
        // Both are set after the load and compared at once: filtering works on the loaded records
        // without waiting for a reload.
        state.setFiltru(filtru);
        state.setCautare(cautare);
        QCOMPARE(titles(state), shown);
        // No message means neither the load nor the filtering reported anything.
        QVERIFY(m_ports.messages.isEmpty());
    }

    // "Expiră curând" lists the active contracts that end within 30 days of the clock's day, each
    // with its amber badge; one that has expired, ends later or is not active stays out.
    void expiringSoon()
    {
        const int acme = addClient(QStringLiteral("Acme SRL"));
        // With the clock on 2025-06-10: #1 ends in 1 day and #2 in 30, both inside the window. #3
        // ends in 31 and falls outside. #4 ends today and is already expired. #5 is a draft. #6 is
        // active and monthly and ends in 10 days.
        addContract(acme, {"1", "2025-05-01", "activ", "2025-06-11"});
        addContract(acme, {"2", "2025-05-02", "activ", "2025-07-10"});
        addContract(acme, {"3", "2025-05-03", "activ", "2025-07-11"});
        addContract(acme, {"4", "2025-05-04", "activ", "2025-06-10"});
        addContract(acme, {"5", "2025-05-05", "draft", "2025-06-20"});
        addContract(acme, {"6", "2025-05-06", "activ", "2025-06-20", "lunar"});
        ContracteListScreenState state(ports());
        LOAD(state);
        QVERIFY(state.chips().contains(QVariantMap{{"label", QStringLiteral("Expiră curând")},
                                                   {"value", QStringLiteral("expira-curand")},
                                                   {"icon", QStringLiteral("warning")}}));
        state.setFiltru(QStringLiteral("expira-curand"));
        // The order is by registration day, newest first (05-06, 05-02, 05-01), not by how soon
        // each contract ends.
        QCOMPARE(titles(state), (QStringList{"T6", "T2", "T1"}));
        QStringList avertizari;
        for (int row = 0; row < state.cards().rowCount(); ++row)
            avertizari.append(state.cards().cardAt(row).avertizare);
        // Each badge counts the days left, with the singular "zi" for one day.
        QCOMPARE(avertizari, (QStringList{"Expiră în 10 zile", "Expiră în 30 zile", "Expiră în 1 zi"}));
        state.setFiltru(QStringLiteral("toate"));
        // Under "toate", T3, 31 days away, carries no badge at all.
        QCOMPARE(state.cards().cardAt(rowOf(state, QStringLiteral("T3"))).avertizare, QString());
        // T4 is stored as active, but on its end day it is shown as expired.
        QCOMPARE(state.cards().cardAt(rowOf(state, QStringLiteral("T4"))).stare, QStringLiteral("Expirat"));
        QVERIFY(m_ports.messages.isEmpty());
    }

    // The derived status follows the clock while the register stays open: a contract whose end
    // day begins is listed as expired from that moment, without a reload.
    void theDerivedStatusFollowsTheDay()
    {
        const int acme = addClient(QStringLiteral("Acme SRL"));
        addContract(acme, {"1", "2025-05-01", "activ", "2025-06-11"});
        addContract(acme, {"2", "2025-05-01", "activ", "2025-06-12"});
        // 100 ms before midnight, so T1, which ends on 06-11, is still active.
        m_ports.fixedNow = QDateTime(QDate(2025, 6, 10), QTime(23, 59, 59, 900));
        ContracteListScreenState state(m_ports.ports());
        LOAD(state);
        state.setFiltru(QStringLiteral("activ"));
        QCOMPARE(titles(state), (QStringList{"T2", "T1"}));

        // The clock moves 50 ms past midnight. QTRY_COMPARE keeps retrying until T1 drops out or
        // it times out, and nothing here asks for a reload.
        m_ports.fixedNow = QDateTime(QDate(2025, 6, 11), QTime(0, 0, 0, 50));
        QTRY_COMPARE(titles(state), QStringList{"T2"});
        state.setFiltru(QStringLiteral("expirat"));
        QCOMPARE(titles(state), QStringList{"T1"});
        QCOMPARE(state.cards().cardAt(0).stare, QStringLiteral("Expirat"));
    }

    void theChipsOfEachRegister()
    {
        // Formats each chip as "label=value" so the chip lists compare as plain strings.
        const auto values = [](const RegisterListState &state) {
            QStringList result;
            for (const QVariant &chip : state.chips())
                result.append(chip.toMap().value("label").toString() + "=" + chip.toMap().value("value").toString());
            return result;
        };
        ContracteListScreenState contracte(ports());
        ProceseVerbaleListScreenState pvs(ports());
        AdreseListScreenState adrese(ports());
        QCOMPARE(values(contracte),
                 (QStringList{"Toate=toate", "Active=activ", "Ciorne=draft", "Expirate=expirat", "Reziliate=reziliat",
                              "Lunare=lunare", "Expiră curând=expira-curand"}));
        // Index 5 is the "Lunare" chip. Only it and the last chip carry the icons checked here.
        QCOMPARE(contracte.chips().at(5).toMap().value("icon").toString(), QStringLiteral("calendar"));
        QCOMPARE(contracte.chips().last().toMap().value("icon").toString(), QStringLiteral("warning"));
        QCOMPARE(values(pvs), (QStringList{"Toate=toate", "Ciorne=draft", "Finalizate=finalizat", "Trimise=trimis"}));
        QCOMPARE(values(adrese), (QStringList{"Toate=toate", "Ciorne=draft", "Trimise=trimisa", "Arhivate=arhivata"}));
        // The state was never loaded: chips and the default filter are there from construction.
        QCOMPARE(contracte.filtru(), QStringLiteral("toate"));
    }

    void pvsAndLettersByStoredStatusAndSearch()
    {
        const int client = addClient(QStringLiteral("Acme SRL"));
        const int contract = addContract(client, {"CTR-77", "2025-05-01", "activ", std::nullopt});
        // Each pass adds one PV and one letter with the same number: 7 as sent, 12 as a draft.
        for (const auto &[numar, status] : {std::pair{"7", "trimis"}, std::pair{"12", "draft"}}) {
            ProcesVerbal pv;
            pv.clientId = client;
            pv.contractId = contract;
            pv.numarPv = numar;
            pv.titlu = QStringLiteral("PV") + numar;
            pv.dataPv = QStringLiteral("2025-03-01");
            pv.status = status;
            QVERIFY(await(ProceseVerbaleService::addProcesVerbal(pv)).success());
            Adresa adresa;
            adresa.numarAdresa = numar;
            adresa.subiect = QStringLiteral("A") + numar;
            adresa.dataAdresa = QStringLiteral("2025-03-01");
            // Every letter gets the same recipient and no client, so the later search can only
            // match on the recipient.
            adresa.destinatar = QStringLiteral("Ministerul Muncii");
            // Letters spell "sent" as "trimisa", so the PV's "trimis" is mapped while "draft"
            // passes unchanged.
            adresa.status = QString(status) == QLatin1String("trimis") ? QStringLiteral("trimisa") : QString(status);
            QVERIFY(await(AdreseService::addAdresa(adresa)).success());
        }
        ProceseVerbaleListScreenState pvs(ports());
        LOAD(pvs);
        // Both PVs share a day, so PV12 coming before PV7 is not decided by the date.
        QCOMPARE(titles(pvs), (QStringList{"PV12", "PV7"}));
        pvs.setFiltru(QStringLiteral("trimis"));
        QCOMPARE(titles(pvs), QStringList{"PV7"});
        pvs.setFiltru(QStringLiteral("toate"));
        pvs.setCautare(QStringLiteral("ctr-77")); // the contract's number finds its PVs
        QCOMPARE(titles(pvs), (QStringList{"PV12", "PV7"}));

        AdreseListScreenState adrese(ports());
        LOAD(adrese);
        QCOMPARE(titles(adrese), (QStringList{"A12", "A7"}));
        adrese.setFiltru(QStringLiteral("trimisa"));
        QCOMPARE(titles(adrese), QStringList{"A7"});
        adrese.setFiltru(QStringLiteral("toate"));
        adrese.setCautare(QStringLiteral("ministerul")); // a letter without a client, by its recipient
        QCOMPARE(titles(adrese), (QStringList{"A12", "A7"}));
        // The letter's detail joins its number and date with a bullet, then puts the recipient on
        // a second line.
        QCOMPARE(adrese.cards().cardAt(0).detaliu, std::optional(QStringLiteral("12 • 2025-03-01\nMinisterul Muncii")));
    }

    // A malformed answer keeps what was listed and says why.
    void aMalformedAnswerKeepsThePreviousList()
    {
        addContract(addClient(QStringLiteral("Acme SRL")), {"1", "2025-05-01", "draft", std::nullopt});
        ContracteListScreenState state(ports());
        LOAD(state);
        RecordingPeer peer;
        // numar_contract comes as a number instead of a string, and the reload is expected to
        // reject this body as malformed.
        peer.enqueue({.body = R"({"success":true,"data":[{"id":1,"client_id":1,"numar_contract":5}]})"});
        ListStateFixture::usePeer(peer);
        AND_WAIT_FOR_RELOAD(state, state._incarca());
        // The peer served its one answer, so later requests go back to the real server.
        m_fixture.useServer();
        // The failed reload leaves the earlier T1 listed instead of clearing the list.
        QCOMPARE(titles(state), QStringList{"T1"});
        QCOMPARE(m_ports.messages.size(), 1);
        // The error message starts with "Eroare: " followed by the reason.
        QVERIFY(m_ports.lastMessage().startsWith(QStringLiteral("Eroare: ")));
        QCOMPARE(m_ports.messages.constLast().kind, MessageKind::Error);
    }

    // --- Pages -----------------------------------------------------------------------------

    // "+" opens the form and reloads only when it saved; a card opens its detail with its
    // record and reloads whenever that closes.
    void pagesOpenedFromTheRegister_data()
    {
        // result is what the opened page returns when it closes. An invalid QVariant stands for
        // closing without saving.
        QTest::addColumn<bool>("fromCard");
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("form saved") << false << QVariant(true) << true;
        QTest::newRow("form closed") << false << QVariant() << false;
        // The detail reloads even when it returns nothing.
        QTest::newRow("detail closed") << true << QVariant() << true;
    }

    void pagesOpenedFromTheRegister()
    {
        QFETCH(bool, fromCard);
        QFETCH(QVariant, result);
        QFETCH(bool, reloads);
        const int id = addContract(addClient(QStringLiteral("Acme SRL")), {"1", "2025-05-01", "draft", std::nullopt});
        ContracteListScreenState state(ports());
        LOAD(state);
        // Queued before opening, so the page push returns this result when it closes.
        m_ports.pushResults.enqueue(result);
        // Created after LOAD, so only a later reload is counted. A reload turns loading on and
        // then off, which gives two emissions.
        QSignalSpy loading(state.model(), &CardListModel::loadingChanged);
        if (fromCard)
            state._deschide(0);
        else
            state._adauga();
        QCOMPARE(m_ports.pushes.size(), 1);
        QCOMPARE(m_ports.pushes[0].first,
                 fromCard ? QStringLiteral("contract-detalii") : QStringLiteral("contract-formular"));
        if (fromCard) {
            // The detail receives the record as a map keyed by the backend's field names.
            const QVariantMap contract = m_ports.pushes[0].second.value("contract").toMap();
            QCOMPARE(contract.value("id").toInt(), id);
            QCOMPARE(contract.value("numar_contract").toString(), QStringLiteral("1"));
        }
        // A reload must finish. Otherwise 300 ms without any loading change counts as no reload.
        if (reloads)
            SCRIVELA_WAIT_FOR(loading.count() >= 2 && !state.loading(), "the register reloaded");
        else
            QVERIFY(!QTest::qWaitFor([&] { return loading.count() > 0; }, 300));
    }

    // --- Deleting drafts -------------------------------------------------------------------

    void deletingADraft_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("answer"); // invalid: dismissed
        QTest::addColumn<QString>("message");
        // An empty message means the row stays and nothing is shown.
        QTest::newRow("contract confirmed") << "contract" << QVariant(true) << "Contract șters";
        QTest::newRow("contract, Nu") << "contract" << QVariant(false) << "";
        QTest::newRow("contract, dismissed") << "contract" << QVariant() << "";
        QTest::newRow("PV confirmed") << "pv" << QVariant(true) << "PV șters";
        QTest::newRow("letter confirmed") << "adresa" << QVariant(true) << "Adresă ștearsă";
    }

    void deletingADraft()
    {
        QFETCH(QString, kind);
        QFETCH(QVariant, answer);
        QFETCH(QString, message);
        const int client = addClient(QStringLiteral("Acme SRL"));
        // Held through the base type, so the same delete steps run for all three registers.
        std::unique_ptr<RegisterListState> state;
        QStringList question;
        if (kind == "contract") {
            addContract(client, {"5", "2025-05-01", "draft", std::nullopt});
            state = std::make_unique<ContracteListScreenState>(ports());
            // The confirm carries a title, a text naming the title in quotes and the number in
            // parentheses, the cancel and confirm labels, and a style.
            question = {"Șterge ciornă", "Sigur doriți să ștergeți contractul \"T5\" (5)?", "Nu", "Da, șterge",
                        "destructive"};
        } else if (kind == "pv") {
            // The PV is given no status. The deletable check below shows it is treated as a draft.
            ProcesVerbal pv;
            pv.clientId = client;
            pv.numarPv = QStringLiteral("5");
            pv.titlu = QStringLiteral("T5");
            pv.dataPv = QStringLiteral("2025-05-01");
            QVERIFY(await(ProceseVerbaleService::addProcesVerbal(pv)).success());
            state = std::make_unique<ProceseVerbaleListScreenState>(ports());
            question = {"Șterge proces verbal", "Sigur doriți să ștergeți PV-ul \"T5\" (5)?", "Nu", "Da, șterge",
                        "destructive"};
        } else {
            Adresa adresa;
            adresa.numarAdresa = QStringLiteral("5");
            adresa.subiect = QStringLiteral("T5");
            adresa.dataAdresa = QStringLiteral("2025-05-01");
            QVERIFY(await(AdreseService::addAdresa(adresa)).success());
            state = std::make_unique<AdreseListScreenState>(ports());
            question = {"Șterge adresă", "Sigur doriți să ștergeți adresa \"T5\" (5)?", "Nu", "Da, șterge",
                        "destructive"};
        }
        LOAD(*state);
        QVERIFY(state->cards().cardAt(0).stergibil);
        // Nothing is queued for the dismissed row, so the confirm has no scripted answer.
        if (answer.isValid())
            m_ports.confirmAnswers.enqueue(answer.toBool());
        if (message.isEmpty()) {
            // No reload is expected, so a fixed wait stands in before checking that the row is
            // still there.
            state->_sterge(0);
            QTest::qWait(200);
            QCOMPARE(titles(*state), QStringList{"T5"});
            QVERIFY(m_ports.messages.isEmpty());
        } else {
            AND_WAIT_FOR_RELOAD(*state, state->_sterge(0));
            QCOMPARE(titles(*state), QStringList{});
            QCOMPARE(m_ports.lastMessage(), message);
            QCOMPARE(m_ports.messages.constLast().kind, MessageKind::Success);
        }
        // Every row asks exactly once, including the ones that delete.
        QCOMPARE(m_ports.confirms.size(), 1);
        QCOMPARE(m_ports.confirms[0], question);
    }

    // Only drafts may be deleted; the backend's refusal is shown as it came.
    void aRefusedDeleteShowsWhy()
    {
        const int client = addClient(QStringLiteral("Acme SRL"));
        // The draft #5 gets a PV attached through its contract id, while #6 is active.
        const int contract = addContract(client, {"5", "2025-05-01", "draft", std::nullopt});
        addContract(client, {"6", "2025-05-01", "activ", std::nullopt});
        ProcesVerbal pv;
        pv.clientId = client;
        pv.contractId = contract;
        pv.numarPv = QStringLiteral("1");
        pv.titlu = QStringLiteral("PV");
        pv.dataPv = QStringLiteral("2025-05-01");
        QVERIFY(await(ProceseVerbaleService::addProcesVerbal(pv)).success());

        ContracteListScreenState state(ports());
        LOAD(state);
        // T6 comes first, so card 0 is the active contract and card 1 the draft.
        QCOMPARE(titles(state), (QStringList{"T6", "T5"}));
        QVERIFY(!state.cards().cardAt(0).stergibil);
        state._sterge(0); // an active contract is never deleted: not even asked
        QVERIFY(m_ports.confirms.isEmpty());
        m_ports.confirmAnswers.enqueue(true);
        // The confirm is accepted, so the request reaches the backend, which refuses it.
        state._sterge(1);
        SCRIVELA_WAIT_FOR(!m_ports.messages.isEmpty(), "the refusal was shown");
        QCOMPARE(m_ports.messages.constLast().kind, MessageKind::Error);
        QVERIFY(!m_ports.lastMessage().isEmpty());
        // The error is not the success text, and the check below shows both contracts remain.
        QVERIFY(m_ports.lastMessage() != QStringLiteral("Contract șters"));
        QCOMPARE(await(ContracteService::getContracte()).size(), 2);
    }

    // --- Duplicating -----------------------------------------------------------------------

    // A monthly contract's copy: offered the next month, created as a draft with the source's
    // modules in the source's order.
    void duplicatingAContractCopiesItsModulesInOrder_data()
    {
        // The message names the month and year of the copy's start.
        QTest::addColumn<QString>("periodicitate");
        QTest::addColumn<QString>("message");
        QTest::newRow("monthly") << "lunar"
                                 << "Contract duplicat pentru Martie 2025";
        QTest::newRow("yearly") << "anual"
                                << "Contract duplicat pentru Iunie 2025";
    }

    void duplicatingAContractCopiesItsModulesInOrder()
    {
        QFETCH(QString, periodicitate);
        QFETCH(QString, message);
        const int sursa = addContract(addClient(QStringLiteral("Acme SRL")),
                                      {"CTR-007", "2025-01-02", "activ", std::nullopt, periodicitate});
        const QList<int> order =
            attachModules(&ContracteService::addModul, &ContracteService::setContractModule, sursa);

        ContracteListScreenState state(ports());
        LOAD(state);
        // An empty map accepts the dialog with its default values.
        m_ports.draftAnswers.enqueue(QVariantMap{});
        AND_WAIT_FOR_RELOAD(state, state._duplica(0));
        QCOMPARE(m_ports.lastMessage(), message);
        QCOMPARE(m_ports.messages.constLast().kind, MessageKind::Success);

        const std::optional<Contract> copie =
            numbered(await(ContracteService::getContracte()), QStringLiteral("CTR-8"), &contractNumar);
        QVERIFY(copie);
        QCOMPARE(copie->status, QStringLiteral("draft"));
        // The copy does not carry the signature flag.
        QVERIFY(!copie->aplicaSemnatura);
        QCOMPARE(copie->dataInceput,
                 periodicitate == "lunar" ? QStringLiteral("2025-03-03") : QStringLiteral("2025-06-10"));
        QCOMPARE(attachedModules(await(ContracteService::getContractModule(*copie->id))), order);
        // After the reload the register holds the source and the copy.
        QCOMPARE(state.records().size(), 2);
    }

    void duplicatingAPvAndALetter()
    {
        const int client = addClient(QStringLiteral("Acme SRL"));
        ProcesVerbal pv;
        pv.clientId = client;
        pv.numarPv = QStringLiteral("45");
        pv.titlu = QStringLiteral("Recepție");
        pv.dataPv = QStringLiteral("2025-12-20");
        // Reference period December 2025, so moving it one month must roll over into the next
        // year.
        pv.perioadaReferintaLuna = 12;
        pv.perioadaReferintaAn = 2025;
        pv.status = QStringLiteral("finalizat");
        const int pvId = idOf(await(ProceseVerbaleService::addProcesVerbal(pv)));
        const QList<int> pvOrder =
            attachModules(&ProceseVerbaleService::addModul, &ProceseVerbaleService::setPvModule, pvId);

        ProceseVerbaleListScreenState pvs(ports());
        LOAD(pvs);
        m_ports.draftAnswers.enqueue(QVariantMap{});
        AND_WAIT_FOR_RELOAD(pvs, pvs._duplica(0));
        QCOMPARE(m_ports.lastMessage(), QStringLiteral("PV duplicat"));
        const std::optional<ProcesVerbal> pvCopy =
            numbered(await(ProceseVerbaleService::getProceseVerbale()), QStringLiteral("46"), &pvNumar);
        QVERIFY(pvCopy);
        // The PV's date and reference period move one month on: 2025-12-20 becomes 2026-01-20, and
        // 12/2025 becomes 1/2026.
        QCOMPARE(pvCopy->dataPv, QStringLiteral("2026-01-20"));
        QCOMPARE(pvCopy->perioadaReferintaLuna, std::optional(1));
        QCOMPARE(pvCopy->perioadaReferintaAn, std::optional(2026));
        QCOMPARE(attachedModules(await(ProceseVerbaleService::getPvModule(*pvCopy->id))), pvOrder);

        Adresa adresa;
        adresa.numarAdresa = QStringLiteral("12");
        adresa.subiect = QStringLiteral("Notificare");
        adresa.dataAdresa = QStringLiteral("2025-03-01");
        // The source letter has already been sent; duplicating it is still allowed.
        adresa.status = QStringLiteral("trimisa");
        const int adresaId = idOf(await(AdreseService::addAdresa(adresa)));
        const QList<int> adresaOrder =
            attachModules(&AdreseService::addModul, &AdreseService::setAdresaModule, adresaId);
        AdreseListScreenState adrese(ports());
        LOAD(adrese);
        // The typed number is padded with spaces. The copy is looked up below as the trimmed
        // "13/B".
        m_ports.draftAnswers.enqueue(QVariantMap{{"numar", " 13/B "}});
        AND_WAIT_FOR_RELOAD(adrese, adrese._duplica(0));
        QCOMPARE(m_ports.lastMessage(), QStringLiteral("Adresă duplicată"));
        const std::optional<Adresa> adresaCopy =
            numbered(await(AdreseService::getAdrese()), QStringLiteral("13/B"), &adresaNumar);
        QVERIFY(adresaCopy);
        // The letter's copy is dated on the clock's day, not a month after its source.
        QCOMPARE(adresaCopy->dataAdresa, QStringLiteral("2025-06-10"));
        QCOMPARE(attachedModules(await(AdreseService::getAdresaModule(*adresaCopy->id))), adresaOrder);
    }

    // An empty number keeps the dialog open; cancelled, nothing is sent.
    void anEmptyNumberIsRefusedInTheDialog()
    {
        addContract(addClient(QStringLiteral("Acme SRL")), {"1", "2025-05-01", "draft", std::nullopt});
        ContracteListScreenState state(ports());
        LOAD(state);
        // The first answer is blank and gets refused in the dialog. The second, std::nullopt,
        // cancels it.
        m_ports.draftAnswers.enqueue(QVariantMap{{"numar", "  "}});
        m_ports.draftAnswers.enqueue(std::nullopt);
        state._duplica(0);
        QTest::qWait(200);
        // One error map for the one blank attempt, marking the number as required.
        QCOMPARE(m_ports.draftErrors.size(), 1);
        QCOMPARE(m_ports.draftErrors[0], (QVariantMap{{"numar", "Obligatoriu"}}));
        // Only the source exists, so nothing was created.
        QCOMPARE(await(ContracteService::getContracte()).size(), 1);
        QVERIFY(m_ports.messages.isEmpty());
    }

    // The module copy as the backend answers it, through a recording peer: a source without
    // modules sets none, a refused copy warns, the copy's own refusal says why.
    void theModuleCopyAsAnswered_data()
    {
        QTest::addColumn<QList<QByteArray>>("answers"); // after the list
        QTest::addColumn<QStringList>("sent");          // the actions sent after the list
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("copy");          // the id the module list is set on
        QTest::addColumn<QByteArray>("module"); // the module list sent
        // The answer to the copy's add, with the new id 41 inside data.
        const QByteArray added = R"({"success":true,"message":"ok","data":{"id":41}})";
        // The empty list that answers the reload after the duplicate.
        const QByteArray list = R"({"success":true,"data":[]})";
        // A copy id of 0 marks a row where no set_module is sent, so no body is checked.
        QTest::newRow("source without modules")
            << QList<QByteArray>{added, R"({"success":true,"data":[]})", list}
            << QStringList{"add", "get_module", "list"} << "Contract duplicat pentru Iunie 2025"
            << int(MessageKind::Success) << 0 << QByteArray();
        // The id arrives at the top level as the string "42". Of the two source modules,
        // {"id":8,"ordine":1} is sent as modul_id 8 at position 1, and {"modul_id":3} without a
        // position is sent at 0.
        QTest::newRow("modules set; the id given at the top level")
            << QList<QByteArray>{R"({"success":true,"id":"42"})",
                                 R"({"success":true,"data":[{"id":8,"ordine":1},{"modul_id":3}]})",
                                 R"({"success":true})", list}
            << QStringList{"add", "get_module", "set_module", "list"} << "Contract duplicat pentru Iunie 2025"
            << int(MessageKind::Success) << 42
            << QByteArray(R"([{"modul_id":8,"ordine":1},{"modul_id":3,"ordine":0}])");
        // A refused module copy still keeps the copy, and it warns with the backend's reason.
        QTest::newRow("module copy refused")
            << QList<QByteArray>{added, R"({"success":true,"data":[{"modul_id":3,"ordine":0}]})",
                                 R"({"success":false,"message":"Modul inexistent"})", list}
            << QStringList{"add", "get_module", "set_module", "list"}
            << "Copia a fost creată fără modulele sursei: Modul inexistent" << int(MessageKind::Warning) << 41
            << QByteArray(R"([{"modul_id":3,"ordine":0}])");
        // When the source's modules cannot be read, no set_module is sent and the warning gives
        // its own reason.
        QTest::newRow("source modules unreadable")
            << QList<QByteArray>{added, R"({"success":false})", list} << QStringList{"add", "get_module", "list"}
            << "Copia a fost creată fără modulele sursei: modulele sursei nu au putut fi citite"
            << int(MessageKind::Warning) << 0 << QByteArray();
        // A failed add without a reason shows a fixed text, and nothing is sent after it, not even
        // a reload.
        QTest::newRow("copy refused") << QList<QByteArray>{R"({"success":false})"} << QStringList{"add"}
                                      << "Eroare la duplicare" << int(MessageKind::Error) << 0 << QByteArray();
        QTest::newRow("copy refused with a reason")
            << QList<QByteArray>{R"({"success":false,"message":"Număr folosit"})"} << QStringList{"add"}
            << "Număr folosit" << int(MessageKind::Error) << 0 << QByteArray();
    }

    void theModuleCopyAsAnswered()
    {
        QFETCH(QList<QByteArray>, answers);
        QFETCH(QStringList, sent);
        QFETCH(QString, message);
        QFETCH(int, kind);
        QFETCH(int, copy);
        QFETCH(QByteArray, module);
        RecordingPeer peer;
        // The first answer serves LOAD's list: one active yearly contract with id 7.
        peer.enqueue({.body = R"({"success":true,"data":[{"id":7,"client_id":1,"numar_contract":"5","titlu":"T5",)"
                              R"("data_inceput":"2025-01-31","status":"activ","tip_periodicitate":"anual"}]})"});
        for (const QByteArray &answer : answers)
            peer.enqueue({.body = answer});
        ListStateFixture::usePeer(peer);
        ContracteListScreenState state(ports());
        LOAD(state);
        // The dialog is accepted with its defaults.
        m_ports.draftAnswers.enqueue(QVariantMap{});
        state._duplica(0);
        SCRIVELA_WAIT_FOR(!m_ports.messages.isEmpty(), "the duplicate ended");
        // The requests are the initial list plus one per expected action.
        SCRIVELA_WAIT_FOR(peer.requests().size() == sent.size() + 1 && !state.loading(), "every request was answered");
        m_fixture.useServer();
        QCOMPARE(m_ports.lastMessage(), message);
        QCOMPARE(int(m_ports.messages.constLast().kind), kind);
        QStringList actions;
        // Starts at 1 to skip the initial list request, reading each request's action query item.
        for (qsizetype i = 1; i < peer.requests().size(); ++i)
            actions.append(QUrlQuery(peer.requests()[i].url()).queryItemValue(QStringLiteral("action")));
        QCOMPARE(actions, sent);
        if (copy) {
            // Shifted by one because the recorded requests begin with the initial list.
            const RecordingPeer::Request &set = peer.requests()[sent.indexOf(QStringLiteral("set_module")) + 1];
            const QJsonObject body = QJsonDocument::fromJson(set.body).object();
            // The module list goes on the copy's id, not the source's.
            QCOMPARE(body.value("contract_id").toInt(), copy);
            QCOMPARE(body.value("module").toArray(), QJsonDocument::fromJson(module).array());
        }
    }

    // A source date that cannot be read opens no dialog and says so.
    void anUnreadableDateIsReported()
    {
        RecordingPeer peer;
        // The start date comes as "31.01.2025" instead of the year-month-day form the other
        // answers use.
        peer.enqueue({.body = R"({"success":true,"data":[{"id":7,"client_id":1,"numar_contract":"5","titlu":"T5",)"
                              R"("data_inceput":"31.01.2025","status":"activ"}]})"});
        ListStateFixture::usePeer(peer);
        ContracteListScreenState state(ports());
        LOAD(state);
        m_fixture.useServer();
        state._duplica(0);
        // No draft dialog was opened, and exactly one error message was shown.
        QVERIFY(m_ports.drafts.isEmpty());
        QCOMPARE(m_ports.messages.size(), 1);
        QCOMPARE(m_ports.messages[0].kind, MessageKind::Error);
    }

    // --- Read off the window's thread -----------------------------------------------------

    // While an answer waits for the worker threads the register still shows what it had; a
    // newer load drops an older one still being read, and the cards change once, to its answer.
    void aNewerLoadSupersedesOneStillBeingRead()
    {
        ContracteListScreenState state(ports());
        RecordingPeer peer;
        // The first answer is 3000 rows and the second only 2, so the older one is the slow one to
        // decode.
        peer.enqueue({.body = contracteAnswer(QStringLiteral("A"), 3000)});
        peer.enqueue({.body = contracteAnswer(QStringLiteral("B"), 2)});
        ListStateFixture::usePeer(peer);
        // The pool is held before the first load, so neither answer can be decoded until release.
        HeldWorkers workers;
        state._incarca();
        SCRIVELA_WAIT_FOR(peer.requests().size() == 1, "the first load asked");
        QTest::qWait(200); // its answer arrives and waits for a worker
        state._incarca();
        SCRIVELA_WAIT_FOR(peer.requests().size() == 2, "the second load asked");
        QTest::qWait(200);
        // Still loading, and no cards, since this state has never finished a load.
        QVERIFY(state.loading());
        QCOMPARE(state.cards().rowCount(), 0);
        // Created after both loads have asked, so it counts only what the release leads to.
        QSignalSpy resets(state.model(), &QAbstractItemModel::modelReset);
        workers.release();
        SCRIVELA_WAIT_FOR(!state.loading(), "the newer load ended");
        // Drains the dropped load's pool work before checking that it changed nothing.
        settle();
        m_fixture.useServer();
        QCOMPARE(titles(state), (QStringList{"B2", "B1"}));
        // One reset: the older answer was never applied only to be replaced by the newer one.
        QCOMPARE(resets.count(), 1);
        QVERIFY(m_ports.messages.isEmpty());
    }

    // A register closed while its answer is being read touches nothing when the reading ends,
    // and the next one lists what the server holds.
    void closedWhileItsAnswerIsRead()
    {
        addContract(addClient(QStringLiteral("Acme SRL")), {"1", "2025-05-01", "draft", std::nullopt});
        RecordingPeer peer;
        // The peer would answer with 3000 drafts, none of which should ever reach a register.
        peer.enqueue({.body = contracteAnswer(QStringLiteral("A"), 3000)});
        ListStateFixture::usePeer(peer);
        {
            // Declared before the state in this scope, and the state is reset first. The pool is
            // therefore released only after the register is gone.
            HeldWorkers workers;
            auto state = std::make_unique<ContracteListScreenState>(ports());
            state->_incarca();
            SCRIVELA_WAIT_FOR(peer.requests().size() == 1, "the register asked");
            QTest::qWait(200); // its answer arrives and waits for a worker
            QVERIFY(state->loading());
            state.reset();
        }
        // Lets the held decoding finish now that its register is gone, before anything is checked.
        settle();
        m_fixture.useServer();
        QVERIFY(m_ports.messages.isEmpty());
        ContracteListScreenState next(ports());
        LOAD(next);
        // The next register lists only the server's T1, none of the peer's rows.
        QCOMPARE(titles(next), QStringList{"T1"});
    }

    // --- Closed while in flight ------------------------------------------------------------

    // A register closed while it loads or deletes shows nothing and touches nothing; one closed
    // after the dialog of a duplicate still gives the copy its modules.
    void closedWhileInFlight()
    {
        const int client = addClient(QStringLiteral("Acme SRL"));
        const int sursa = addContract(client, {"1", "2025-05-01", "draft", std::nullopt});
        // #9 is registered later, so it is card 0 and the one deleted below.
        addContract(client, {"9", "2025-06-01", "draft", std::nullopt});
        const QList<int> order =
            attachModules(&ContracteService::addModul, &ContracteService::setContractModule, sursa);
        {
            auto state = std::make_unique<ContracteListScreenState>(ports());
            // The load is started and the state destroyed at once; the final message check covers
            // it.
            state->_incarca();
            state.reset();
        }
        {
            auto state = std::make_unique<ContracteListScreenState>(ports());
            LOAD(*state);
            m_ports.confirmAnswers.enqueue(true);
            state->_sterge(0); // "9", the newest
            state.reset();
            // The deletion still reaches the server although its register is gone. The test polls
            // for up to 10 s until one contract remains.
            QVERIFY(QTest::qWaitFor([] { return await(ContracteService::getContracte()).size() == 1; }, 10000));
        }
        auto state = std::make_unique<ContracteListScreenState>(ports());
        LOAD(*state);
        // The duplicate's dialog is answered with number "2", and the state is destroyed right
        // after the call.
        m_ports.draftAnswers.enqueue(QVariantMap{{"numar", "2"}});
        state->_duplica(0);
        state.reset();
        std::optional<Contract> copie;
        // Polls until a contract numbered "2" exists and has the source's modules in the source's
        // order.
        QVERIFY(QTest::qWaitFor(
            [&] {
                copie = numbered(await(ContracteService::getContracte()), QStringLiteral("2"), &contractNumar);
                return copie && attachedModules(await(ContracteService::getContractModule(*copie->id))) == order;
            },
            10000));
        // A short wait, so a late message from any of the three closed registers would be caught.
        QTest::qWait(100);
        QVERIFY(m_ports.messages.isEmpty());
    }
};

// Creates the application and runs every private slot of the test class, data rows included.
QTEST_MAIN(RegisterStatesTest)
#include "register_states_test.moc"
