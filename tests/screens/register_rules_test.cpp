// The registers' pure rules: number order, dates, the derived status and the expiry warning, the
// cards and the duplicate dialogs each kind offers, with the copies their answers make. The copy
// rules themselves (next number, next month) are tested with the server's in tests/rules.
#include "document/value_formats.h"
#include "screens/documente_mele_screen.h"
#include "screens/register_rules.h"
#include "screens/register_screens.h"

#include <QtTest>
#include <algorithm>

using namespace RegisterRules;

namespace {

// Every case is measured against this fixed day, 10 June 2025, passed in as "today" or used as the
// day of a noon moment, so no expectation depends on the real clock.
const QDate azi(2025, 6, 10);

// Fills every field a copy can carry, so the duplicate tests can check each one reaches the copy;
// only the status, the end and the periodicity vary. The start is 31 January, the last day of its
// month, so a monthly copy has to roll past the short February.
Contract contract(const QString &status, std::optional<QString> sfarsit, const QString &periodicitate = "anual")
{
    Contract c;
    c.id = 7;
    c.clientId = 3;
    c.categorieId = 4;
    c.numarContract = QStringLiteral("CTR-007");
    c.titlu = QStringLiteral("Mentenanță");
    c.dataInregistrare = QStringLiteral("2025-01-02");
    c.dataInceput = QStringLiteral("2025-01-31");
    c.dataSfarsit = std::move(sfarsit);
    c.tipPeriodicitate = periodicitate;
    c.regenerareAutomata = true;
    c.valoareTotala = 1500.5;
    c.moneda = QStringLiteral("EUR");
    c.status = status;
    c.observatii = QStringLiteral("obs");
    c.aplicaSemnatura = true;
    c.clientDenumire = QStringLiteral("Acme SRL");
    return c;
}

// Keeps the dialog's order, so a comparison checks both which fields are offered and in what
// order.
QStringList keys(const QList<DraftField> &fields)
{
    QStringList result;
    for (const DraftField &field : fields)
        result.append(field.key);
    return result;
}

// Answers the first field with that key, or nullptr when the dialog has none; the checks on
// data_sfarsit and perioada compare with null before reading it.
const DraftField *field(const DialogDraft &draft, const QString &key)
{
    for (const DraftField &f : draft.fields)
        if (f.key == key)
            return &f;
    return nullptr;
}

} // namespace

// Needs no server or GUI: each case calls the screens' static builders and the RegisterRules
// functions directly with values made here.
class RegisterRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // numarInainte orders a register's numbers largest first. All-digit numbers compare as
    // integers (125, 10, 9; "007" is 7, so "10" leads); otherwise they compare as text, so "C-9"
    // comes before "C-100", which comes before "C-10", and "A" before "10". As integers 10^20
    // would precede 99999999999999999999, but numbers past 64 bits are compared as text, where '9'
    // beats '1'.
    void numberOrder_data()
    {
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("whole numbers, larger first") << QStringList{"9", "10", "125"} << QStringList{"125", "10", "9"};
        QTest::newRow("texts, greater first")
            << QStringList{"C-10", "C-9", "C-100"} << QStringList{"C-9", "C-100", "C-10"};
        QTest::newRow("leading zeros read as numbers") << QStringList{"007", "10"} << QStringList{"10", "007"};
        QTest::newRow("number beside text compares as text") << QStringList{"10", "A"} << QStringList{"A", "10"};
        QTest::newRow("digits beyond 64 bits compare as text")
            << QStringList{"99999999999999999999", "100000000000000000000"}
            << QStringList{"99999999999999999999", "100000000000000000000"};
    }

    // The comparator must be a strict order for std::stable_sort, hence the check that a number is
    // never before itself.
    void numberOrder()
    {
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, listed);
        std::stable_sort(numbers.begin(), numbers.end(),
                         [](const QString &a, const QString &b) { return numarInainte(a, b); });
        QCOMPARE(numbers, listed);
        QVERIFY(!numarInainte(QStringLiteral("9"), QStringLiteral("9")));
    }

    // formatData shows an ISO day as dd/MM/yyyy and returns any text it cannot read unchanged,
    // such as 30 February or a date followed by words. A time with an offset is converted before
    // its day is taken: 23:30 at -02:00 is 01:30 UTC on 2 March. The year keeps four digits.
    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("date") << "2025-03-07"
                              << "07/03/2025";
        QTest::newRow("impossible date unchanged") << "2025-02-30"
                                                   << "2025-02-30";
        QTest::newRow("date and time shows its day") << "2025-03-07 10:00:00"
                                                     << "07/03/2025";
        QTest::newRow("date and trailing text unchanged") << "2025-03-07 zi"
                                                          << "2025-03-07 zi";
        QTest::newRow("a zone moves the day") << "2025-03-01T23:30:00-02:00"
                                              << "02/03/2025";
        QTest::newRow("a year of three digits") << "0999-12-01"
                                                << "01/12/0999";
        QTest::newRow("empty") << ""
                               << "";
    }

    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(formatData(text), shown);
    }

    // Every reader of a record's date takes the same stored forms: a day written with a time of
    // midnight is listed, compared, badged, duplicated and printed as the day alone.
    void aStoredDayReadsAlikeEverywhere_data()
    {
        // Readable forms are the bare ISO day and that day with a midnight time written after a
        // space or a T; a day-first date or a date with words is not read.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("readable");
        QTest::newRow("date") << "2025-01-31" << true;
        QTest::newRow("date and midnight") << "2025-01-31 00:00:00" << true;
        QTest::newRow("ISO date-time at midnight") << "2025-01-31T00:00:00" << true;
        QTest::newRow("day first") << "31/01/2025" << false;
        QTest::newRow("date and words") << "2025-01-31 seara" << false;
    }

    void aStoredDayReadsAlikeEverywhere()
    {
        QFETCH(QString, stored);
        QFETCH(bool, readable);
        // An unreadable value is listed as stored, which is what formatData gives back for it.
        const QString shown = readable ? QStringLiteral("31/01/2025") : stored;
        QCOMPARE(formatData(stored), shown);
        // The document and "my documents" readers write the same day with dots, so all three
        // readers must agree on which forms they accept.
        QCOMPARE(ValueFormats::documentDate(stored), readable ? QStringLiteral("31.01.2025") : stored);
        QCOMPARE(DocumenteMeleScreenState::_formatDate(stored), readable ? QStringLiteral("31.01.2025") : stored);

        // The derived status: expired from the first moment of the end day.
        const Contract ending = contract("activ", stored);
        // At the last moment of 30 January the contract is still active; one second into its end
        // day it has expired, but only if the end can be read, since an unreadable end never
        // expires it.
        QCOMPARE(statusReal(ending, QDate(2025, 1, 30).endOfDay()), QStringLiteral("activ"));
        QCOMPARE(statusReal(ending, QDateTime(QDate(2025, 1, 31), QTime(0, 0, 1))),
                 readable ? QStringLiteral("expirat") : QStringLiteral("activ"));
        // At that very first moment it has not come yet; and a moment given in UTC is the same moment.
        QCOMPARE(statusReal(ending, QDate(2025, 1, 31).startOfDay()), QStringLiteral("activ"));
        // The same instant given in UTC must give the same answer, so the zone of the moment
        // passed in cannot change the status.
        QCOMPARE(statusReal(ending, QDateTime(QDate(2025, 1, 31), QTime(0, 0, 1)).toUTC()),
                 readable ? QStringLiteral("expirat") : QStringLiteral("activ"));
        // One day remains from the last moment of 30 January to the end day 31 January; an end
        // that cannot be read gives no count at all.
        QCOMPARE(zileRamase(ending, QDate(2025, 1, 30).endOfDay().toUTC()), readable ? std::optional(1) : std::nullopt);

        // A monthly contract starting that day: its month badge, its list line and its copy.
        Contract monthly = contract("activ", std::nullopt, "lunar");
        // With no end set, the card's second line is just the start, so it must end with the start
        // date as formatData shows it.
        monthly.dataInceput = stored;
        const ListCard card = ContracteListScreenState::buildContract(monthly, QDateTime(azi, QTime(12, 0)));
        QCOMPARE(card.eticheta, readable ? QStringLiteral("Ianuarie 2025") : QString());
        QVERIFY(card.detaliu->endsWith(QStringLiteral("\n") + shown));
        // duplicare answers either a plan or, as a later case shows, a QString; only a readable
        // start gives a plan. Offered start: 31 January plus one month is "31 February", which
        // rolls on to 3 March.
        const auto plan = ContracteListScreenState::duplicare(monthly, azi);
        QCOMPARE(std::holds_alternative<Duplicare<Contract>>(plan), readable);
        if (readable)
            QCOMPARE(field(std::get<Duplicare<Contract>>(plan).dialog, "data_inceput")->value.toDate(),
                     QDate(2025, 3, 3));

        // A PV of that day duplicated into the next reference month keeps the day.
        ProcesVerbal pv;
        // A PV with a readable day keeps it, so 31 January rolls to 3 March as for the contract;
        // with an unreadable day today's day 10 is used in the next reference month, February,
        // giving 10 February.
        pv.numarPv = QStringLiteral("1");
        pv.dataPv = stored;
        pv.perioadaReferintaLuna = 1;
        pv.perioadaReferintaAn = 2025;
        const auto pvPlan = ProceseVerbaleListScreenState::duplicare(pv, azi);
        QCOMPARE(field(std::get<Duplicare<ProcesVerbal>>(pvPlan).dialog, "data_pv")->value.toDate(),
                 readable ? QDate(2025, 3, 3) : QDate(2025, 2, 10));
    }

    // lunaAn writes the month's Romanian name, capitalised, then the year.
    void monthName() { QCOMPARE(lunaAn(QDate(2025, 3, 1)), QStringLiteral("Martie 2025")); }

    // The end column is a plain string, so "null" stands for a contract with no end.
    void derivedStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("sfarsit"); // "null" for none
        QTest::addColumn<QString>("derived");
        // Only an active contract is ever derived as expired: from the first moment of its end
        // day, so at noon on 10 June an end of 10 June has expired while an end at 18:00 that day
        // has not. Drafts and suspended ones keep their status whatever their end.
        QTest::newRow("active, ended yesterday") << "activ"
                                                 << "2025-06-09"
                                                 << "expirat";
        QTest::newRow("active, on its end day") << "activ"
                                                << "2025-06-10"
                                                << "expirat";
        QTest::newRow("active, ends tomorrow") << "activ"
                                               << "2025-06-11"
                                               << "activ";
        QTest::newRow("active, ends later today") << "activ"
                                                  << "2025-06-10T18:00:00"
                                                  << "activ";
        QTest::newRow("active, no end") << "activ"
                                        << "null"
                                        << "activ";
        QTest::newRow("active, end unreadable") << "activ"
                                                << "curând"
                                                << "activ";
        QTest::newRow("draft past its end stays draft") << "draft"
                                                        << "2020-01-01"
                                                        << "draft";
        QTest::newRow("suspended") << "suspendat"
                                   << "2020-01-01"
                                   << "suspendat";
    }

    // Every row is judged at noon on the fixed day.
    void derivedStatus()
    {
        QFETCH(QString, status);
        QFETCH(QString, sfarsit);
        QFETCH(QString, derived);
        const Contract c = contract(status, sfarsit == "null" ? std::nullopt : std::optional(sfarsit));
        QCOMPARE(statusReal(c, QDateTime(azi, QTime(12, 0))), derived);
    }

    // An active contract that ended yesterday shows "Expirat" in red, in the groups "toate" and
    // "expirat", with "number • client" over "start → end"; it cannot be deleted, while the draft
    // below can.
    void contractCards()
    {
        const QDateTime now(azi, QTime(12, 0));
        const ListCard expired = ContracteListScreenState::buildContract(contract("activ", "2025-06-09"), now);
        QCOMPARE(expired.stare, QStringLiteral("Expirat"));
        QCOMPARE(expired.culoare, QStringLiteral("red"));
        QCOMPARE(expired.grupuri, (QStringList{"toate", "expirat"}));
        QCOMPARE(expired.detaliu, QStringLiteral("CTR-007 • Acme SRL\n31/01/2025 → 09/06/2025"));
        QCOMPARE(expired.duplicare, QStringLiteral("Duplică"));
        QVERIFY(expired.eticheta.isEmpty());
        QVERIFY(!expired.stergibil);

        // Without a client the first line ends after "• ", and without an end the second line is
        // the start alone; a monthly contract also gets its start month as a badge, the "lunare"
        // group and its own duplicate label.
        Contract lunar = contract("draft", std::nullopt, "lunar");
        lunar.clientDenumire.reset();
        const ListCard monthly = ContracteListScreenState::buildContract(lunar, now);
        QCOMPARE(monthly.eticheta, QStringLiteral("Ianuarie 2025"));
        QCOMPARE(monthly.duplicare, QStringLiteral("Duplică pe luna următoare"));
        QCOMPARE(monthly.grupuri, (QStringList{"toate", "draft", "lunare"}));
        QCOMPARE(monthly.detaliu, QStringLiteral("CTR-007 • \n31/01/2025"));
        QCOMPARE(monthly.stare, QStringLiteral("Ciornă"));
        QVERIFY(monthly.stergibil);

        // A status the card does not know is shown as written, in grey; a suspended one is amber.
        const ListCard other = ContracteListScreenState::buildContract(contract("în analiză", std::nullopt), now);
        QCOMPARE(other.stare, QStringLiteral("în analiză"));
        QCOMPARE(other.culoare, QStringLiteral("grey"));
        QCOMPARE(ContracteListScreenState::buildContract(contract("suspendat", std::nullopt), now).culoare,
                 QStringLiteral("amber"));
    }

    // An active contract is warned of from 30 days before its end day until it expires (from the
    // first moment of that day, as its derived status says); n counts the days to the end day.
    void expiryWarning_data()
    {
        // From noon on 10 June: 10 July is 30 days away and warned of, 11 July at 31 days is not;
        // one day uses the singular "zi". An end at 18:00 today is "Expiră astăzi", while a bare
        // end of today has already expired and gets no warning. "2025-06-20 00:00:00" counts as 20
        // June, ten days on.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("sfarsit"); // "null" for none
        QTest::addColumn<QString>("avertizare");
        QTest::newRow("ends tomorrow") << "activ"
                                       << "2025-06-11"
                                       << "Expiră în 1 zi";
        QTest::newRow("ends in 30 days") << "activ"
                                         << "2025-07-10"
                                         << "Expiră în 30 zile";
        QTest::newRow("ends in 31 days") << "activ"
                                         << "2025-07-11"
                                         << "";
        QTest::newRow("ends later today") << "activ"
                                          << "2025-06-10T18:00:00"
                                          << "Expiră astăzi";
        QTest::newRow("on its end day it has expired") << "activ"
                                                       << "2025-06-10"
                                                       << "";
        QTest::newRow("a date with midnight counts by its day") << "activ"
                                                                << "2025-06-20 00:00:00"
                                                                << "Expiră în 10 zile";
        QTest::newRow("ended") << "activ"
                               << "2025-05-31"
                               << "";
        QTest::newRow("a draft is not warned of") << "draft"
                                                  << "2025-06-20"
                                                  << "";
        QTest::newRow("nor a suspended one") << "suspendat"
                                             << "2025-06-20"
                                             << "";
        QTest::newRow("no end") << "activ"
                                << "null"
                                << "";
        QTest::newRow("an end that cannot be read") << "activ"
                                                    << "curând"
                                                    << "";
    }

    // Three views must agree: the warning text, the "expira-curand" group, and zileRamase having a
    // value exactly when a warning is shown.
    void expiryWarning()
    {
        QFETCH(QString, status);
        QFETCH(QString, sfarsit);
        QFETCH(QString, avertizare);
        const Contract c = contract(status, sfarsit == "null" ? std::nullopt : std::optional(sfarsit));
        const QDateTime now(azi, QTime(12, 0));
        const ListCard card = ContracteListScreenState::buildContract(c, now);
        QCOMPARE(card.avertizare, avertizare);
        QCOMPARE(card.grupuri.contains(QStringLiteral("expira-curand")), !avertizare.isEmpty());
        QCOMPARE(zileRamase(c, now).has_value(), !avertizare.isEmpty());
    }

    // A copy the server made names its source on its period's line; any other card does not.
    void aRegeneratedCopyNamesItsSource()
    {
        // Only once regeneratDinId and regeneratDinNumar are set does the period's line gain " •
        // Regenerat automat din" and the source's number.
        const QDateTime now(azi, QTime(12, 0));
        Contract copie = contract("draft", "2025-07-31", "lunar");
        QVERIFY(!ContracteListScreenState::buildContract(copie, now).detaliu->contains(QStringLiteral("Regenerat")));
        copie.regeneratDinId = 5;
        copie.regeneratDinNumar = QStringLiteral("CTR-006");
        QCOMPARE(ContracteListScreenState::buildContract(copie, now).detaliu,
                 QStringLiteral("CTR-007 • Acme SRL\n31/01/2025 → 31/07/2025 • Regenerat automat din CTR-006"));
    }

    void pvAndLetterCards()
    {
        // A PV's card puts its number and client on the first line and its day with "Contract" and
        // the contract's number on the second; the search text holds that number, so the list can
        // be searched by it.
        ProcesVerbal pv;
        pv.numarPv = QStringLiteral("45");
        pv.titlu = QStringLiteral("Recepție");
        pv.dataPv = QStringLiteral("2025-01-31");
        pv.status = QStringLiteral("trimis");
        pv.contractNumar = QStringLiteral("125");
        const ListCard pvCard = ProceseVerbaleListScreenState::buildPv(pv, {});
        QCOMPARE(pvCard.detaliu, QStringLiteral("45 • \n31/01/2025 • Contract 125"));
        QCOMPARE(pvCard.stare, QStringLiteral("Trimis"));
        QCOMPARE(pvCard.culoare, QStringLiteral("blue"));
        QVERIFY(pvCard.cautare.contains(QStringLiteral("125")));

        // A letter's card pairs its number with dataAdresa as given and puts the recipient on the
        // second line; once clientDenumire is set the line ends with the client instead. The
        // search text holds the recipient in lower case.
        Adresa adresa;
        adresa.numarAdresa = QStringLiteral("12");
        adresa.subiect = QStringLiteral("Notificare");
        adresa.dataAdresa = QStringLiteral("2025-02-03");
        adresa.destinatar = QStringLiteral("Ministerul Muncii");
        adresa.status = QStringLiteral("arhivata");
        const ListCard letter = AdreseListScreenState::buildAdresa(adresa, {});
        QCOMPARE(letter.detaliu, QStringLiteral("12 • 2025-02-03\nMinisterul Muncii"));
        QCOMPARE(letter.stare, QStringLiteral("Arhivată"));
        QCOMPARE(letter.culoare, QStringLiteral("grey"));
        QVERIFY(letter.cautare.contains(QStringLiteral("ministerul")));
        adresa.clientDenumire = QStringLiteral("Beta SRL");
        QVERIFY(AdreseListScreenState::buildAdresa(adresa, {}).detaliu->endsWith(QStringLiteral("\nBeta SRL")));
    }

    // A monthly contract is offered the next month with its end moved alike; the title names the
    // offered month; the copy is a draft without signature, regenerating in its start month.
    void duplicateAMonthlyContract_data()
    {
        // The offered start is one month on from the source's start, and the end moves alike: 28
        // February to 28 March. From 15 December the year rolls to January 2026; with no end the
        // dialog offers no end field.
        QTest::addColumn<QString>("inceput");
        QTest::addColumn<QString>("sfarsit");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("titlu");
        QTest::newRow("31 January") << "2025-01-31"
                                    << "2025-02-28" << QDate(2025, 3, 3) << QDate(2025, 3, 28)
                                    << "Duplică contract pe Martie 2025";
        QTest::newRow("15 December") << "2025-12-15"
                                     << "" << QDate(2026, 1, 15) << QDate() << "Duplică contract pe Ianuarie 2026";
    }

    // The offered number follows the source's: "CTR-007" gives "CTR-8". The start can be picked
    // between 2020-01-01 and 2040-01-01.
    void duplicateAMonthlyContract()
    {
        QFETCH(QString, inceput);
        QFETCH(QString, sfarsit);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QString, titlu);
        Contract sursa = contract("activ", sfarsit.isEmpty() ? std::nullopt : std::optional(sfarsit), "lunar");
        sursa.dataInceput = inceput;
        auto plan = ContracteListScreenState::duplicare(sursa, azi);
        QVERIFY(std::holds_alternative<Duplicare<Contract>>(plan));
        const Duplicare<Contract> &d = std::get<Duplicare<Contract>>(plan);
        QCOMPARE(d.dialog.title, titlu);
        QCOMPARE(d.dialog.submitText, QStringLiteral("Duplică"));
        QCOMPARE(d.dialog.cancelText, QStringLiteral("Anulează"));
        QCOMPARE(field(d.dialog, "numar")->value.toString(), QStringLiteral("CTR-8"));
        QCOMPARE(field(d.dialog, "numar")->label, QStringLiteral("Număr contract *"));
        QCOMPARE(field(d.dialog, "data_inregistrare")->value.toDate(), azi);
        QCOMPARE(field(d.dialog, "data_inceput")->value.toDate(), start);
        QCOMPARE(field(d.dialog, "data_inceput")->first, QDate(2020, 1, 1));
        QCOMPARE(field(d.dialog, "data_inceput")->last, QDate(2040, 1, 1));
        QCOMPARE(field(d.dialog, "data_sfarsit") != nullptr, end.isValid());
        if (end.isValid())
            QCOMPARE(field(d.dialog, "data_sfarsit")->value.toDate(), end);

        // The start date the user picks decides the regeneration month and the message.
        QVariantMap valori = d.dialog.initialValues();
        // The user's answers decide the copy: the number is trimmed to "C-1", and the regeneration
        // month and the success message follow the chosen July start, not the offered March one.
        valori.insert("numar", "  C-1  ");
        valori.insert("data_inceput", QDate(2025, 7, 1));
        valori.insert("data_sfarsit", QDate(2025, 7, 31));
        QVERIFY(d.dialog.check(valori).isEmpty());
        const Contract copie = d.copie(valori);
        // The copy has no id, is registered today, is a draft without signature, and carries over
        // the client, category, value, currency, notes and automatic regeneration.
        QVERIFY(!copie.id);
        QCOMPARE(copie.numarContract, QStringLiteral("C-1"));
        QCOMPARE(copie.dataInceput, QStringLiteral("2025-07-01"));
        QCOMPARE(copie.dataSfarsit, end.isValid() ? std::optional(QStringLiteral("2025-07-31")) : std::nullopt);
        QCOMPARE(copie.dataInregistrare, std::optional(QStringLiteral("2025-06-10")));
        QCOMPARE(copie.lunaRegenerare, std::optional(7));
        QCOMPARE(copie.anRegenerare, std::optional(2025));
        QCOMPARE(copie.status, QStringLiteral("draft"));
        QVERIFY(!copie.aplicaSemnatura);
        QCOMPARE(copie.clientId, 3);
        QCOMPARE(copie.categorieId, std::optional(4));
        QCOMPARE(copie.valoareTotala, std::optional(1500.5));
        QCOMPARE(copie.moneda, QStringLiteral("EUR"));
        QCOMPARE(copie.observatii, std::optional(QStringLiteral("obs")));
        QVERIFY(copie.regenerareAutomata);
        QCOMPARE(d.succes(valori), QStringLiteral("Contract duplicat pentru Iulie 2025"));
    }

    // A yearly contract keeps its plain title and four fields in this order; the start offered is
    // today and the end is kept, so the success message names June, the month of that start.
    void duplicateAYearlyContract()
    {
        auto plan = ContracteListScreenState::duplicare(contract("activ", "2025-12-31"), azi);
        const Duplicare<Contract> &d = std::get<Duplicare<Contract>>(plan);
        QCOMPARE(d.dialog.title, QStringLiteral("Duplică contract"));
        QCOMPARE(keys(d.dialog.fields), (QStringList{"numar", "data_inregistrare", "data_inceput", "data_sfarsit"}));
        QCOMPARE(field(d.dialog, "data_inceput")->value.toDate(), azi);
        QCOMPARE(field(d.dialog, "data_sfarsit")->value.toDate(), QDate(2025, 12, 31));
        QCOMPARE(d.succes(d.dialog.initialValues()), QStringLiteral("Contract duplicat pentru Iunie 2025"));
    }

    // The dialog refuses an empty number and an end before the start, under their fields.
    void duplicateDialogChecks_data()
    {
        // check answers a map of field key to message, empty when accepted. The yearly plan offers
        // start 10 June and end 31 December; an end equal to the start is accepted, one day before
        // it is not, and a number of spaces alone counts as empty.
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QVariantMap>("errors");
        QTest::newRow("accepted") << QVariantMap{} << QVariantMap{};
        QTest::newRow("spaces for a number") << QVariantMap{{"numar", "   "}} << QVariantMap{{"numar", "Obligatoriu"}};
        QTest::newRow("end before start")
            << QVariantMap{{"data_sfarsit", QDate(2025, 6, 9)}}
            << QVariantMap{{"data_sfarsit", "Data sfârșit este înaintea datei de început"}};
        QTest::newRow("end on the start day") << QVariantMap{{"data_sfarsit", azi}} << QVariantMap{};
    }

    void duplicateDialogChecks()
    {
        // Each row overlays its changes onto the dialog's own initial values before checking.
        QFETCH(QVariantMap, changes);
        QFETCH(QVariantMap, errors);
        auto plan = ContracteListScreenState::duplicare(contract("activ", "2025-12-31"), azi);
        const DialogDraft &dialog = std::get<Duplicare<Contract>>(plan).dialog;
        QVariantMap valori = dialog.initialValues();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            valori.insert(it.key(), it.value());
        QCOMPARE(dialog.check(valori), errors);
    }

    // A day-first start or a worded end cannot be read, so no copy dates can be derived from it.
    void aContractWithAnUnreadableDateIsNotDuplicated_data()
    {
        QTest::addColumn<QString>("inceput");
        QTest::addColumn<QString>("sfarsit");
        QTest::newRow("start") << "31.01.2025"
                               << "2025-12-31";
        QTest::newRow("end") << "2025-01-31"
                             << "sfârșit";
    }

    void aContractWithAnUnreadableDateIsNotDuplicated()
    {
        QFETCH(QString, inceput);
        QFETCH(QString, sfarsit);
        Contract sursa = contract("activ", sfarsit);
        sursa.dataInceput = inceput;
        // duplicare then answers its QString alternative instead of a plan.
        QVERIFY(std::holds_alternative<QString>(ContracteListScreenState::duplicare(sursa, azi)));
    }

    // The reference period moves one month on; the offered date keeps the source's day.
    void duplicateAPv_data()
    {
        // Month 0 stands for a source with no reference period.
        QTest::addColumn<int>("luna"); // 0: no period
        QTest::addColumn<int>("an");
        QTest::addColumn<QString>("dataPv");
        QTest::addColumn<QDate>("offered");
        QTest::addColumn<QString>("note"); // empty: none
        // December 2025 moves to January 2026 and the offered date keeps day 20; with no period
        // the date is today and no period note is shown.
        QTest::newRow("December into January") << 12 << 2025 << "2025-12-20" << QDate(2026, 1, 20)
                                               << "Perioadă referință: luna 1 / 2026 (auto-incrementat)";
        QTest::newRow("31 January rolls on")
            << 1 << 2025 << "2025-01-31" << QDate(2025, 3, 3) << "Perioadă referință: luna 2 / 2025 (auto-incrementat)";
        QTest::newRow("unreadable date takes today's day")
            << 3 << 2025 << "ieri" << QDate(2025, 4, 10) << "Perioadă referință: luna 4 / 2025 (auto-incrementat)";
        QTest::newRow("no period") << 0 << 0 << "2025-01-31" << azi << "";
    }

    // The PV number "46" gives "47".
    void duplicateAPv()
    {
        QFETCH(int, luna);
        QFETCH(int, an);
        QFETCH(QString, dataPv);
        QFETCH(QDate, offered);
        QFETCH(QString, note);
        ProcesVerbal sursa;
        sursa.id = 5;
        sursa.clientId = 2;
        sursa.contractId = 9;
        sursa.numarPv = QStringLiteral("46");
        sursa.titlu = QStringLiteral("Recepție");
        sursa.dataPv = dataPv;
        sursa.status = QStringLiteral("finalizat");
        sursa.aplicaSemnatura = true;
        if (luna) {
            sursa.perioadaReferintaLuna = luna;
            sursa.perioadaReferintaAn = an;
        }
        auto plan = ProceseVerbaleListScreenState::duplicare(sursa, azi);
        const Duplicare<ProcesVerbal> &d = std::get<Duplicare<ProcesVerbal>>(plan);
        QCOMPARE(d.dialog.title, QStringLiteral("Duplică proces verbal"));
        QCOMPARE(field(d.dialog, "numar")->value.toString(), QStringLiteral("47"));
        QCOMPARE(field(d.dialog, "numar")->label, QStringLiteral("Număr PV nou *"));
        QCOMPARE(field(d.dialog, "data_pv")->value.toDate(), offered);
        const DraftField *noteField = field(d.dialog, "perioada");
        QCOMPARE(noteField ? noteField->label : QString(), note);

        // Taking the initial values as they are, the copy's day is the offered date in ISO form,
        // it keeps its contract, becomes a draft without signature, and has a reference period
        // only when the source had one.
        const ProcesVerbal copie = d.copie(d.dialog.initialValues());
        QCOMPARE(copie.dataPv, offered.toString(Qt::ISODate));
        QCOMPARE(copie.contractId, std::optional(9));
        QCOMPARE(copie.status, QStringLiteral("draft"));
        QVERIFY(!copie.aplicaSemnatura);
        QCOMPARE(copie.perioadaReferintaLuna.has_value(), luna != 0);
        // The note must name the copy's own period, so the dialog shows what will be saved.
        if (luna)
            QVERIFY(noteField->label.contains(
                QStringLiteral("luna %1 / %2").arg(*copie.perioadaReferintaLuna).arg(*copie.perioadaReferintaAn)));
        QCOMPARE(d.succes({}), QStringLiteral("PV duplicat"));
    }

    // A letter's dialog asks only for a number and a date: "12" gives "13", and the date is today
    // whatever the source's. The copy keeps its recipient and becomes a draft.
    void duplicateALetter()
    {
        Adresa sursa;
        sursa.numarAdresa = QStringLiteral("12");
        sursa.subiect = QStringLiteral("Notificare");
        sursa.dataAdresa = QStringLiteral("2020-01-01");
        sursa.destinatar = QStringLiteral("Ministerul Muncii");
        sursa.status = QStringLiteral("trimisa");
        auto plan = AdreseListScreenState::duplicare(sursa, azi);
        const Duplicare<Adresa> &d = std::get<Duplicare<Adresa>>(plan);
        QCOMPARE(d.dialog.title, QStringLiteral("Duplică adresă"));
        QCOMPARE(keys(d.dialog.fields), (QStringList{"numar", "data_adresa"}));
        QCOMPARE(field(d.dialog, "numar")->value.toString(), QStringLiteral("13"));
        QCOMPARE(field(d.dialog, "numar")->label, QStringLiteral("Număr adresă nouă *"));
        QCOMPARE(field(d.dialog, "data_adresa")->value.toDate(), azi);
        const Adresa copie = d.copie(d.dialog.initialValues());
        QCOMPARE(copie.destinatar, sursa.destinatar);
        QCOMPARE(copie.dataAdresa, QStringLiteral("2025-06-10"));
        QCOMPARE(copie.status, QStringLiteral("draft"));
        QCOMPARE(d.succes({}), QStringLiteral("Adresă duplicată"));
    }
};

// The rules run with a core application only, since no case shows a window.
QTEST_GUILESS_MAIN(RegisterRulesTest)
#include "register_rules_test.moc"
