// The exports of a preview written on the Desktop: names, replacement of an earlier export,
// the values each kind puts in its Word file, and a Desktop that cannot be created.

#include "engine_fixtures.h"
#include "external_tools.h"
#include "models/app_error.h"
#include "platform/document_exports.h"
#include "scripted_system.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using EngineFixtures::object;
using EngineFixtures::sections;

namespace {

// The tests expect every export under USERPROFILE followed by \Desktop, so this must match the
// profile inserted by WindowsMachine; each expected path below is built from it.
const QString kDesktop = "C:\\Users\\office\\Desktop";

// A scripted system and the Windows platform built on it. The declaration order matters: platform
// is initialised from system, so system must come first. USERPROFILE is inserted in the
// constructor body, after both members exist.
struct WindowsMachine {
    ScriptedSystem system;
    WindowsDesktop platform{system};
    WindowsMachine() { system.environment.insert("USERPROFILE", "C:\\Users\\office"); }
};

} // namespace

class DocumentExportsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pdfOnTheDesktop()
    {
        // The exported PDF's text is read back with pdftotext further down.
        SCRIVELA_REQUIRE_TOOLS("pdftotext");
        WindowsMachine machine;
        const DocumentSource source = EngineFixtures::source(
            "contract", object(R"({"client_id": 3, "numar_contract": "12/2025", "data_inceput": "2025-03-01"})"));
        // Each call exports one section titled "T" with the given text and the source's initial
        // signatures. Only the text differs, so both calls name the file from the same
        // numar_contract.
        const auto exportWith = [&](const QString &text) {
            return DocumentExports::writePdf(machine.platform, source,
                                             {sections({{"T", text}}), source.initialSignatures()}, {},
                                             DocumentFonts::load());
        };
        const QString path = exportWith("prima variantă");
        // The number "12/2025" gives "Contract_12_2025.pdf": its slash becomes an underscore, so
        // the number cannot open a subfolder.
        QCOMPARE(path, kDesktop + "\\Contract_12_2025.pdf");
        // The export creates the Desktop folder in the scripted system before it writes.
        QVERIFY(machine.system.directories.contains(kDesktop));
        // A second print replaces the first file.
        QCOMPARE(exportWith("a doua variantă"), path);
        // A single stored file after two exports shows that the second overwrote the first under
        // the same name rather than adding a copy.
        QCOMPARE(machine.system.files.size(), 1);
        // The bytes exist only in the scripted file map, so they are written to a real temporary
        // file for pdftotext.
        const QString text = ExternalTools::pdfText(saved(machine.system.files.value(path), "export.pdf"));
        // The text check proves the content was replaced, not just the name reused.
        QVERIFY2(text.contains("a doua variantă") && !text.contains("prima variantă"), qPrintable(text));
    }

    void desktopCannotBeCreated()
    {
        WindowsMachine machine;
        // Directory creation for the Desktop is scripted to fail, which every export needs first.
        machine.system.uncreatableDirectories.insert(kDesktop);
        const DocumentSource source = EngineFixtures::source("pv", object(R"({"client_id": 3, "numar_pv": "1"})"));
        // Both writers must throw AppError even with empty sections and signatures, because the
        // failure comes before any content matters.
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 DocumentExports::writePdf(machine.platform, source, {}, {}, DocumentFonts::load()));
        QVERIFY_THROWS_EXCEPTION(AppError, DocumentExports::writeWord(machine.platform, source, {}));
        // An empty file map shows that neither writer stores anything once the Desktop cannot be
        // made.
        QVERIFY(machine.system.files.isEmpty());
    }

    void wordOnTheDesktop_data()
    {
        QTest::addColumn<QString>("kind");
        // One row per document kind: the source record, its client, the file name writeWord must
        // return, the text that must open a w:t element, and the name that must fill one whole w:t
        // element.
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QJsonObject>("client");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("numberLine");
        QTest::addColumn<QString>("clientName");
        const QJsonObject beta = object(R"({"id": 4, "denumire": "SC Beta SRL"})");
        QTest::newRow("contract 7/2025")
            << "contract"
            << object(
                   R"({"client_id": 4, "numar_contract": "7/2025", "data_inregistrare": "2025-02-03", "data_inceput": "2025-01-01"})")
            << beta << "Contract_7_2025.docx"
            << "NR: 7/2025 din 03-02-2025"
            << "SC Beta SRL";
        // With no data_inregistrare the contract is dated by data_inceput: "2025-01-01" is shown
        // as "01-01-2025".
        QTest::newRow("contract dated by its start")
            << "contract" << object(R"({"client_id": 4, "numar_contract": "8", "data_inceput": "2025-01-01"})") << beta
            << "Contract_8.docx"
            << "NR: 8 din 01-01-2025"
            << "SC Beta SRL";
        // The PV number "PV/3" becomes "PV_3", prefixed with "PV_", and data_pv is shown day first
        // with dashes.
        QTest::newRow("pv") << "pv" << object(R"({"client_id": 4, "numar_pv": "PV/3", "data_pv": "2025-04-02"})")
                            << beta << "PV_PV_3.docx"
                            << "NR: PV/3 din 02-04-2025"
                            << "SC Beta SRL";
        // A letter shows its date with dots ("06.05.2025") unlike contracts and PVs, and with an
        // empty client the destinatar fills the client name.
        QTest::newRow("letter without client")
            << "adresa"
            << object(R"({"numar_adresa": "44/A", "data_adresa": "2025-05-06", "destinatar": "Primăria Cluj"})")
            << QJsonObject() << "Adresa_44_A.docx"
            << "NR: 44/A din 06.05.2025"
            << "Primăria Cluj";
        // With a client present, the client's denumire wins over the destinatar, and a date that
        // is not ISO ("x") passes through unchanged.
        QTest::newRow("letter to a client")
            << "adresa" << object(R"({"client_id": 4, "numar_adresa": "1", "data_adresa": "x", "destinatar": "D"})")
            << beta << "Adresa_1.docx"
            << "NR: 1 din x"
            << "SC Beta SRL";
        // Backslashes and the colon each become an underscore in the file name, so the file stays
        // directly on the Desktop, while the number line keeps them as written; no date leaves
        // nothing after "din ".
        QTest::newRow("hostile number") << "contract"
                                        << object(R"({"client_id": 4, "numar_contract": "..\\..\\Windows\\x:y"})")
                                        << beta << "Contract_.._.._Windows_x_y.docx"
                                        << "NR: ..\\..\\Windows\\x:y din "
                                        << "SC Beta SRL";
    }
    void wordOnTheDesktop()
    {
        SCRIVELA_REQUIRE_TOOLS("unzip");
        QFETCH(QString, kind);
        QFETCH(QJsonObject, record);
        QFETCH(QJsonObject, client);
        QFETCH(QString, fileName);
        QFETCH(QString, numberLine);
        QFETCH(QString, clientName);
        WindowsMachine machine;
        const DocumentSource source = EngineFixtures::source(kind, record, client);
        // writeWord returns only the file name, while writePdf returns the full path.
        QCOMPARE(DocumentExports::writeWord(machine.platform, source, sections({{"Titlu", "Rând"}})), fileName);
        const QString path = kDesktop + "\\" + fileName;
        // Exactly one file is stored, and it is at the expected Desktop path.
        QCOMPARE(machine.system.files.keys(), QStringList{path});

        const QString docx = saved(machine.system.files.value(path), "export.docx");
        // unzip -p prints that single part of the package to standard output.
        const QString xml = QString::fromUtf8(ExternalTools::run("unzip", {"-p", docx, "word/document.xml"}).out);
        // Matching after ">" requires numberLine to start a text element; the client name must
        // also end one, so it fills its run exactly.
        QVERIFY2(xml.contains(">" + numberLine), qPrintable(numberLine));
        QVERIFY2(xml.contains(">" + clientName + "</w:t>"), qPrintable(clientName));
        QVERIFY(xml.contains(">Rând</w:t>"));
    }

private:
    // Writes the bytes to a file under the test's temporary folder and returns its path. Reusing a
    // name overwrites the earlier file.
    QString saved(const QByteArray &bytes, const QString &name)
    {
        QString path = m_folder.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

    // Lives as long as the test object, so every file saved through it is removed together at the
    // end.
    QTemporaryDir m_folder;
};

QTEST_MAIN(DocumentExportsTest)
#include "document_exports_test.moc"
