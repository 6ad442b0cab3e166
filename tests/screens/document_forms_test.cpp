// The contract, PV and letter forms with scripted ports against the real server: create and
// edit, the checks, the value rules, the pickers, the PV's contracts, the letter's recipient,
// refused and repeated saves, and pages closed while their lists load.
#include "list_state_fixture.h"

#include "mechanisms/register_state.h"
#include "screens/document_forms.h"
#include "services/adrese_service.h"
#include "services/contracte_service.h"
#include "services/procese_verbale_service.h"

namespace {

// The suggestion titles a picker shows now.
QStringList suggestions(FormPicker &picker)
{
    QStringList titles;
    for (int row = 0; row < picker.sugestii()->rowCount(); ++row)
        titles.append(picker.sugestii()->cardAt(row).titlu);
    return titles;
}

// Types into a picker and chooses the suggestion with this title.
bool choose(FormPicker &picker, const QString &typed, const QString &titlu)
{
    // Setting the text first makes the suggestions narrow to the typed filter; the row must be
    // looked up afterwards because alege takes an index into the current, filtered list.
    picker.setText(typed);
    const int row = int(suggestions(picker).indexOf(titlu));
    // A missing title gives indexOf -1, so choose reports false and the calling QVERIFY fails
    // there instead of alege receiving a negative row.
    if (row < 0)
        return false;
    picker.alege(row);
    return true;
}

// Starts the form's asynchronous load and blocks until loading() turns false, failing the test
// after ten seconds; each test calls it before touching the form's values or pickers.
template<typename Form>
void loadForm(Form &form)
{
    form._incarcaDate();
    QVERIFY(QTest::qWaitFor([&] { return !form.loading(); }, 10000));
}

} // namespace

// Every test builds a screen state over scripted ports, drives it as a user would, then checks
// what the ports recorded (messages, pops, date requests) and what the real server stored.
class DocumentFormsTest : public QObject {
    Q_OBJECT

    ListStateFixture m_fixture;
    // A reference into the fixture's own ports object, so init can reset it by assignment and the
    // fixture sees the same fresh state.
    ScriptedPorts &m_ports = m_fixture.ports;
    // Ids of the two clients and the category created in init; every test relies on them existing
    // on the server.
    int m_acme = 0;
    int m_beta = 0;
    int m_categorie = 0;

    Ports ports()
    {
        // Pins "now" to 10 June 2025, 09:00, which is why new records expect 10.06.2025 on screen
        // and 2025-06-10 on the server, and why the end-date picker starts at 10 June 2026.
        m_ports.fixedNow = QDateTime(QDate(2025, 6, 10), QTime(9, 0));
        return m_ports.ports();
    }

    // Saves and waits for the answer; true when the page closed with true.
    bool save(DocumentFormState &form)
    {
        // The message count is taken first so that only a message produced by this save counts as
        // an answer.
        const qsizetype before = m_ports.messages.size();
        form._salveaza();
        // If _salveaza never sets saving(), validation refused the form and nothing was sent, so
        // the helper returns false at once rather than waiting.
        if (!form.saving() || !QTest::qWaitFor([&] { return !form.saving(); }, 10000))
            return false;
        // Success needs a new message plus a last pop whose result is true; a refused save adds a
        // message but no pop, so it yields false.
        return m_ports.messages.size() > before && !m_ports.pops.isEmpty() &&
               m_ports.pops.constLast().second == QVariant(true);
    }

private Q_SLOTS:
    // Starts the fixture once for the whole class and shows its error text if the server cannot be
    // brought up.
    void initTestCase() { QVERIFY2(m_fixture.start(), qPrintable(m_fixture.error())); }

    void init()
    {
        // Replaces the scripted ports so queued date answers, messages and pops from the previous
        // test cannot leak into this one.
        m_ports = ScriptedPorts();
        QVERIFY(m_fixture.logInFresh());
        // Acme gets CIF RO123 and town Cluj-Napoca, Beta has no CIF and town Iași; the picker
        // tests depend on exactly these fields to filter by CIF and by town.
        m_acme = idOf(await(ContracteService::addClient({.cif = QStringLiteral("RO123"),
                                                         .denumire = QStringLiteral("Acme SRL"),
                                                         .localitate = QStringLiteral("Cluj-Napoca")})));
        m_beta = idOf(await(ContracteService::addClient(
            {.denumire = QStringLiteral("Beta SRL"), .localitate = QStringLiteral("Iași")})));
        m_categorie = idOf(await(
            ContracteService::addCategorie({.tip = QStringLiteral("Mentenanță"), .obiect = QStringLiteral("rețele")})));
        // Each id must be nonzero; later tests choose these records through the pickers and
        // compare against the ids.
        QVERIFY(m_acme && m_beta && m_categorie);
    }

    // --- Contracts -------------------------------------------------------------------------

    void creatingAContract()
    {
        ContractFormScreenState form(ports());
        // Page 7 is checked after the save: the form pops that page number.
        form.setPagina(7);
        loadForm(form);
        QVERIFY(!form.esteEditare());
        QCOMPARE(form.valori().value("data_inregistrare").toString(), QStringLiteral("10.06.2025"));
        QCOMPARE(form.valori().value("data_sfarsit").toString(), QStringLiteral("— nespecificată —"));
        // The leading and trailing spaces are expected to be trimmed, so the server gets "C-1".
        form.setValoare("numar", " C-1 ");
        form.setValoare("titlu", "Mentenanță");
        // A decimal comma is accepted and read as 1500.5.
        form.setValoare("valoare", "1500,50");
        // Observations of spaces only are expected to reach the server as a present but empty
        // string, not as a missing value.
        form.setValoare("observatii", "   ");
        form.setValoare("tip_periodicitate", "lunar");
        // Typing lower-case "acme" still finds Acme SRL, and the chosen client then shows as its
        // name with the CIF in parentheses.
        QVERIFY(choose(*form.client(), "acme", "Acme SRL"));
        QCOMPARE(form.client()->text(), QStringLiteral("Acme SRL (RO123)"));
        // "REȚ" matches the category through its object "rețele", so matching ignores case on
        // accented letters too.
        QVERIFY(choose(*form.categorie(), "REȚ", "Mentenanță"));
        // The queued date is what the scripted date dialog answers; the value reaches the form
        // asynchronously, hence the QTRY comparison.
        m_ports.dateAnswers.enqueue(QDate(2026, 1, 31));
        form._selecteazaData("data_sfarsit");
        QTRY_COMPARE(form.valori().value("data_sfarsit").toString(), QStringLiteral("31.01.2026"));
        // Without an end date its picker starts a year after the start.
        QCOMPARE(m_ports.dateRequests[0][0], QDate(2026, 6, 10));

        QVERIFY(save(form));
        QCOMPARE(m_ports.messages.constLast().text, QStringLiteral("Contract creat"));
        QCOMPARE(m_ports.pops.constLast().first, 7);
        const QList<Contract> stored = await(ContracteService::getContracte());
        QCOMPARE(stored.size(), 1);
        const Contract &c = stored[0];
        QCOMPARE(c.numarContract, QStringLiteral("C-1"));
        QCOMPARE(c.clientId, m_acme);
        QCOMPARE(c.categorieId, std::optional(m_categorie));
        QCOMPARE(c.valoareTotala, std::optional(1500.5));
        QCOMPARE(c.dataInceput, QStringLiteral("2025-06-10"));
        QCOMPARE(c.dataSfarsit, std::optional(QStringLiteral("2026-01-31")));
        QCOMPARE(c.tipPeriodicitate, QStringLiteral("lunar"));
        QCOMPARE(c.observatii.value_or("<none>"), QString());
        // Neither the signature flag nor a regeneration month was set by the form, so a new
        // contract carries none.
        QVERIFY(!c.aplicaSemnatura);
        QVERIFY(!c.lunaRegenerare);
    }

    // What the form does not show goes back as stored; what it shows is filled from the record.
    void editingAContractKeepsWhatTheFormDoesNotShow()
    {
        Contract c;
        c.clientId = m_acme;
        c.categorieId = m_categorie;
        c.numarContract = QStringLiteral("5");
        c.titlu = QStringLiteral("Vechi");
        c.dataInregistrare = QStringLiteral("2019-03-01");
        c.dataInceput = QStringLiteral("2025-01-01");
        c.valoareTotala = 1500;
        c.status = QStringLiteral("activ");
        // The regeneration month and year and the signature flag are set only here, through the
        // service; the edit below must carry them back untouched.
        c.lunaRegenerare = 3;
        c.anRegenerare = 2025;
        c.aplicaSemnatura = true;
        c.id = idOf(await(ContracteService::addContract(c)));
        QVERIFY(*c.id > 0);
        QVariantMap editat = c.toJson().toObject().toVariantMap();
        // An unreadable start date is planted in the record handed to the form, to check the
        // fallback to the current date.
        editat.insert("data_inceput", "nu e dată");

        ContractFormScreenState form(ports());
        form.setEditat(editat);
        loadForm(form);
        QVERIFY(form.esteEditare());
        // A stored 1500 is shown as "1500.0", the format textValoare gives whole numbers.
        QCOMPARE(form.valori().value("valoare").toString(), QStringLiteral("1500.0"));
        QCOMPARE(form.valori().value("data_inregistrare").toString(), QStringLiteral("01.03.2019"));
        QCOMPARE(form.valori().value("data_inceput").toString(), QStringLiteral("10.06.2025")); // unreadable: now
        QCOMPARE(form.client()->text(), QStringLiteral("Acme SRL (RO123)"));
        // The registration date's picker reaches back to the stored date.
        form._selecteazaData("data_inregistrare");
        // Index 1 of the first date request is the date the picker may reach back to, here the
        // stored registration date rather than some default.
        QCOMPARE(m_ports.dateRequests[0][1], QDate(2019, 3, 1));

        form.setValoare("titlu", "Nou");
        QVERIFY(save(form));
        QCOMPARE(m_ports.messages.constLast().text, QStringLiteral("Contract actualizat"));
        const Contract stored = await(ContracteService::getContracte()).constFirst();
        QCOMPARE(stored.titlu, QStringLiteral("Nou"));
        QCOMPARE(stored.lunaRegenerare, std::optional(3));
        QCOMPARE(stored.anRegenerare, std::optional(2025));
        QVERIFY(stored.aplicaSemnatura);
        QCOMPARE(stored.valoareTotala, std::optional(1500.0));
        QCOMPARE(stored.dataInregistrare, std::optional(QStringLiteral("2019-03-01")));
    }

    // A periodicity, currency or status outside the lists is offered as it is and sent back
    // unchanged (another backend may hold such values).
    void storedValuesOutsideTheListsGoBackUnchanged()
    {
        Contract c;
        // This contract exists only in the map handed to the form; the save is answered by a
        // recording peer, never by the server.
        c.id = 41;
        c.clientId = m_acme;
        c.numarContract = QStringLiteral("5");
        c.titlu = QStringLiteral("T");
        c.dataInceput = QStringLiteral("2025-01-01");
        c.tipPeriodicitate = QStringLiteral("trimestrial");
        c.moneda = QStringLiteral("CHF");
        c.status = QStringLiteral("în analiză");
        ContractFormScreenState form(ports());
        form.setEditat(c.toJson().toObject().toVariantMap());
        loadForm(form);
        // For each of the three keys the unlisted stored value is expected as the last option,
        // with value and label both equal to the raw text.
        for (const auto &[cheie, valoare] : {std::pair{"tip_periodicitate", "trimestrial"}, std::pair{"moneda", "CHF"},
                                             std::pair{"status", "în analiză"}}) {
            const QVariantList optiuni = form.optiuni().value(cheie).toList();
            QCOMPARE(optiuni.constLast().toMap().value("value").toString(), QString::fromUtf8(valoare));
            QCOMPARE(optiuni.constLast().toMap().value("label").toString(), QString::fromUtf8(valoare));
        }
        // Four currency options with CHF last means three built-in currencies plus the appended
        // stored one.
        QCOMPARE(form.optiuni().value("moneda").toList().size(), 4);

        RecordingPeer peer;
        peer.enqueue({.body = R"({"success":true})"});
        // Routes the form's requests to the peer, which answers the queued success; useServer
        // restores the real server before any later await.
        ListStateFixture::usePeer(peer);
        QVERIFY(save(form));
        m_fixture.useServer();
        // The first recorded request's body is the JSON the form sent, checked field by field for
        // the unchanged id and values.
        const QJsonObject sent = QJsonDocument::fromJson(peer.requests().constFirst().body).object();
        QCOMPARE(sent.value("id").toInt(), 41);
        QCOMPARE(sent.value("tip_periodicitate").toString(), QStringLiteral("trimestrial"));
        QCOMPARE(sent.value("moneda").toString(), QStringLiteral("CHF"));
        QCOMPARE(sent.value("status").toString(), QStringLiteral("în analiză"));
    }

    void theChecksOfAForm_data()
    {
        QTest::addColumn<QVariantMap>("valori");
        // Whether to choose Beta SRL in the client picker before saving.
        QTest::addColumn<bool>("client");
        // The exact error map expected after a refused save, field key to message.
        QTest::addColumn<QVariantMap>("erori");
        const QVariantMap ok{{"numar", "1"}, {"titlu", "T"}};
        QTest::newRow("empty number") << QVariantMap{{"titlu", "T"}} << true << QVariantMap{{"numar", "Obligatoriu"}};
        QTest::newRow("title of spaces") << QVariantMap{{"numar", "1"}, {"titlu", "   "}} << true
                                         << QVariantMap{{"titlu", "Obligatoriu"}};
        QTest::newRow("no client") << ok << false << QVariantMap{{"client", "Selectați un client"}};
        QTest::newRow("a value that is not a number") << QVariantMap{{"numar", "1"}, {"titlu", "T"}, {"valoare", "abc"}}
                                                      << true << QVariantMap{{"valoare", "Valoare invalidă"}};
        // All three checks fire together, so validation collects every error rather than stopping
        // at the first.
        QTest::newRow("everything missing")
            << QVariantMap{} << false
            << QVariantMap{{"numar", "Obligatoriu"}, {"titlu", "Obligatoriu"}, {"client", "Selectați un client"}};
    }

    void theChecksOfAForm()
    {
        QFETCH(QVariantMap, valori);
        QFETCH(bool, client);
        QFETCH(QVariantMap, erori);
        ContractFormScreenState form(ports());
        loadForm(form);
        for (auto it = valori.begin(); it != valori.end(); ++it)
            form.setValoare(it.key(), it.value());
        if (client)
            QVERIFY(choose(*form.client(), "", "Beta SRL"));
        // With errors the save must not start, so saving() stays false and nothing reaches the
        // server.
        form._salveaza();
        QVERIFY(!form.saving());
        QCOMPARE(form.erori(), erori);
        // Only the client error is also announced as a message; field errors show only in erori().
        QCOMPARE(m_ports.messages.isEmpty(), !erori.contains("client"));
        if (erori.contains("client"))
            QCOMPARE(m_ports.lastMessage(), QStringLiteral("Selectați un client"));
        QVERIFY(await(ContracteService::getContracte()).isEmpty());
        // Changing a field takes its error away.
        form.setValoare(erori.firstKey(), "x");
        QVERIFY(!form.erori().contains(erori.firstKey()) || erori.firstKey() == "client");
    }

    void values_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("read"); // a double, an invalid QVariant for none, or the error text
        QTest::newRow("point") << "1500.50" << QVariant(1500.5);
        QTest::newRow("comma") << "1500,50" << QVariant(1500.5);
        QTest::newRow("spaces around") << "  12 " << QVariant(12.0);
        QTest::newRow("empty") << "" << QVariant();
        QTest::newRow("spaces only") << "   " << QVariant();
        // 1e20 is accepted, while 1e400 further down overflows a double and is rejected, as are
        // inf and nan.
        QTest::newRow("large") << "1e20" << QVariant(1e20);
        QTest::newRow("letters") << "abc" << QVariant("Valoare invalidă");
        // A thousands point together with a decimal comma is not accepted; only one separator form
        // reads.
        QTest::newRow("point and comma") << "1.500,50" << QVariant("Valoare invalidă");
        QTest::newRow("infinite") << "inf" << QVariant("Valoare invalidă");
        QTest::newRow("not a number") << "nan" << QVariant("Valoare invalidă");
        QTest::newRow("beyond a double") << "1e400" << QVariant("Valoare invalidă");
        QTest::newRow("inner space") << "1 500" << QVariant("Valoare invalidă");
    }

    void values()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, read);
        // The result holds either an error text or an optional double, empty when the text was
        // blank.
        const auto citita = DocumentFormState::citesteValoare(text);
        // A string in the expected column selects the error branch; otherwise the column holds a
        // double or an invalid QVariant for none.
        if (read.typeId() == QMetaType::QString) {
            QVERIFY(std::holds_alternative<QString>(citita));
            QCOMPARE(std::get<QString>(citita), read.toString());
        } else {
            QVERIFY(std::holds_alternative<std::optional<double>>(citita));
            const std::optional<double> valoare = std::get<std::optional<double>>(citita);
            QCOMPARE(valoare.has_value(), read.isValid());
            if (valoare)
                QCOMPARE(*valoare, read.toDouble());
        }
    }

    void valuesAsShown()
    {
        // Whole numbers keep one decimal, "1500.0", while fractions show only the digits they
        // need, as 0.1 shows.
        QCOMPARE(DocumentFormState::textValoare(1500), QStringLiteral("1500.0"));
        QCOMPARE(DocumentFormState::textValoare(1234567.89), QStringLiteral("1234567.89"));
        QCOMPARE(DocumentFormState::textValoare(0.1), QStringLiteral("0.1"));
        // Large values are written out in full rather than in exponent form.
        QCOMPARE(DocumentFormState::textValoare(1e20), QStringLiteral("100000000000000000000.0"));
        // No value shows as an empty text, matching what citesteValoare reads back as none.
        QCOMPARE(DocumentFormState::textValoare(std::nullopt), QString());
    }

    // Typing narrows the suggestions by the kind's fields; a text that no longer reads as the
    // selection ends it; the clear button empties both.
    void pickers()
    {
        ContractFormScreenState form(ports());
        loadForm(form);
        FormPicker &client = *form.client();
        // With no text typed both clients are offered.
        QCOMPARE(suggestions(client), (QStringList{"Acme SRL", "Beta SRL"}));
        // Leading spaces and case are ignored, and "IAȘ" matches Beta's town Iași.
        client.setText("  IAȘ");
        QCOMPARE(suggestions(client), QStringList{"Beta SRL"}); // by town, on the contract form
        // "ro1" matches Acme through its CIF.
        client.setText("ro1");
        QCOMPARE(suggestions(client), QStringList{"Acme SRL"});
        client.alege(0);
        QVERIFY(client.selectat());
        QCOMPARE(client.text(), QStringLiteral("Acme SRL (RO123)"));
        // The card's detail joins the CIF and the town with a bullet.
        QCOMPARE(client.sugestii()->cardAt(0).detaliu, std::optional(QStringLiteral("RO123 • Cluj-Napoca")));
        // Any edit to the shown label, even deleting one character, drops the selection.
        client.setText("Acme SRL (RO12");
        QVERIFY(!client.selectat());
        QVERIFY(choose(client, "beta", "Beta SRL"));
        // Clearing empties both the selection and the text.
        client.goleste();
        QVERIFY(!client.selectat());
        QCOMPARE(client.text(), QString());

        ProcesVerbalFormScreenState pv(ports());
        loadForm(pv);
        pv.client()->setText("iaș"); // the PV form does not look at towns
        QCOMPARE(suggestions(*pv.client()), QStringList{});
    }

    // A stored id whose record the list no longer holds is kept and sent back.
    void aStoredIdMissingFromTheListIsKept()
    {
        Contract c;
        c.clientId = m_acme;
        c.numarContract = QStringLiteral("1");
        c.titlu = QStringLiteral("T");
        c.dataInceput = QStringLiteral("2025-01-01");
        c.categorieId = m_categorie;
        c.id = idOf(await(ContracteService::addContract(c)));
        QVariantMap editat = c.toJson().toObject().toVariantMap();
        // 999999 names no category in the list, so the picker cannot take its label from a list
        // entry.
        editat.insert("categorie_id", 999999); // gone from the categories

        ContractFormScreenState form(ports());
        form.setEditat(editat);
        loadForm(form);
        // The picker stays selected with the id and shows a text that contains the number.
        QVERIFY(form.categorie()->selectat());
        QVERIFY(form.categorie()->text().contains(QStringLiteral("999999")));
        QCOMPARE(form.categorie()->id(), std::optional(999999));
    }

    // --- PVs -------------------------------------------------------------------------------

    void aPvOffersItsClientsContracts()
    {
        Contract a;
        a.clientId = m_acme;
        a.numarContract = QStringLiteral("A-1");
        a.titlu = QStringLiteral("Al lui Acme");
        a.dataInceput = QStringLiteral("2025-01-01");
        const int contractAcme = idOf(await(ContracteService::addContract(a)));
        Contract b = a;
        b.clientId = m_beta;
        b.numarContract = QStringLiteral("B-1");
        b.titlu = QStringLiteral("Al lui Beta");
        // A second contract belonging to Beta, so the contract picker has something to filter
        // away.
        idOf(await(ContracteService::addContract(b)));

        ProcesVerbalFormScreenState form(ports());
        // Page 3 is set only so the save has a page to pop.
        form.setPagina(3);
        loadForm(form);
        // With no client chosen the contract picker offers the contracts of both clients.
        QCOMPARE(suggestions(*form.contract()).size(), 2);
        QVERIFY(choose(*form.client(), "acme", "Acme SRL"));
        // Contract titles read as number, dash, title; once Acme is chosen only its contract
        // remains.
        QCOMPARE(suggestions(*form.contract()), QStringList{"A-1 — Al lui Acme"});
        QVERIFY(choose(*form.contract(), "", "A-1 — Al lui Acme"));
        // Another client lets go of a contract that is not its own.
        QVERIFY(choose(*form.client(), "beta", "Beta SRL"));
        QVERIFY(!form.contract()->selectat());
        QCOMPARE(suggestions(*form.contract()), QStringList{"B-1 — Al lui Beta"});

        QVERIFY(choose(*form.client(), "acme", "Acme SRL"));
        QVERIFY(choose(*form.contract(), "", "A-1 — Al lui Acme"));
        form.setValoare("numar", "9");
        form.setValoare("titlu", "Recepție");
        // Month and year are typed as text and expected to be stored as the numbers 12 and 2025.
        form.setValoare("luna", "12");
        form.setValoare("an", "2025");
        QVERIFY(save(form));
        QCOMPARE(m_ports.messages.constLast().text, QStringLiteral("PV creat"));
        const ProcesVerbal stored = await(ProceseVerbaleService::getProceseVerbale()).constFirst();
        QCOMPARE(stored.contractId, std::optional(contractAcme));
        QCOMPARE(stored.perioadaReferintaLuna, std::optional(12));
        QCOMPARE(stored.perioadaReferintaAn, std::optional(2025));
        // The PV date was never set, so it is the pinned current date.
        QCOMPARE(stored.dataPv, QStringLiteral("2025-06-10"));

        // Edited: the month "—" and a year of letters send no period; the signature flag stays.
        QVariantMap editat = stored.toJson().toObject().toVariantMap();
        // The signature flag is stored through the service first, because the form never shows it;
        // the edit below must send it back as it is.
        editat.insert("aplica_semnatura", true);
        await(ProceseVerbaleService::updateProcesVerbal(ProcesVerbal::fromJson(QJsonObject::fromVariantMap(editat))));
        ProcesVerbalFormScreenState edit(ports());
        edit.setEditat(editat);
        loadForm(edit);
        QCOMPARE(edit.valori().value("luna").toString(), QStringLiteral("12"));
        QCOMPARE(edit.contract()->text(), QStringLiteral("A-1 — Al lui Acme"));
        // An empty month is how the form holds the "—" choice.
        edit.setValoare("luna", "");
        edit.setValoare("an", "două mii");
        QVERIFY(save(edit));
        QCOMPARE(m_ports.messages.constLast().text, QStringLiteral("PV actualizat"));
        const ProcesVerbal updated = await(ProceseVerbaleService::getProceseVerbale()).constFirst();
        QVERIFY(!updated.perioadaReferintaLuna);
        QVERIFY(!updated.perioadaReferintaAn);
        QVERIFY(updated.aplicaSemnatura);
    }

    // --- Letters ---------------------------------------------------------------------------

    void aLettersRecipientFollowsTheClientUntilTyped()
    {
        AdresaFormScreenState form(ports());
        loadForm(form);
        QVERIFY(choose(*form.client(), "acme", "Acme SRL"));
        // Choosing a client fills the recipient with the client's name.
        QCOMPARE(form.valori().value("destinatar").toString(), QStringLiteral("Acme SRL"));
        QVERIFY(choose(*form.client(), "beta", "Beta SRL"));
        QCOMPARE(form.valori().value("destinatar").toString(), QStringLiteral("Beta SRL"));
        // Clearing the client leaves the last filled recipient in place.
        form.client()->goleste();
        QCOMPARE(form.valori().value("destinatar").toString(), QStringLiteral("Beta SRL"));
        // Once the user types a recipient, later client choices no longer overwrite it.
        form.setValoare("destinatar", "Primăria Florești");
        QVERIFY(choose(*form.client(), "acme", "Acme SRL"));
        QCOMPARE(form.valori().value("destinatar").toString(), QStringLiteral("Primăria Florești"));

        // No client and no recipient is a letter too.
        AdresaFormScreenState empty(ports());
        loadForm(empty);
        empty.setValoare("numar", "12");
        empty.setValoare("subiect", "Notificare");
        // Only number and subject are set; the save still succeeds without client or recipient.
        QVERIFY(save(empty));
        QCOMPARE(m_ports.messages.constLast().text, QStringLiteral("Adresă creată"));
        const Adresa stored = await(AdreseService::getAdrese()).constFirst();
        QVERIFY(!stored.clientId);
        // The recipient is stored as a present empty string, not as missing.
        QCOMPARE(stored.destinatar.value_or("<none>"), QString());
        QCOMPARE(stored.dataAdresa, QStringLiteral("2025-06-10"));
    }

    // Opening a stored letter changes none of its fields: a letter with a client and no
    // recipient keeps no recipient through a save; the recipient follows only a client the
    // user chooses.
    void editingALetterFillsOnlyWhatTheUserChanges_data()
    {
        QTest::addColumn<QString>("destinatar"); // "null" for none
        QTest::addColumn<QString>("afterChoosingBeta");
        // Each row gives the stored recipient and the recipient expected after the user later
        // chooses Beta; only a recipient with text survives the choice.
        QTest::newRow("no recipient") << "null"
                                      << "Beta SRL";
        QTest::newRow("empty recipient") << ""
                                         << "Beta SRL";
        QTest::newRow("own recipient") << "Primăria Florești"
                                       << "Primăria Florești";
    }

    void editingALetterFillsOnlyWhatTheUserChanges()
    {
        QFETCH(QString, destinatar);
        QFETCH(QString, afterChoosingBeta);
        Adresa a;
        a.clientId = m_acme;
        a.numarAdresa = QStringLiteral("8");
        a.subiect = QStringLiteral("Ofertă");
        a.dataAdresa = QStringLiteral("2025-02-03");
        // The "null" row leaves the recipient unset on the stored letter.
        if (destinatar != "null")
            a.destinatar = destinatar;
        a.id = idOf(await(AdreseService::addAdresa(a)));
        QVERIFY(*a.id > 0);
        // Both the unset and the empty recipient show as an empty field.
        const QString shown = destinatar == "null" ? QString() : destinatar;

        AdresaFormScreenState form(ports());
        form.setEditat(a.toJson().toObject().toVariantMap());
        loadForm(form);
        // Opening the letter selects its client without filling the recipient from the client's
        // name.
        QVERIFY(form.client()->selectat());
        QCOMPARE(form.valori().value("destinatar").toString(), shown);
        form.setValoare("subiect", "Ofertă revizuită");
        QVERIFY(save(form));
        const Adresa stored = await(AdreseService::getAdrese()).constFirst();
        QCOMPARE(stored.subiect, QStringLiteral("Ofertă revizuită"));
        // After saving, the recipient is still empty or the letter's own text, never Acme's name.
        QCOMPARE(stored.destinatar.value_or(QString()), shown);

        AdresaFormScreenState again(ports());
        again.setEditat(stored.toJson().toObject().toVariantMap());
        loadForm(again);
        // Now the user chooses a client, and an empty recipient takes Beta's name while a written
        // one stays.
        QVERIFY(choose(*again.client(), "beta", "Beta SRL"));
        QCOMPARE(again.valori().value("destinatar").toString(), afterChoosingBeta);
    }

    // A letter whose lists failed to load still shows and saves the record it was opened with.
    void aLetterWhoseListsFailedKeepsItsRecord()
    {
        Adresa a;
        a.clientId = m_acme;
        a.numarAdresa = QStringLiteral("7");
        a.subiect = QStringLiteral("Ofertă");
        a.dataAdresa = QStringLiteral("2025-02-03");
        a.destinatar = QStringLiteral("Acme SRL");
        a.status = QStringLiteral("trimisa");
        a.aplicaSemnatura = true;
        a.id = idOf(await(AdreseService::addAdresa(a)));
        QVERIFY(*a.id > 0);

        RecordingPeer peer;
        // The first queued answer carries a client whose name is a number instead of text, which
        // the test expects to make the load fail; the second answers an empty list.
        peer.enqueue({.body = R"({"success":true,"data":[{"id":1,"denumire":5}]})"});
        peer.enqueue({.body = R"({"success":true,"data":[]})"});
        ListStateFixture::usePeer(peer);
        AdresaFormScreenState form(ports());
        form.setEditat(a.toJson().toObject().toVariantMap());
        loadForm(form);
        // The real server is restored before the save so the updated letter is stored there.
        m_fixture.useServer();
        // The load failure is announced with this prefix followed by the error.
        QVERIFY(m_ports.lastMessage().startsWith(QStringLiteral("Eroare încărcare date: ")));
        QCOMPARE(form.valori().value("numar").toString(), QStringLiteral("7"));
        QCOMPARE(form.valori().value("status").toString(), QStringLiteral("trimisa"));
        QCOMPARE(form.valori().value("data_adresa").toString(), QStringLiteral("03.02.2025"));
        // The client stays selected from the record even though the client list never loaded.
        QVERIFY(form.client()->selectat());
        form.setValoare("subiect", "Ofertă revizuită");
        QVERIFY(save(form));
        QCOMPARE(m_ports.messages.constLast().text, QStringLiteral("Adresă actualizată"));
        const Adresa stored = await(AdreseService::getAdrese()).constFirst();
        QCOMPARE(stored.subiect, QStringLiteral("Ofertă revizuită"));
        QCOMPARE(stored.clientId, std::optional(m_acme));
        QCOMPARE(stored.destinatar, std::optional(QStringLiteral("Acme SRL")));
        QVERIFY(stored.aplicaSemnatura);
    }

    // --- Saving ----------------------------------------------------------------------------

    // A refused save says why and keeps the form as it was filled; a second press while a
    // save is on its way sends nothing more.
    void refusedAndRepeatedSaves()
    {
        ContractFormScreenState form(ports());
        loadForm(form);
        form.setValoare("numar", "1");
        form.setValoare("titlu", "T");
        QVERIFY(choose(*form.client(), "acme", "Acme SRL"));
        form.setValoare("valoare", "2500,5");

        RecordingPeer peer;
        // The peer refuses the save with a reason, which the form must show as an error message.
        peer.enqueue({.body = R"({"success":false,"message":"Număr de contract folosit"})"});
        ListStateFixture::usePeer(peer);
        QVERIFY(!save(form));
        m_fixture.useServer();
        QCOMPARE(m_ports.lastMessage(), QStringLiteral("Număr de contract folosit"));
        QCOMPARE(m_ports.messages.constLast().kind, MessageKind::Error);
        // No pop means the page stayed open after the refusal.
        QVERIFY(m_ports.pops.isEmpty());
        // The filled values and the client selection survive the refusal.
        QCOMPARE(form.valori().value("titlu").toString(), QStringLiteral("T"));
        QVERIFY(form.client()->selectat());

        // Two presses in a row: the second arrives while the first save is in flight and must send
        // nothing.
        form._salveaza();
        form._salveaza();
        QVERIFY(QTest::qWaitFor([&] { return !form.saving(); }, 10000));
        // Exactly one contract on the server: the refused attempt went to the peer, and the
        // repeated press added none.
        QCOMPARE(await(ContracteService::getContracte()).size(), 1);
        // Only the successful save popped the page.
        QCOMPARE(m_ports.pops.size(), 1);
    }

    void aPageClosedWhileItLoadsOrSaves()
    {
        {
            // The PV form is destroyed right after its load starts; the test passes only if the
            // late list answers arrive without touching the destroyed state.
            auto form = std::make_unique<ProcesVerbalFormScreenState>(ports());
            form->_incarcaDate();
            form.reset();
        }
        auto form = std::make_unique<AdresaFormScreenState>(ports());
        loadForm(*form);
        form->setValoare("numar", "1");
        form->setValoare("subiect", "S");
        form->_salveaza();
        // The form is destroyed while its save is in flight.
        form.reset();
        // The request still reaches the server, so the letter appears.
        QVERIFY(QTest::qWaitFor([] { return await(AdreseService::getAdrese()).size() == 1; }, 10000));
        // Extra time for any late answer to arrive before checking that it produced nothing.
        QTest::qWait(100);
        // A destroyed page shows no message and pops nothing.
        QVERIFY(m_ports.messages.isEmpty());
        QVERIFY(m_ports.pops.isEmpty());
    }
};

// Generates main for the test class; the moc include below supplies the meta-object code that
// Q_OBJECT and the private slots need.
QTEST_MAIN(DocumentFormsTest)
#include "document_forms_test.moc"
