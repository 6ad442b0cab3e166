// Filling the placeholders of module texts: value formats, the three kinds' tables, and the
// rule for placeholders no table knows.

#include "document/placeholders.h"
#include "document/value_formats.h"
#include "engine_fixtures.h"

#include <QJsonObject>
#include <QTest>

using EngineFixtures::object;

namespace {

// The contract record used by most fill rows; rows change single keys with with() instead of
// repeating it. Its dates are in the plain form that the date formats read, and valoare_totala is
// a number.
const QJsonObject kContract = object(R"({"id": 1, "client_id": 3, "numar_contract": "12/2025",
    "titlu": "Mentenanță IT", "data_inregistrare": "2025-03-01", "data_inceput": "2025-03-05",
    "data_sfarsit": "2026-03-04", "valoare_totala": 1234.5, "moneda": "EUR",
    "categorie_obiect": "servicii de mentenanță"})");
// Here valoare_totala arrives as text and still formats as 1500.00. There is no moneda key, which
// is why the PV rows show RON.
const QJsonObject kPv = object(R"({"id": 2, "client_id": 3, "numar_pv": "PV-7", "titlu": "Predare martie",
    "data_pv": "2025-04-02", "perioada_referinta_luna": 3, "perioada_referinta_an": 2025,
    "contract_numar": "12/2025", "contract_titlu": "Mentenanță IT", "valoare_totala": "1500"})");
// The letter record; its destinatar is what stands in when the client is missing.
const QJsonObject kAdresa = object(R"({"id": 3, "client_id": 3, "numar_adresa": "A/44", "subiect": "Notificare",
    "data_adresa": "2025-05-06", "destinatar": "Primăria Cluj"})");
// localitate is empty, so client_adresa must leave it out and join only the street and county:
// "Str. Mare 1, Cluj".
const QJsonObject kClient = object(R"({"id": 3, "denumire": "SC Alfa SRL", "cif": "RO123",
    "nume_contact": "Ion Pop", "adresa": "Str. Mare 1", "localitate": "", "judet": "Cluj"})");

// The base object with some keys replaced; a null value removes the value.
QJsonObject with(QJsonObject base, const char *changes)
{
    const QJsonObject replaced = object(changes);
    for (auto it = replaced.begin(); it != replaced.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// Blanks for missing values. The rows below expect 20 for names, titles and addresses, 9 for a
// CIF, 8 for amounts and month names, and 4 for a year or a PV's contract number.
QString underscores(int n)
{
    return QString(n, u'_');
}

} // namespace

class PlaceholdersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the text as sent and its two renderings: day.month.year in the document body
    // and day-month-year in headings. Text that does not parse as a real date, including 30
    // February, comes back unchanged in both.
    void dates_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("inDocument");
        QTest::addColumn<QString>("inHeading");
        QTest::newRow("plain date") << "2025-03-01"
                                    << "01.03.2025"
                                    << "01-03-2025";
        QTest::newRow("date-time") << "2025-03-01T10:30:00"
                                   << "01.03.2025"
                                   << "01-03-2025";
        QTest::newRow("date-time with space") << "2025-03-01 10:30:00"
                                              << "01.03.2025"
                                              << "01-03-2025";
        // 23:30 at two hours behind UTC is 01:30 UTC the next day, so the date shown is 2 March,
        // not 1 March.
        QTest::newRow("zone: read in UTC") << "2025-03-01T23:30:00-02:00"
                                           << "02.03.2025"
                                           << "02-03-2025";
        QTest::newRow("UTC mark") << "2025-12-31T23:59:59Z"
                                  << "31.12.2025"
                                  << "31-12-2025";
        QTest::newRow("already formatted") << "01/03/2025"
                                           << "01/03/2025"
                                           << "01/03/2025";
        QTest::newRow("impossible day") << "2025-02-30"
                                        << "2025-02-30"
                                        << "2025-02-30";
        QTest::newRow("words") << "mâine"
                               << "mâine"
                               << "mâine";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void dates()
    {
        QFETCH(QString, sent);
        QFETCH(QString, inDocument);
        QFETCH(QString, inHeading);
        QCOMPARE(ValueFormats::documentDate(sent), inDocument);
        QCOMPARE(ValueFormats::headingDate(sent), inHeading);
    }

    // Amounts always carry two decimals and no thousands separator.
    void amounts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("one decimal") << 1234.5 << "1234.50";
        QTest::newRow("whole") << 1500.0 << "1500.00";
        QTest::newRow("no grouping") << 1234567.891 << "1234567.89";
        // 0.125001 lies just above the midpoint of 0.12 and 0.13, so it rounds up whatever rule is
        // used for ties.
        QTest::newRow("rounded up") << 0.125001 << "0.13";
        QTest::newRow("zero") << 0.0 << "0.00";
        QTest::newRow("negative") << -3.0 << "-3.00";
    }
    void amounts()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(ValueFormats::amount(value), text);
    }

    // monthName returns no value outside 0 to 12. Month 0 counts as known and has an empty name,
    // which the PV rows rely on.
    void monthNames_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("known");
        QTest::newRow("0") << 0 << "" << true;
        QTest::newRow("1") << 1 << "Ianuarie" << true;
        QTest::newRow("2") << 2 << "Februarie" << true;
        QTest::newRow("3") << 3 << "Martie" << true;
        QTest::newRow("4") << 4 << "Aprilie" << true;
        QTest::newRow("5") << 5 << "Mai" << true;
        QTest::newRow("6") << 6 << "Iunie" << true;
        QTest::newRow("7") << 7 << "Iulie" << true;
        QTest::newRow("8") << 8 << "August" << true;
        QTest::newRow("9") << 9 << "Septembrie" << true;
        QTest::newRow("10") << 10 << "Octombrie" << true;
        QTest::newRow("11") << 11 << "Noiembrie" << true;
        QTest::newRow("12") << 12 << "Decembrie" << true;
        QTest::newRow("13") << 13 << "" << false;
        QTest::newRow("-1") << -1 << "" << false;
    }
    void monthNames()
    {
        QFETCH(int, month);
        QFETCH(QString, name);
        QFETCH(bool, known);
        // value_or makes a missing month compare equal to the empty name expected for 13 and -1.
        const auto found = ValueFormats::monthName(month);
        QCOMPARE(found.has_value(), known);
        QCOMPARE(found.value_or(QString()), name);
    }

    // Each row fills a text for one kind of record, given the record and the client's object.
    // Missing values become underscores of fixed lengths, and well-formed names that the kind's
    // table lacks become the name in square brackets.
    void fill_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QJsonObject>("client");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("filled");

        // An empty object stands for a record that has no client at all.
        const QJsonObject noClient;
        // A client with only an id and a name, used where the CIF and the address parts are all
        // absent.
        const QJsonObject alfaWithoutCif = object(R"({"id": 3, "denumire": "SC Alfa SRL"})");

        // Contracts.
        QTest::newRow("contract: client without CIF")
            << "contract" << kContract << alfaWithoutCif << "Între {{client_denumire}} (CIF {{client_cif}}) și ..."
            << "Între SC Alfa SRL (CIF _________) și ...";
        QTest::newRow("contract: address leaves out the empty town")
            << "contract" << kContract << kClient << "{{client_adresa}}"
            << "Str. Mare 1, Cluj";
        QTest::newRow("contract: client without address parts")
            << "contract" << kContract << alfaWithoutCif << "{{client_adresa}}" << underscores(20);
        // With no client, each client placeholder becomes a blank, 20 wide except the CIF, which
        // is 9.
        QTest::newRow("contract: no client")
            << "contract" << kContract << noClient
            << "{{client_denumire}}|{{client_cif}}|{{client_contact}}|{{client_adresa}}"
            << underscores(20) + "|" + underscores(9) + "|" + underscores(20) + "|" + underscores(20);
        QTest::newRow("contract: client fields")
            << "contract" << kContract << kClient << "{{client_denumire}}/{{client_cif}}/{{client_contact}}"
            << "SC Alfa SRL/RO123/Ion Pop";
        // The registration, start and end dates all come out in document form, dd.mm.yyyy.
        QTest::newRow("contract: every record field")
            << "contract" << kContract << kClient
            << "{{numar_contract}};{{data_inregistrare}};{{titlu_contract}};{{obiect_contract}};"
               "{{data_inceput}};{{data_sfarsit}};{{valoare_totala}};{{valoare_lunara}};{{moneda}}"
            << "12/2025;01.03.2025;Mentenanță IT;servicii de mentenanță;05.03.2025;04.03.2026;1234.50;1234.50;EUR";
        // A registration date that cannot be read is written exactly as it was sent.
        QTest::newRow("contract: unreadable registration date stays as sent")
            << "contract" << with(kContract, R"({"data_inregistrare": "01/03/2025"})") << kClient
            << "{{data_inregistrare}}"
            << "01/03/2025";
        // A missing date becomes a blank shaped like the document format, ____.____.________, and
        // a missing amount becomes an 8-wide blank, for both the total and the monthly value.
        QTest::newRow("contract: missing dates and value")
            << "contract"
            << with(kContract, R"({"data_inregistrare": null, "data_sfarsit": null, "valoare_totala": null})")
            << kClient << "{{data_inregistrare}} {{data_sfarsit}} {{valoare_totala}} {{valoare_lunara}}"
            << "____.____.________ ____.____.________ ________ ________";
        // When categorie_obiect is null, the contract's title is used as its subject.
        QTest::newRow("contract: subject falls back to the title")
            << "contract" << with(kContract, R"({"categorie_obiect": null})") << kClient << "{{obiect_contract}}"
            << "Mentenanță IT";
        // An empty string is kept as an empty value, unlike null, which gets a blank.
        QTest::newRow("contract: empty start date stays empty")
            << "contract" << with(kContract, R"({"data_inceput": ""})") << kClient << "[{{data_inceput}}]"
            << "[]";
        // A null currency is written as RON.
        QTest::newRow("contract: currency defaults to RON")
            << "contract" << with(kContract, R"({"moneda": null})") << kClient << "{{moneda}}"
            << "RON";
        // Every occurrence is replaced, including ones that touch each other.
        QTest::newRow("contract: every occurrence is replaced")
            << "contract" << kContract << kClient << "{{moneda}} {{moneda}}{{moneda}}"
            << "EUR EUREUR";
        // The table is applied once, in its order. A value that holds a placeholder coming later,
        // here {{moneda}} inside the title, is therefore replaced when that later step runs.
        QTest::newRow("contract: a value holding a later placeholder is filled again")
            << "contract" << with(kContract, R"({"titlu": "Servicii în {{moneda}}"})") << kClient
            << "{{titlu_contract}}"
            << "Servicii în EUR";
        // {{client_denumire}} comes before client_contact in the table, so the copy brought in by
        // the contact's value is never filled and ends up marked as unknown.
        QTest::newRow("contract: a value holding an earlier placeholder is marked")
            << "contract" << kContract << object(R"({"denumire": "X", "nume_contact": "{{client_denumire}}"})")
            << "{{client_contact}}"
            << "[client_denumire]";
        // Each kind has its own table, so a PV field's name inside contract text is unknown here
        // and is marked.
        QTest::newRow("contract: PV placeholder is unknown here")
            << "contract" << kContract << kClient << "{{numar_pv}}"
            << "[numar_pv]";

        // Placeholders no table knows.
        QTest::newRow("unknown name") << "contract" << kContract << kClient << "{{necunoscut}}"
                                      << "[necunoscut]";
        // Only names made of ASCII letters, digits and underscores are marked. Anything else
        // between double braces, whether spaces, a diacritic, a hyphen or nothing at all, is left
        // exactly as written.
        QTest::newRow("unknown with digits and underscore") << "contract" << kContract << kClient << "a {{Nr_2}} b"
                                                            << "a [Nr_2] b";
        QTest::newRow("inner spaces stay") << "contract" << kContract << kClient << "{{ nume }}"
                                           << "{{ nume }}";
        QTest::newRow("letter with a diacritic stays") << "contract" << kContract << kClient << "{{năr}}"
                                                       << "{{năr}}";
        QTest::newRow("hyphen stays") << "contract" << kContract << kClient << "{{nr-1}}"
                                      << "{{nr-1}}";
        QTest::newRow("empty name stays") << "contract" << kContract << kClient << "{{}}"
                                          << "{{}}";
        QTest::newRow("single braces stay") << "contract" << kContract << kClient << "{moneda}"
                                            << "{moneda}";
        // Matching is case-sensitive, so {{MONEDA}} is not the currency: it is an unknown name and
        // is marked.
        QTest::newRow("case-sensitive") << "contract" << kContract << kClient << "{{MONEDA}}"
                                        << "[MONEDA]";
        QTest::newRow("no placeholders") << "contract" << kContract << kClient << "Text simplu.\nCu rânduri."
                                         << "Text simplu.\nCu rânduri.";

        // PVs.
        QTest::newRow("pv: reference period")
            << "pv" << kPv << kClient << "{{perioada_referinta}}|{{luna_referinta}}|{{an_referinta}}"
            << "Martie 2025|Martie|2025";
        // The month may arrive as text and is read as a number, so "11" gives Noiembrie.
        QTest::newRow("pv: month given as text")
            << "pv" << with(kPv, R"({"perioada_referinta_luna": "11"})") << kClient << "{{perioada_referinta}}"
            << "Noiembrie 2025";
        // The period needs both a month and a year. If either is missing, all three period
        // placeholders are blank, even the part that is present.
        QTest::newRow("pv: month without year") << "pv" << with(kPv, R"({"perioada_referinta_an": null})") << kClient
                                                << "{{perioada_referinta}}|{{luna_referinta}}|{{an_referinta}}"
                                                << underscores(20) + "|" + underscores(8) + "|" + underscores(4);
        QTest::newRow("pv: year without month") << "pv" << with(kPv, R"({"perioada_referinta_luna": null})") << kClient
                                                << "{{perioada_referinta}}|{{luna_referinta}}|{{an_referinta}}"
                                                << underscores(20) + "|" + underscores(8) + "|" + underscores(4);
        // Month 0 has a name, the empty one, so the period is that name, a space and the year: "
        // 2025".
        QTest::newRow("pv: month 0 has an empty name")
            << "pv" << with(kPv, R"({"perioada_referinta_luna": 0})") << kClient
            << "[{{perioada_referinta}}|{{luna_referinta}}|{{an_referinta}}]"
            << "[ 2025||2025]";
        // A month outside 0 to 12 has no name and is treated as missing, giving an 8-wide blank.
        QTest::newRow("pv: month 13 counts as missing") << "pv" << with(kPv, R"({"perioada_referinta_luna": 13})")
                                                        << kClient << "{{luna_referinta}}" << underscores(8);
        // The PV date is shown in document form, the textual value as 1500.00, and the absent
        // currency as RON.
        QTest::newRow("pv: record fields") << "pv" << kPv << kClient
                                           << "{{numar_pv}};{{titlu_pv}};{{data_pv}};{{contract_numar}};{{contract_"
                                              "titlu}};{{valoare_totala}};{{moneda}}"
                                           << "PV-7;Predare martie;02.04.2025;12/2025;Mentenanță IT;1500.00;RON";
        // A missing contract number, contract title and value get blanks of 4, 20 and 8
        // underscores.
        QTest::newRow("pv: no contract, no value")
            << "pv" << with(kPv, R"({"contract_numar": null, "contract_titlu": null, "valoare_totala": null})")
            << kClient << "{{contract_numar}}|{{contract_titlu}}|{{valoare_totala}}"
            << underscores(4) + "|" + underscores(20) + "|" + underscores(8);
        // Client placeholders, including the address that skips the empty town, fill the same way
        // as for contracts.
        QTest::newRow("pv: client placeholders as for contracts")
            << "pv" << kPv << kClient << "{{client_denumire}}, {{client_adresa}}"
            << "SC Alfa SRL, Str. Mare 1, Cluj";
        // numar_contract belongs only to the contract table, so here it is marked.
        QTest::newRow("pv: contract placeholder is unknown here") << "pv" << kPv << kClient << "{{numar_contract}}"
                                                                  << "[numar_contract]";

        // Letters.
        QTest::newRow("adresa: record fields")
            << "adresa" << kAdresa << kClient << "{{numar_adresa}};{{subiect}};{{data_adresa}};{{destinatar}}"
            << "A/44;Notificare;06.05.2025;Primăria Cluj";
        // When both a client and a recipient exist, the client's name fills client_denumire.
        QTest::newRow("adresa: client name wins for client_denumire")
            << "adresa" << kAdresa << kClient << "{{client_denumire}}"
            << "SC Alfa SRL";
        QTest::newRow("adresa: recipient stands in for the missing client")
            << "adresa" << kAdresa << noClient << "{{client_denumire}}|{{client_cif}}"
            << "Primăria Cluj|" + underscores(9);
        // With no recipient, destinatar falls back to the client's name.
        QTest::newRow("adresa: client stands in for the missing recipient")
            << "adresa" << with(kAdresa, R"({"destinatar": null})") << kClient << "{{destinatar}}"
            << "SC Alfa SRL";
        // With neither a recipient nor a client, both names get a 20-wide blank.
        QTest::newRow("adresa: neither client nor recipient")
            << "adresa" << with(kAdresa, R"({"destinatar": null, "client_id": null})") << noClient
            << "{{client_denumire}}|{{destinatar}}" << underscores(20) + "|" + underscores(20);
        // moneda belongs only to the contract table, so in a letter it is marked.
        QTest::newRow("adresa: contract placeholder is unknown here") << "adresa" << kAdresa << kClient << "{{moneda}}"
                                                                      << "[moneda]";
    }
    void fill()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonObject, record);
        QFETCH(QJsonObject, client);
        QFETCH(QString, text);
        QFETCH(QString, filled);
        // EngineFixtures::source builds the kind's source from the record and client, and
        // fillPlaceholders then applies that kind's table to the text.
        QCOMPARE(EngineFixtures::source(kind, record, client).fillPlaceholders(text), filled);
    }

    // Values holding a later placeholder many times multiply the text at each step; the step
    // that would pass the limit is skipped and its placeholder marked, the steps after it run.
    void valuesThatMultiplyTheTextStopAtTheLimit()
    {
        // Each value holds 50 copies of the next placeholder, so the text grows fiftyfold at each
        // step: after {{c}} it holds 125,000 copies of {{d}`}, or 625,000 characters. The {{d}}
        // step would produce 6,250,000 copies of {{e}}, which passes the limit. That step is
        // skipped and each {{d}} is marked [d], while the {{e}} step still runs and turns the
        // original {{e}} into x.
        const PlaceholderTable table{{"{{a}}", QString("{{b}}").repeated(50)},
                                     {"{{b}}", QString("{{c}}").repeated(50)},
                                     {"{{c}}", QString("{{d}}").repeated(50)},
                                     {"{{d}}", QString("{{e}}").repeated(50)},
                                     {"{{e}}", "x"}};
        QCOMPARE(Placeholders::fill("{{a}}|{{e}}", table), QString("[d]").repeated(50 * 50 * 50) + "|x");
    }

    // The rows list each table's placeholders in the order fill applies them. That order decides
    // which values holding placeholders get filled and which get marked. The four client
    // placeholders come first in every table.
    void tablesKeepTheirOrder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QStringList>("placeholders");
        QTest::newRow("contract") << "contract" << kContract
                                  << QStringList{"{{client_denumire}}", "{{client_cif}}",      "{{client_contact}}",
                                                 "{{client_adresa}}",   "{{numar_contract}}",  "{{data_inregistrare}}",
                                                 "{{titlu_contract}}",  "{{obiect_contract}}", "{{data_inceput}}",
                                                 "{{data_sfarsit}}",    "{{valoare_totala}}",  "{{valoare_lunara}}",
                                                 "{{moneda}}"};
        QTest::newRow("pv") << "pv" << kPv << QStringList{"{{client_denumire}}", "{{client_cif}}",
                                                          "{{client_contact}}",  "{{client_adresa}}",
                                                          "{{numar_pv}}",        "{{titlu_pv}}",
                                                          "{{data_pv}}",         "{{perioada_referinta}}",
                                                          "{{luna_referinta}}",  "{{an_referinta}}",
                                                          "{{contract_numar}}",  "{{contract_titlu}}",
                                                          "{{valoare_totala}}",  "{{moneda}}"};
        QTest::newRow("adresa") << "adresa" << kAdresa
                                << QStringList{"{{client_denumire}}", "{{client_cif}}", "{{client_contact}}",
                                               "{{client_adresa}}",   "{{destinatar}}", "{{numar_adresa}}",
                                               "{{subiect}}",         "{{data_adresa}}"};
    }
    void tablesKeepTheirOrder()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonObject, record);
        QFETCH(QStringList, placeholders);
        QStringList order;
        // placeholders() yields placeholder and value pairs. Only the placeholders are compared,
        // so kClient serves every row.
        for (const auto &[placeholder, value] : EngineFixtures::source(kind, record, kClient).placeholders())
            order << placeholder;
        QCOMPARE(order, placeholders);
    }
};

QTEST_GUILESS_MAIN(PlaceholdersTest)
#include "placeholders_test.moc"
