// Loading a document's content: saved content read back with its signature block, or the
// sections assembled from the attached modules; and the content written for saving.

#include "engine_fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using EngineFixtures::object;

namespace {

// Shared records: the contract has a client and aplica_semnatura 1, the pv has no signature flags,
// and the letter has aplica_semnatura true but no client.
const QJsonObject kContract = object(R"({"id": 1, "client_id": 3, "numar_contract": "12/2025", "titlu": "T",
    "data_inceput": "2025-03-05", "aplica_semnatura": 1})");
const QJsonObject kPvUnsigned = object(R"({"id": 2, "client_id": 3, "numar_pv": "PV-7", "data_pv": "2025-04-02"})");
const QJsonObject kAdresa = object(R"({"id": 3, "numar_adresa": "A/44", "subiect": "S", "data_adresa": "2025-05-06",
    "aplica_semnatura": true})");
const QJsonObject kClient = object(R"({"id": 3, "denumire": "SC Alfa SRL"})");

QJsonArray array(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).array();
}

// Builds the block a contract is expected to carry; prestator and beneficiarFunctie are fixed and
// the rest varies per row.
SignatureBlock contractBlock(const QString &beneficiar, bool semnatura, bool stampila)
{
    return {.prestator = "PRESTATORUL DE SERVICII INFORMATICE,",
            .beneficiar = beneficiar,
            .beneficiarFunctie = "Director,",
            .aplicaSemnatura = semnatura,
            .aplicaStampila = stampila};
}

} // namespace

// Shown by QCOMPARE when two blocks differ.
char *toString(const SignatureBlock &block)
{
    // QTest::toString returns a buffer allocated with new[], which QCOMPARE prints and then frees.
    return QTest::toString(
        QStringLiteral("{%1 | %2 | %3 | %4 | %5 | semnătură %6 | ștampilă %7}")
            .arg(block.prestator, block.beneficiar, block.beneficiarFunctie, block.semnatar, block.functie)
            .arg(block.aplicaSemnatura)
            .arg(block.aplicaStampila));
}

// Lets SignatureBlock and ContentSections be used as QTest data columns and read back with QFETCH.
Q_DECLARE_METATYPE(SignatureBlock)
Q_DECLARE_METATYPE(ContentSections)

class DocumentContentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initialSignatures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QJsonObject>("client");
        QTest::addColumn<SignatureBlock>("block");
        // A contract takes its beneficiary from the client's denumire. Its record's
        // aplica_semnatura 1 is expected to set both the signature and the stamp flags.
        QTest::newRow("contract with client, signed")
            << "contract" << kContract << kClient << contractBlock("SC Alfa SRL", true, true);
        // With an empty client object, the beneficiary is expected to be empty while the
        // contract's other texts stay.
        QTest::newRow("contract without client")
            << "contract" << kContract << QJsonObject() << contractBlock("", true, true);
        // A pv with no flags in its record is expected to get a shorter prestator text and both
        // flags false.
        QTest::newRow("pv, not signed") << "pv" << kPvUnsigned << kClient
                                        << SignatureBlock{.prestator = "PRESTATORUL,",
                                                          .beneficiar = "SC Alfa SRL",
                                                          .beneficiarFunctie = "Director,"};
        // A letter is expected to fill only semnatar and functie and to leave the contract-style
        // texts empty.
        QTest::newRow("letter, signed") << "adresa" << kAdresa << QJsonObject()
                                        << SignatureBlock{.semnatar = "",
                                                          .functie = "Director,",
                                                          .aplicaSemnatura = true,
                                                          .aplicaStampila = true};
    }
    void initialSignatures()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonObject, record);
        QFETCH(QJsonObject, client);
        QFETCH(SignatureBlock, block);
        QCOMPARE(EngineFixtures::source(kind, record, client).initialSignatures(), block);
    }

    void savedContent_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonArray>("saved");
        QTest::addColumn<ContentSections>("sections");
        QTest::addColumn<SignatureBlock>("block");

        const ContentSection a = object(R"({"titlu": "A", "continut": "text A", "modul_id": 4})");
        const ContentSection b = object(R"({"titlu": "B", "continut": "text B", "modul_id": 5, "nota": [1, 2]})");

        // Sections come back in order with every key, including "nota". The "_semnatari" entry
        // supplies the whole block and is not returned as a section.
        QTest::newRow("sections then signatories")
            << "contract" << array(R"([{"titlu": "A", "continut": "text A", "modul_id": 4},
                         {"titlu": "B", "continut": "text B", "modul_id": 5, "nota": [1, 2]},
                         {"_semnatari": true, "prestator": "P", "beneficiar": "B SRL", "beneficiar_functie": "Admin",
                          "aplica_semnatura": true, "aplica_stampila": true}])")
            << ContentSections{a, b}
            << SignatureBlock{.prestator = "P",
                              .beneficiar = "B SRL",
                              .beneficiarFunctie = "Admin",
                              .aplicaSemnatura = true,
                              .aplicaStampila = true};
        // Once a signatories entry exists, a flag missing from it is expected to be false. The
        // record's flags are not used, while beneficiar is taken from the entry.
        QTest::newRow("only the signatories entry")
            << "contract" << array(R"([{"_semnatari": true, "beneficiar": "Altul"}])") << ContentSections{}
            << contractBlock("Altul", false, false);
        // Without a signatories entry, the initial block, including the record's flags, is
        // expected unchanged.
        QTest::newRow("no signatories entry keeps the initial block and the record's flags")
            << "contract" << array(R"([{"titlu": "A", "continut": "text A", "modul_id": 4}])") << ContentSections{a}
            << contractBlock("SC Alfa SRL", true, true);
        // The string "true" and the number 1 do not count as true, so both flags come out false.
        QTest::newRow("only boolean true applies")
            << "contract" << array(R"([{"_semnatari": true, "aplica_semnatura": "true", "aplica_stampila": 1}])")
            << ContentSections{} << contractBlock("SC Alfa SRL", false, false);
        // Only a boolean true "_semnatari" marks the signatories entry; here the object is
        // expected to stay a section with its mark kept.
        QTest::newRow("a mark that is not boolean true is a section")
            << "contract" << array(R"([{"_semnatari": 1, "titlu": "X"}])")
            << ContentSections{object(R"({"_semnatari": 1, "titlu": "X"})")}
            << contractBlock("SC Alfa SRL", true, true);
        // null and 7 leave prestator and beneficiar at their initial texts. The empty string is
        // text, so it replaces "Director,", and the missing flags make both false.
        QTest::newRow("texts that are not text keep the initial ones")
            << "contract"
            << array(R"([{"_semnatari": true, "prestator": null, "beneficiar": 7, "beneficiar_functie": ""}])")
            << ContentSections{}
            << SignatureBlock{.prestator = "PRESTATORUL DE SERVICII INFORMATICE,", .beneficiar = "SC Alfa SRL"};
        // Only the first marked entry is read. The second is kept as a section, still carrying its
        // "_semnatari" key.
        QTest::newRow("the first signatories entry counts, a second stays a section")
            << "contract"
            << array(R"([{"_semnatari": true, "prestator": "Primul"}, {"_semnatari": true, "prestator": "Al doilea"}])")
            << ContentSections{object(R"({"_semnatari": true, "prestator": "Al doilea"})")}
            << SignatureBlock{.prestator = "Primul", .beneficiar = "SC Alfa SRL", .beneficiarFunctie = "Director,"};
        // Position does not matter. Here only aplica_stampila is set, so aplicaSemnatura is
        // expected false.
        QTest::newRow("the signatories entry may come first")
            << "contract"
            << array(
                   R"([{"_semnatari": true, "aplica_stampila": true}, {"titlu": "A", "continut": "text A", "modul_id": 4}])")
            << ContentSections{a}
            << SignatureBlock{.prestator = "PRESTATORUL DE SERVICII INFORMATICE,",
                              .beneficiar = "SC Alfa SRL",
                              .beneficiarFunctie = "Director,",
                              .aplicaStampila = true};
        // The number and the string in the array are dropped; only the object is read.
        QTest::newRow("elements that are not objects are left out")
            << "contract" << array(R"([3, "x", {"titlu": "A", "continut": "text A", "modul_id": 4}])")
            << ContentSections{a} << contractBlock("SC Alfa SRL", true, true);
        // For a letter, prestator is expected to be ignored, and only semnatar, functie and the
        // flags are read from the entry.
        QTest::newRow("letter reads its own keys only")
            << "adresa"
            << array(R"([{"_semnatari": true, "semnatar": "Ana Pop", "functie": "Primar", "prestator": "ignorat",
                          "aplica_semnatura": false}])")
            << ContentSections{}
            << SignatureBlock{.semnatar = "Ana Pop", .functie = "Primar", .aplicaSemnatura = false};
    }
    void savedContent()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonArray, saved);
        QFETCH(ContentSections, sections);
        QFETCH(SignatureBlock, block);
        // Letters are built without a client, matching the initialSignatures rows, so a letter's
        // initial block has no beneficiary.
        const DocumentSource source = EngineFixtures::source(kind, kind == u"adresa" ? kAdresa : kContract,
                                                             kind == u"adresa" ? QJsonObject() : kClient);
        // This module's placeholder would give the contract number if it were filled. Because
        // every row expects only the saved sections, modules must go unused when saved content
        // exists.
        const QJsonArray modules =
            array(R"([{"titlu": "Nefolosit", "continut": "{{numar_contract}}", "modul_id": 9}])");

        const ContentLoad load = source.loadContent(saved, modules);
        // Every row has at least one entry, so the content is expected to be read from the saved
        // list.
        QVERIFY(load.fromSaved);
        QCOMPARE(load.content.sections, sections);
        QCOMPARE(load.content.semnatari, block);
    }

    void sectionTexts()
    {
        const ContentSection bare = object(R"({"modul_id": 3})");
        // A missing key reads as an empty title and body.
        QCOMPARE(ContentSectionText::title(bare), QString());
        QCOMPARE(ContentSectionText::body(bare), QString());
        // A number or null where text is expected also reads as empty.
        const ContentSection numeric = object(R"({"titlu": 5, "continut": null})");
        QCOMPARE(ContentSectionText::title(numeric), QString());
        QCOMPARE(ContentSectionText::body(numeric), QString());
    }

    void assembly_data()
    {
        QTest::addColumn<std::optional<QJsonArray>>("saved");
        QTest::addColumn<QJsonArray>("modules");
        QTest::addColumn<ContentSections>("sections");

        // The four modules cover the cases of assembly. A known placeholder is filled and an
        // unknown one is written as [name]. A missing titlu or continut becomes "". modul_id falls
        // back to "id" when it is missing or null, and stays null when there is no id either.
        const QJsonArray modules = array(R"([
            {"titlu": "Părți", "continut": "Între {{client_denumire}} și {{necunoscut}}", "modul_id": 11, "id": 90},
            {"continut": "Nr. {{numar_contract}}", "id": 12},
            {"titlu": "Gol", "modul_id": null, "id": 13},
            {"titlu": "Fără id"}])");
        // Only titlu, continut and modul_id are kept; for example, module 11's own "id" 90 is
        // dropped.
        const ContentSections assembled{
            object(R"({"titlu": "Părți", "continut": "Între SC Alfa SRL și [necunoscut]", "modul_id": 11})"),
            object(R"({"titlu": "", "continut": "Nr. 12/2025", "modul_id": 12})"),
            object(R"({"titlu": "Gol", "continut": "", "modul_id": 13})"),
            object(R"({"titlu": "Fără id", "continut": "", "modul_id": null})")};
        QTest::newRow("nothing saved") << std::optional<QJsonArray>() << modules << assembled;
        // An empty saved list is expected to count as nothing saved, so the modules are assembled.
        QTest::newRow("saved content is an empty list")
            << std::optional<QJsonArray>(QJsonArray()) << modules << assembled;
        QTest::newRow("no modules either") << std::optional<QJsonArray>() << QJsonArray() << ContentSections{};
        QTest::newRow("entries that are not objects are left out")
            << std::optional<QJsonArray>() << array(R"([null, {"titlu": "A", "continut": "a", "modul_id": 1}])")
            << ContentSections{object(R"({"titlu": "A", "continut": "a", "modul_id": 1})")};
    }
    void assembly()
    {
        QFETCH(std::optional<QJsonArray>, saved);
        QFETCH(QJsonArray, modules);
        QFETCH(ContentSections, sections);
        const DocumentSource source = EngineFixtures::source("contract", kContract, kClient);
        const ContentLoad load = source.loadContent(saved, modules);
        QVERIFY(!load.fromSaved);
        QCOMPARE(load.content.sections, sections);
        // Assembled content is expected to carry the block from initialSignatures unchanged.
        QCOMPARE(load.content.semnatari, source.initialSignatures());
    }

    void savedContentIsNotFilledAgain()
    {
        // A placeholder the user typed into saved content stays literal, and modules attached
        // after the save do not appear.
        const DocumentSource source = EngineFixtures::source("contract", kContract, kClient);
        const QJsonArray saved = array(R"([{"titlu": "A", "continut": "{{numar_contract}}", "modul_id": 1}])");
        const QJsonArray modules = array(R"([{"titlu": "A", "continut": "x", "modul_id": 1},
                                             {"titlu": "Nou", "continut": "y", "modul_id": 2}])");
        const ContentLoad load = source.loadContent(saved, modules);
        QCOMPARE(load.content.sections,
                 ContentSections{object(R"({"titlu": "A", "continut": "{{numar_contract}}", "modul_id": 1})")});
    }

    void writtenForSaving_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonObject>("entry");
        QTest::newRow("contract")
            << "contract"
            << object(R"({"_semnatari": true, "prestator": "P", "beneficiar": "B", "beneficiar_functie": "F",
                          "aplica_semnatura": true, "aplica_stampila": false})");
        QTest::newRow("pv")
            << "pv" << object(R"({"_semnatari": true, "prestator": "P", "beneficiar": "B", "beneficiar_functie": "F",
                          "aplica_semnatura": true, "aplica_stampila": false})");
        QTest::newRow("letter")
            << "adresa" << object(R"({"_semnatari": true, "semnatar": "S", "functie": "Fn", "aplica_semnatura": true,
                          "aplica_stampila": false})");
    }
    void writtenForSaving()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonObject, entry);
        // The "extra" key must survive writing, so the test shows sections are written with every
        // key they have.
        const ContentSections sections{object(R"({"titlu": "A", "continut": "a", "modul_id": 1, "extra": "k"})")};
        // The block fills both the contract texts and the letter texts, so each row shows which
        // keys its kind writes.
        const DocumentContent content{sections,
                                      {.prestator = "P",
                                       .beneficiar = "B",
                                       .beneficiarFunctie = "F",
                                       .semnatar = "S",
                                       .functie = "Fn",
                                       .aplicaSemnatura = true}};
        const DocumentType documentKind = EngineFixtures::source(kind, kind == u"pv"       ? kPvUnsigned
                                                                       : kind == u"adresa" ? kAdresa
                                                                                           : kContract)
                                              .kind();
        const QJsonArray written = content.toJson(documentKind);
        // Expected output is the section first and the signatories entry last. The entry always
        // carries both flags, and each kind writes only its own text keys.
        QCOMPARE(written.size(), 2);
        QCOMPARE(written.at(0).toObject(), sections.first());
        QCOMPARE(written.at(1).toObject(), entry);

        // Read back over a different initial block, the same content comes out.
        const DocumentContent reread = DocumentContent::fromSaved(written, documentKind, {});
        QCOMPARE(reread.sections, sections);
        QCOMPARE(reread.toJson(documentKind), written);
    }

    void aSecondSignatoriesEntryStaysASectionThroughSaving()
    {
        const QJsonArray saved = array(R"([{"_semnatari": true, "prestator": "Primul"},
                                          {"_semnatari": true, "prestator": "Al doilea", "titlu": "T"}])");
        // The second marked entry is kept as a section here, as in the savedContent row.
        const DocumentContent loaded = DocumentContent::fromSaved(saved, DocumentType::Contract, {});

        const DocumentContent reloaded =
            DocumentContent::fromSaved(loaded.toJson(DocumentType::Contract), DocumentType::Contract, {});
        QCOMPARE(reloaded.semnatari, loaded.semnatari);
        // After a save and reload, the second section is expected back without its "_semnatari"
        // mark, while the first entry's block is unchanged.
        QCOMPARE(reloaded.sections, ContentSections{object(R"({"prestator": "Al doilea", "titlu": "T"})")});
    }
};

QTEST_GUILESS_MAIN(DocumentContentTest)
#include "document_content_test.moc"
