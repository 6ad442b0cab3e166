// Each record reads the backend's rows by its rules and writes its keys in protocol order.
#include "models/abonat.h"
#include "models/adresa.h"
#include "models/categorie_contract.h"
#include "models/client.h"
#include "models/contract.h"
#include "models/document_conex.h"
#include "models/document_meu.h"
#include "models/json_fields.h"
#include "models/modul_contract.h"
#include "models/proces_verbal.h"
#include "models/serviciu.h"
#include "models/stored_date.h"
#include "models/template_global.h"
#include "models/template_personal.h"
#include "models/tipuri_document.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// Parses a fixture and aborts the whole run with qFatal on any parse error, so a broken fixture
// can never pass as an empty row. Only parse errors are checked: well-formed text whose top level
// is an array still yields an empty object.
QJsonObject json(const QByteArray &text)
{
    QJsonParseError error;
    QJsonObject object = QJsonDocument::fromJson(text, &error).object();
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture %s", text.constData());
    return object;
}

// Reads a row and writes it back; the written text shows every field's reading at once.
template<typename Record>
QByteArray roundTrip(const QByteArray &row)
{
    // The comparison is on the written bytes, so key order, omitted keys and number formatting all
    // count. For example, "1500.50" read as a number must come back as 1500.5.
    return Record::fromJson(json(row)).toJson().toJsonText();
}

} // namespace

// QTEST_APPLESS_MAIN at the end creates no application object, so nothing here may need a window
// or an event loop.
class RecordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs the text written by a round trip with the exact expected text. The round
    // trips run while this table is built, before writing() compares anything.
    void writing_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("expected");

        // Lenient reading as the expected text shows it. Text "4" and "12" read as integers.
        // Integer 1 reads as true for regenerare_automata, but text "1" reads as false for
        // aplica_semnatura. client_denumire and abonat_id are read but never written. Absent keys
        // come out as null, "" or the defaults "anual", "RON" and "draft".
        QTest::newRow("contract: lenient client id, defaults, joined fields dropped")
            << roundTrip<Contract>(
                   R"({"id":"4","client_id":"12","valoare_totala":"1500.50","regenerare_automata":1,"aplica_semnatura":"1","client_denumire":"X","abonat_id":9})")
            << QByteArray(
                   R"({"id":4,"client_id":12,"categorie_id":null,"numar_contract":"","titlu":"","data_inregistrare":null,"data_inceput":"","data_sfarsit":null,"tip_periodicitate":"anual","regenerare_automata":true,"luna_regenerare":null,"an_regenerare":null,"valoare_totala":1500.5,"moneda":"RON","status":"draft","observatii":null,"aplica_semnatura":false})");
        // "mult" is not a number, so valoare_totala is written as null. "3" reads as 3, but
        // "2026.5" is not an integer, so an_regenerare is null. With no id in the row, no id key
        // is written at all.
        QTest::newRow("contract: a value that is not a number reads as none")
            << roundTrip<Contract>(
                   R"({"client_id":1,"valoare_totala":"mult","luna_regenerare":"3","an_regenerare":"2026.5"})")
            << QByteArray(
                   R"({"client_id":1,"categorie_id":null,"numar_contract":"","titlu":"","data_inregistrare":null,"data_inceput":"","data_sfarsit":null,"tip_periodicitate":"anual","regenerare_automata":false,"luna_regenerare":3,"an_regenerare":null,"valoare_totala":null,"moneda":"RON","status":"draft","observatii":null,"aplica_semnatura":false})");
        // Three round trips are concatenated and compared with three expected objects in one row.
        // Text "12" is kept as 12. Explicit nulls drop both regenerat_din keys. An object for the
        // id and a number for the text also drop them quietly instead of rejecting the row, unlike
        // a numeric titlu in rejectedRows.
        QTest::newRow("contract: a regenerated copy keeps its source, null as in any other row")
            << roundTrip<Contract>(
                   R"({"client_id":1,"regenerat_din_id":"12","regenerat_din_numar":"CTR-7","titlu":"Lunar"})") +
                   roundTrip<Contract>(R"({"client_id":1,"regenerat_din_id":null,"regenerat_din_numar":null})") +
                   roundTrip<Contract>(R"({"client_id":1,"regenerat_din_id":{},"regenerat_din_numar":7})")
            << QByteArray(
                   R"({"client_id":1,"categorie_id":null,"numar_contract":"","titlu":"Lunar","data_inregistrare":null,"data_inceput":"","data_sfarsit":null,"tip_periodicitate":"anual","regenerare_automata":false,"luna_regenerare":null,"an_regenerare":null,"valoare_totala":null,"moneda":"RON","status":"draft","observatii":null,"aplica_semnatura":false,"regenerat_din_id":12,"regenerat_din_numar":"CTR-7"})"
                   R"({"client_id":1,"categorie_id":null,"numar_contract":"","titlu":"","data_inregistrare":null,"data_inceput":"","data_sfarsit":null,"tip_periodicitate":"anual","regenerare_automata":false,"luna_regenerare":null,"an_regenerare":null,"valoare_totala":null,"moneda":"RON","status":"draft","observatii":null,"aplica_semnatura":false})"
                   R"({"client_id":1,"categorie_id":null,"numar_contract":"","titlu":"","data_inregistrare":null,"data_inceput":"","data_sfarsit":null,"tip_periodicitate":"anual","regenerare_automata":false,"luna_regenerare":null,"an_regenerare":null,"valoare_totala":null,"moneda":"RON","status":"draft","observatii":null,"aplica_semnatura":false})");
        // Without an id the client writes no id key, and every optional field is written as null
        // rather than left out.
        QTest::newRow("client: new client has no id")
            << roundTrip<Client>(R"({"denumire":"SC Alfa SRL","tara":"Romania"})")
            << QByteArray(
                   R"({"cif":null,"cod_client":null,"reg_com":null,"denumire":"SC Alfa SRL","adresa":null,"localitate":null,"judet":null,"tara":"Romania","cnp_contact":null,"nume_contact":null,"telefon":null,"email":null,"banca":null,"iban":null,"note":null})");
        QTest::newRow("categorie") << roundTrip<CategorieContract>(R"({"id":1,"tip":"Service","obiect":"IT"})")
                                   << QByteArray(R"({"id":1,"tip":"Service","obiect":"IT","descriere":null})");
        // Text "150" is written as the number 150, and the absent currency becomes "RON".
        QTest::newRow("serviciu")
            << roundTrip<Serviciu>(R"({"id":2,"denumire":"Oră","pret_unitar":"150"})")
            << QByteArray(
                   R"({"id":2,"denumire":"Oră","descriere":null,"unitate_masura":null,"pret_unitar":150,"moneda":"RON"})");
        // ordine falls back to 0 both when it is absent and when it is not numeric ("x"). Text "7"
        // reads as 7.
        QTest::newRow("modul: order missing")
            << roundTrip<ModulContract>(R"({"titlu":"A","continut":"B"})")
            << QByteArray(R"({"titlu":"A","continut":"B","ordine":0,"categorie_id":null})");
        QTest::newRow("modul: order x") << roundTrip<ModulContract>(R"({"ordine":"x"})")
                                        << QByteArray(R"({"titlu":"","continut":"","ordine":0,"categorie_id":null})");
        QTest::newRow("modul: order 7") << roundTrip<ModulContract>(R"({"ordine":"7","categorie_id":2})")
                                        << QByteArray(R"({"titlu":"","continut":"","ordine":7,"categorie_id":2})");
        // The contract_id given as text "12" is written as 12, and status defaults to "draft".
        QTest::newRow("document conex")
            << roundTrip<DocumentConex>(R"({"id":3,"contract_id":"12","tip_document":"anexa","titlu":"Anexa 1"})")
            << QByteArray(
                   R"({"id":3,"contract_id":12,"tip_document":"anexa","titlu":"Anexa 1","numar_document":null,"data_document":null,"continut":null,"fisier_url":null,"fisier_nume":null,"status":"draft"})");
        // The month as text "3" reads as 3, and an explicit null year stays null. contract_numar
        // is read but not written.
        QTest::newRow("pv: defaults and month as text")
            << roundTrip<ProcesVerbal>(
                   R"({"id":1,"client_id":2,"perioada_referinta_luna":"3","perioada_referinta_an":null,"contract_numar":"C1"})")
            << QByteArray(
                   R"({"id":1,"client_id":2,"categorie_id":null,"contract_id":null,"numar_pv":"","titlu":"","data_pv":"","perioada_referinta_luna":3,"perioada_referinta_an":null,"valoare_totala":null,"moneda":"RON","status":"draft","observatii":null,"aplica_semnatura":false})");
        // Adresa accepts a row without client_id and writes it as null, whereas Contract and
        // ProcesVerbal reject such rows in rejectedRows.
        QTest::newRow("adresa without client")
            << roundTrip<Adresa>(R"({"id":5,"subiect":"Notificare","aplica_semnatura":true})")
            << QByteArray(
                   R"({"id":5,"client_id":null,"categorie_id":null,"numar_adresa":"","subiect":"Notificare","data_adresa":"","destinatar":null,"status":"draft","observatii":null,"aplica_semnatura":true})");
        // The id and is_superadmin are read (the id is required, see rejectedRows) but neither is
        // written. An absent cif is written as "".
        QTest::newRow("abonat: neither id nor administrator flag written")
            << roundTrip<Abonat>(
                   R"({"id":1,"email":"a@b.ro","denumire":"Firma","is_superadmin":true,"telefon_contact":"07"})")
            << QByteArray(
                   R"({"email":"a@b.ro","cif":"","denumire":"Firma","adresa":null,"cnp_contact":null,"nume_contact":null,"telefon_contact":"07","email_contact":null})");
    }

    // Compares the two byte strings, so a mismatch shows both full texts.
    void writing()
    {
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, expected);
        QCOMPARE(written, expected);
    }

    // Each reader is wrapped in a std::function so the exception is thrown inside the check in
    // rejectedRows, not while the table is built. The rows are string literals, so the captured
    // pointers stay valid for the whole run.
    void rejectedRows_data()
    {
        QTest::addColumn<std::function<void()>>("read");
        auto reads = [](auto reader, const char *row) {
            // The record is discarded; only whether fromJson throws matters.
            return std::function<void()>([reader, row] { (void)reader(json(row)); });
        };
        // A missing required id and a required id given as text that is not a number both reject
        // the row.
        QTest::newRow("contract without client") << reads(Contract::fromJson, R"({"id":1})");
        QTest::newRow("contract with text client x") << reads(Contract::fromJson, R"({"client_id":"x"})");
        // A number where text is expected rejects the row here, while regenerat_din_numar given as
        // 7 in writing_data is dropped quietly.
        QTest::newRow("contract with numeric title") << reads(Contract::fromJson, R"({"client_id":1,"titlu":5})");
        QTest::newRow("pv without client") << reads(ProcesVerbal::fromJson, R"({"id":1})");
        QTest::newRow("document conex without contract") << reads(DocumentConex::fromJson, R"({"id":1})");
        QTest::newRow("abonat without id") << reads(Abonat::fromJson, R"({"email":"a@b.ro"})");
        QTest::newRow("abonat with numeric email") << reads(Abonat::fromJson, R"({"id":1,"email":5})");
        QTest::newRow("document meu without owner") << reads(DocumentMeu::fromJson, R"({"id":1})");
        QTest::newRow("template personal without owner") << reads(TemplatePersonal::fromJson, R"({"id":1})");
        // Even created_at, which the written form never shows, rejects a row when it is a number.
        QTest::newRow("template global with numeric unused field")
            << reads(TemplateGlobal::fromJson, R"({"id":1,"created_at":5})");
        QTest::newRow("template global without id") << reads(TemplateGlobal::fromJson, R"({"denumire":"x"})");
    }

    // Passes only if read() throws RecordError; no exception, or an exception of another type,
    // fails the row.
    void rejectedRows()
    {
        QFETCH(std::function<void()>, read);
        QVERIFY_THROWS_EXCEPTION(RecordError, read());
    }

    // Labels map a stored key to display text per record type. An absent status takes the default
    // key's label, and an unknown key comes back unchanged, e.g. "arhivat" or "memoriu".
    void labels_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expected");
        QTest::newRow("contract without status")
            << Contract::fromJson(json(R"({"client_id":1})")).statusLabel() << "Ciornă";
        QTest::newRow("contract suspendat")
            << Contract::fromJson(json(R"({"client_id":1,"status":"suspendat"})")).statusLabel() << "Suspendat";
        QTest::newRow("contract unknown status")
            << Contract::fromJson(json(R"({"client_id":1,"status":"arhivat"})")).statusLabel() << "arhivat";
        // PV and letter use different status keys ("trimis" and "trimisa"), each with its own
        // label.
        QTest::newRow("pv trimis") << ProcesVerbal::fromJson(json(R"({"client_id":1,"status":"trimis"})")).statusLabel()
                                   << "Trimis";
        QTest::newRow("adresa trimisa") << Adresa::fromJson(json(R"({"status":"trimisa"})")).statusLabel() << "Trimisă";
        QTest::newRow("adresa arhivata") << Adresa::fromJson(json(R"({"status":"arhivata"})")).statusLabel()
                                         << "Arhivată";
        // The draft label of DocumentMeu is "Draft", not Contract's "Ciornă", so labels are looked
        // up per record type.
        QTest::newRow("document meu draft")
            << DocumentMeu::fromJson(json(R"({"id":1,"abonat_id":1})")).statusLabel() << "Draft";
        QTest::newRow("conex act aditional")
            << DocumentConex::fromJson(json(R"({"contract_id":1,"tip_document":"act_aditional"})")).tipLabel()
            << "Act adițional";
        QTest::newRow("conex unknown kind")
            << DocumentConex::fromJson(json(R"({"contract_id":1,"tip_document":"memoriu"})")).tipLabel() << "memoriu";
        // toString joins tip and obiect with " — " whenever obiect is present, even empty. Only an
        // absent obiect gives tip alone, as the next two rows show.
        QTest::newRow("category with subject")
            << CategorieContract::fromJson(json(R"({"tip":"Service","obiect":"IT"})")).toString() << "Service — IT";
        QTest::newRow("category without subject")
            << CategorieContract::fromJson(json(R"({"tip":"Service"})")).toString() << "Service";
        QTest::newRow("category with empty subject")
            << CategorieContract::fromJson(json(R"({"tip":"Service","obiect":""})")).toString() << "Service — ";
        QTest::newRow("document meu raport")
            << DocumentMeu::fromJson(json(R"({"id":1,"abonat_id":1,"tip":"raport"})")).tipLabel() << "Raport";
        QTest::newRow("document meu unknown type")
            << DocumentMeu::fromJson(json(R"({"id":1,"abonat_id":1,"tip":"memoriu"})")).tipLabel() << "memoriu";
        QTest::newRow("template category")
            << TemplateGlobal::fromJson(json(R"({"id":1,"categorie":"instiintare"})")).categorieLabel()
            << "Înștiințare";
    }

    void labels()
    {
        QFETCH(QString, label);
        QFETCH(QString, expected);
        QCOMPARE(label, expected);
    }

    // Numeric fields of file records read text leniently, but unlike Contract's numbers a bad or
    // null size becomes 0, not none. extensie() is taken after the last dot and lower-cased:
    // "raport.final.DOCX" gives "docx". An absent tip defaults to "alt_document".
    void fileRecords()
    {
        const DocumentMeu doc = DocumentMeu::fromJson(
            json(R"({"id":"17","abonat_id":2,"fisier_dimensiune":"2048","fisier_nume":"raport.final.DOCX"})"));
        QCOMPARE(doc.id, 17);
        QCOMPARE(doc.fisierDimensiune, 2048);
        QCOMPARE(doc.extensie(), QStringLiteral("docx"));
        QCOMPARE(doc.tip, QStringLiteral("alt_document"));
        QCOMPARE(DocumentMeu::fromJson(json(R"({"id":1,"abonat_id":2,"fisier_dimensiune":"mare"})")).fisierDimensiune,
                 0);
        QCOMPARE(DocumentMeu::fromJson(json(R"({"id":1,"abonat_id":2,"fisier_dimensiune":null})")).fisierDimensiune, 0);
        // fisierNume of DocumentMeu is a plain string, so an absent name reads as a null QString.
        QCOMPARE(DocumentMeu::fromJson(json(R"({"id":1,"abonat_id":2})")).fisierNume, QString());

        // fisierNume of TemplatePersonal is optional, so an absent name is nullopt and extensie()
        // is empty.
        const TemplatePersonal personal = TemplatePersonal::fromJson(json(R"({"id":1,"abonat_id":2,"activ":1})"));
        QCOMPARE(personal.fisierNume, std::nullopt);
        QCOMPARE(personal.extensie(), QString());
        QVERIFY(personal.activ);

        // Integer 1 is read as true for activ above but as false for deja_clonat; only a JSON true
        // sets dejaClonat.
        QVERIFY(!TemplateGlobal::fromJson(json(R"({"id":1,"deja_clonat":1})")).dejaClonat);
        QVERIFY(TemplateGlobal::fromJson(json(R"({"id":1,"deja_clonat":true})")).dejaClonat);
    }

    // The extension is whatever follows the last dot, lower-cased. A name without a dot or ending
    // in a dot has none.
    void extensions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extensie");
        QTest::newRow("simple") << "a.pdf"
                                << "pdf";
        QTest::newRow("two dots upper case") << "contract.v2.DOCX"
                                             << "docx";
        QTest::newRow("no dot") << "README"
                                << "";
        QTest::newRow("ends in a dot") << "nume."
                                       << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void extensions()
    {
        QFETCH(QString, name);
        QFETCH(QString, extensie);
        QCOMPARE(FisierText::extensie(name), extensie);
    }

    // Below 1024 bytes the count is printed whole with "B". From 1024 it is divided by 1024 with
    // one decimal in KB, and from 1048576 in MB. The unit is chosen before rounding, so 1048575 /
    // 1024 = 1023.999 shows as "1024.0 KB".
    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.0 KB";
        QTest::newRow("1536") << qint64(1536) << "1.5 KB";
        QTest::newRow("1048575") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
        // 1024*1024*5/2 + 60000 = 2681440 bytes, which is 2.557 MB. This rounds to "2.6 MB", where
        // truncating would give "2.5 MB".
        QTest::newRow("rounded to nearest") << qint64(1024 * 1024 * 5 / 2 + 60000) << "2.6 MB";
    }

    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(FisierText::dimensiuneFormatata(bytes), text);
    }

    // The stored forms of a date: a day, a day with a time after "T" or a space, with a zone or
    // without; anything else is no date.
    void storedDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("day"); // invalid: not a date
        QTest::addColumn<QDateTime>("moment");
        // A text without a zone is expected to be local time, so its moment is compared with the
        // local start of the day or a local QDateTime.
        const QDate day(2025, 1, 31);
        const QDateTime midnight = day.startOfDay();
        QTest::newRow("day") << "2025-01-31" << day << midnight;
        QTest::newRow("day and midnight") << "2025-01-31 00:00:00" << day << midnight;
        QTest::newRow("ISO day and midnight") << "2025-01-31T00:00:00" << day << midnight;
        QTest::newRow("a time of day") << "2025-01-31 18:30:00" << day << QDateTime(day, QTime(18, 30));
        QTest::newRow("a time with milliseconds")
            << "2025-01-31T18:30:00.250" << day << QDateTime(day, QTime(18, 30, 0, 250));
        // 23:30 at -02:00 is 01:30 UTC on the next day, so the day read is 2 March, not 1 March.
        QTest::newRow("a zone: the day in UTC")
            << "2025-03-01T23:30:00-02:00" << QDate(2025, 3, 2) << QDateTime(QDate(2025, 3, 2), QTime(1, 30), Qt::UTC);
        QTest::newRow("UTC mark") << "2025-12-31T23:59:59Z" << QDate(2025, 12, 31)
                                  << QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59), Qt::UTC);
        // Each remaining row must read as no date at all: an impossible day or hour, extra
        // characters, another order or width of fields, year zero, or empty text.
        QTest::newRow("impossible day") << "2025-02-30" << QDate() << QDateTime();
        QTest::newRow("impossible time") << "2025-01-31 25:00:00" << QDate() << QDateTime();
        QTest::newRow("trailing text") << "2025-01-31x" << QDate() << QDateTime();
        QTest::newRow("words after a space") << "2025-01-31 seara" << QDate() << QDateTime();
        QTest::newRow("day first") << "31/01/2025" << QDate() << QDateTime();
        QTest::newRow("one-digit month") << "2025-1-31" << QDate() << QDateTime();
        QTest::newRow("letters for the year") << "abcd-01-31" << QDate() << QDateTime();
        QTest::newRow("year zero") << "0000-01-31" << QDate() << QDateTime();
        QTest::newRow("empty") << "" << QDate() << QDateTime();
    }

    // read() must succeed exactly when the row expects a valid day, and dayOf() must agree with
    // it. The moment is compared only when reading succeeded.
    void storedDates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, day);
        QFETCH(QDateTime, moment);
        const std::optional<StoredDate> read = StoredDate::read(text);
        QCOMPARE(read.has_value(), day.isValid());
        QCOMPARE(StoredDate::dayOf(text), day.isValid() ? std::optional(day) : std::nullopt);
        if (read) {
            QCOMPARE(read->day, day);
            QCOMPARE(read->moment, moment);
        }
    }

    // toate() holds 18 types with "alt_document" last. personale() holds 17, none of which is
    // "alt_document", and its second entry is labelled "Proces-verbal".
    void typeVocabularies()
    {
        QCOMPARE(TipuriDocument::toate().size(), 18);
        QCOMPARE(TipuriDocument::toate().constLast().key, QStringLiteral("alt_document"));
        QCOMPARE(TipuriDocument::personale().size(), 17);
        QCOMPARE(TipuriDocument::personale().at(1).label, QStringLiteral("Proces-verbal"));
        for (const auto &tip : TipuriDocument::personale())
            QVERIFY(tip.key != QStringLiteral("alt_document"));
    }
};

// Runs the test object without creating a QApplication, matching the fact that these tests build
// records only.
QTEST_APPLESS_MAIN(RecordsTest)
#include "records_test.moc"
