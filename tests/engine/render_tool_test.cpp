// scrivela-render as a user runs it: documents from backend-shaped files, and a clear message
// with a non-zero exit for every kind of bad input.

#include "engine_fixtures.h"
#include "external_tools.h"
#include "test_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the built scrivela-render binary, found through SCRIVELA_RENDER_BIN, as a separate process
// against JSON and PNG files that initTestCase writes once into a temporary folder shared by every
// test function. Successful runs are judged from the outside: text extracted with pdftotext, the
// image list from pdfimages, and word/document.xml unpacked from the DOCX with unzip. The
// functions that need those tools first call SCRIVELA_REQUIRE_TOOLS. Failing runs are judged by
// exit code, 2 for command-line misuse and 1 for unusable files in these tables, and by a
// "scrivela-render: " message on stderr. runTool maps bare file names onto the folder, so the
// tables can name fixtures directly. Batch mode feeds a file of one JSON job per line.
const QString kTool = QStringLiteral(SCRIVELA_RENDER_BIN);

} // namespace

class RenderToolTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Every fixture lives in m_folder for the whole run. Output names are derived from data
        // tags so that rows never overwrite each other.
        QVERIFY(m_folder.isValid());
        // aplica_semnatura is 1 here, which the first rendersDocuments row relies on to draw an
        // image. The non-ASCII title checks that UTF-8 survives.
        write("contract.json", R"({"id": 5, "client_id": 3, "numar_contract": "12/2025", "titlu": "Mentenanță",
            "data_inregistrare": "2025-03-01", "data_inceput": "2025-03-01", "valoare_totala": 1234.5,
            "aplica_semnatura": 1})");
        // This record has no signature flag and its client_id matches no --client file in the rows
        // that use it. The "unsigned record" row expects blank underscores where client values go.
        write("contract-unsigned.json",
              R"({"id": 5, "client_id": 3, "numar_contract": "13", "data_inceput": "2025-03-01"})");
        write("pv.json",
              R"({"id": 2, "client_id": 3, "numar_pv": "PV-7", "titlu": "Predare martie", "data_pv": "2025-04-02",
            "perioada_referinta_luna": 3, "perioada_referinta_an": 2025})");
        write("adresa.json", R"({"id": 3, "numar_adresa": "A/44", "subiect": "Notificare", "data_adresa": "2025-05-06",
            "destinatar": "Primăria Cluj"})");
        write("client.json", R"({"id": 3, "denumire": "SC Alfa SRL", "adresa": "Str. Mare 1", "judet": "Cluj"})");
        // The two modules use the keys modul_id and id respectively. The second module's
        // placeholders include one with no known value, which the first row expects rendered as
        // "[necunoscut]".
        write("modules.json",
              R"([{"modul_id": 1, "titlu": "Părți", "continut": "Între {{client_denumire}} ({{client_adresa}})."},
            {"id": 2, "titlu": "Preț", "continut": "{{valoare_totala}} {{moneda}} {{perioada_referinta}} {{necunoscut}}"}])");
        // This has the {success, data} envelope shape. The pv row expects the module list to be
        // taken from data.
        write("modules-envelope.json",
              R"({"success": true, "data": [{"modul_id": 1, "titlu": "Unic", "continut": "{{numar_pv}}"}]})");
        // Saved content is a list of blocks plus a _semnatari block. That block carries signer
        // labels and signature and stamp flags, and in the second row these override the record's
        // aplica_semnatura.
        write("content.json", R"([{"titlu": "Salvat", "continut": "Text {{client_denumire}} salvat", "modul_id": 1},
            {"_semnatari": true, "prestator": "FURNIZOR,", "beneficiar": "Alt Beneficiar", "beneficiar_functie": "Admin,",
             "aplica_semnatura": false, "aplica_stampila": true}])");
        write("content-signed.json", R"([{"titlu": "S", "continut": "x", "modul_id": 1},
            {"_semnatari": true, "aplica_semnatura": true, "aplica_stampila": false}])");
        write("letter-content.json", R"([{"titlu": "S", "continut": "x"},
            {"_semnatari": true, "semnatar": "Ana Ionescu", "functie": "Primar,"}])");
        // Truncated JSON. The next three files are valid JSON but each breaks one rule: no
        // client_id, a number for the contract number, and a number for the client's name.
        write("broken.json", R"({"id": 5, "client_id": )");
        write("no-client-id.json", R"({"id": 5, "numar_contract": "1"})");
        write("text-number.json", R"({"client_id": 3, "numar_contract": 12})");
        write("bad-client.json", R"({"id": 3, "denumire": 5})");
        write("list.json", "[]");
        write("object.json", "{}");
        // Text under a .png name, so that decoding as an image fails.
        write("not-an-image.png", "nu este o imagine");
        // Solid-colour PNGs generated by TestFiles. Only their presence in the PDF is counted, not
        // their look.
        writeBytes("semnatura.png", TestFiles::solidPng({200, 100}, Qt::blue));
        writeBytes("stampila.png", TestFiles::solidPng({100, 100}, Qt::red));
    }

    void rendersDocuments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("pdfTexts");
        QTest::addColumn<int>("images");
        // Snippets are expected in this order. The placeholder values come from client.json,
        // 1234.5 is printed as "1234.50", and placeholders without a value appear in brackets.
        QTest::newRow("contract assembled from its modules, signed by the record's flag")
            << QStringList{"--kind",    "contract",     "--record",    "contract.json", "--client",   "client.json",
                           "--modules", "modules.json", "--semnatura", "semnatura.png", "--stampila", "stampila.png"}
            << QStringList{"Contract prestări servicii informatice",
                           "NR: 12/2025 din 01.03.2025",
                           "Părți",
                           "Între SC Alfa SRL (Str. Mare 1, Cluj).",
                           "Preț",
                           "1234.50 RON [perioada_referinta] [necunoscut]",
                           "PRESTATORUL DE SERVICII INFORMATICE,",
                           "BENEFICIAR,",
                           "SC Alfa SRL",
                           "Pagina 1 din 1"}
            << 1;
        // Saved content is used as stored: its placeholder stays literal, and the signer labels
        // come from the _semnatari block. Because that block turns the signature off and the stamp
        // on, one image is expected.
        QTest::newRow("contract from saved content, stamp only")
            << QStringList{"--kind",    "contract",     "--record",    "contract.json", "--client",   "client.json",
                           "--content", "content.json", "--semnatura", "semnatura.png", "--stampila", "stampila.png"}
            << QStringList{"Salvat", "Text {{client_denumire}} salvat", "FURNIZOR,", "BENEFICIAR,", "Alt Beneficiar",
                           "Admin,"}
            << 1;
        // Flags that ask for a signature without any image files still render, just with no
        // images.
        QTest::newRow("flags set but no images given")
            << QStringList{"--kind", "contract", "--record", "contract.json", "--content", "content-signed.json"}
            << QStringList{"NR: 12/2025 din 01.03.2025", "BENEFICIAR,"} << 0;
        // This record is not signed, so even with both images given none is drawn.
        QTest::newRow("unsigned record draws no image")
            << QStringList{"--kind",     "contract",     "--record",    "contract-unsigned.json",
                           "--modules",  "modules.json", "--semnatura", "semnatura.png",
                           "--stampila", "stampila.png"}
            << QStringList{"NR: 13 din 01.03.2025", "Între ____________________ (____________________)."} << 0;
        QTest::newRow("pv from a get_module answer")
            << QStringList{"--kind",   "pv",          "--record",  "pv.json",
                           "--client", "client.json", "--modules", "modules-envelope.json"}
            << QStringList{"Predare martie", "Nr. PV-7 din 02.04.2025", "Unic", "PV-7", "PRESTATORUL,"} << 0;
        QTest::newRow("letter") << QStringList{"--kind",      "adresa",    "--record",
                                               "adresa.json", "--content", "letter-content.json"}
                                << QStringList{"Destinatar:", "Primăria Cluj", "Nr. A/44",   "din 06.05.2025",
                                               "Notificare",  "Primar,",       "Ana Ionescu"}
                                << 0;
        // An empty saved-content list is expected to fall back to the initial block, with its
        // default signer labels such as "Director,".
        QTest::newRow("empty saved content falls back to the initial block")
            << QStringList{"--kind",   "contract",    "--record",  "contract.json",
                           "--client", "client.json", "--content", "list.json"}
            << QStringList{"PRESTATORUL DE SERVICII INFORMATICE,", "BENEFICIAR,", "SC Alfa SRL", "Director,"} << 0;
    }
    void rendersDocuments()
    {
        SCRIVELA_REQUIRE_TOOLS("pdftotext", "pdfimages", "unzip");
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, pdfTexts);
        QFETCH(int, images);
        // Spaces in the data tag become '-' to make a file name per row.
        const QString pdf = path(QStringLiteral("out-%1.pdf").arg(QTest::currentDataTag()).replace(u' ', u'-'));
        const QString docx = path(QStringLiteral("out-%1.docx").arg(QTest::currentDataTag()).replace(u' ', u'-'));
        const ExternalTools::Outcome outcome = runTool(arguments + QStringList{"--pdf", pdf, "--docx", docx});
        QVERIFY2(outcome.exitCode == 0, outcome.err.constData());
        // The tool must report the PDF path on stdout.
        QVERIFY(QString::fromUtf8(outcome.out).contains(pdf));

        const QString text = ExternalTools::pdfText(pdf);
        // Each search starts after the previous match, so the snippets must appear in table order.
        // A document with all the text in the wrong order fails.
        qsizetype from = 0;
        for (const QString &snippet : pdfTexts) {
            const qsizetype at = text.indexOf(snippet, from);
            QVERIFY2(at >= 0, qPrintable(QStringLiteral("„%1” missing in:\n%2").arg(snippet, text)));
            from = at + snippet.size();
        }
        const QStringList imageList =
            QString::fromUtf8(ExternalTools::run("pdfimages", {"-list", pdf}).out).split(u'\n', Qt::SkipEmptyParts);
        // pdfimages -list prints two header lines, then one line per image. For example, three
        // non-empty lines mean one image.
        QCOMPARE(imageList.size() - 2, images); // two heading lines
        const QString documentXml =
            QString::fromUtf8(ExternalTools::run("unzip", {"-p", docx, "word/document.xml"}).out);
        QVERIFY(documentXml.contains("Contract prestări servicii informatice"));
    }

    void wordFileTakesTheKindsValues_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("texts");
        // In the Word file, contract and PV dates use dashes while the letter keeps dots. The PV's
        // reference month 3 of 2025 is expected as "Martie 2025".
        QTest::newRow("contract") << QStringList{"--kind",   "contract",    "--record",  "contract.json",
                                                 "--client", "client.json", "--modules", "modules.json"}
                                  << QStringList{"NR: 12/2025 din 01-03-2025", "SC Alfa SRL"};
        QTest::newRow("pv") << QStringList{"--kind", "pv", "--record", "pv.json", "--modules", "modules.json"}
                            << QStringList{"NR: PV-7 din 02-04-2025", "Martie 2025"};
        // The letter row gives no --client and must still succeed.
        QTest::newRow("letter without client")
            << QStringList{"--kind", "adresa", "--record", "adresa.json", "--modules", "modules.json"}
            << QStringList{"NR: A/44 din 06.05.2025", "Primăria Cluj"};
    }
    void wordFileTakesTheKindsValues()
    {
        SCRIVELA_REQUIRE_TOOLS("unzip");
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, texts);
        const QString docx = path(QStringLiteral("word-%1.docx").arg(QTest::currentDataTag()).replace(u' ', u'-'));
        const ExternalTools::Outcome outcome = runTool(arguments + QStringList{"--docx", docx});
        QVERIFY2(outcome.exitCode == 0, outcome.err.constData());
        const QString documentXml =
            QString::fromUtf8(ExternalTools::run("unzip", {"-p", docx, "word/document.xml"}).out);
        for (const QString &text : texts)
            QVERIFY2(documentXml.contains(text), qPrintable(text));
    }

    void badInput_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // Appending an output lets the argument errors be reached with output requested. badInput
        // then checks that never.pdf was not created.
        const QStringList out{"--pdf", "never.pdf"};
        // Exit code 2 marks rows rejected from the command line alone. Code 1 marks rows whose
        // files exist on the command line but cannot be used.
        QTest::newRow("no arguments") << QStringList{} << 2 << "lipsește --kind";
        QTest::newRow("unknown kind") << QStringList{"--kind",        "factura",   "--record",
                                                     "contract.json", "--modules", "modules.json"} +
                                             out
                                      << 2 << "tip de document necunoscut: factura";
        QTest::newRow("no record") << QStringList{"--kind", "pv", "--modules", "modules.json"} + out << 2
                                   << "lipsește --record";
        QTest::newRow("neither content nor modules") << QStringList{"--kind", "pv", "--record", "pv.json"} + out << 2
                                                     << "exact una dintre opțiunile --content și --modules";
        QTest::newRow("both content and modules")
            << QStringList{"--kind",    "pv",           "--record",  "pv.json",
                           "--content", "content.json", "--modules", "modules.json"} +
                   out
            << 2 << "exact una dintre opțiunile --content și --modules";
        // The only row without the shared output arguments, so that the missing-output check is
        // what fails.
        QTest::newRow("no output") << QStringList{"--kind", "pv", "--record", "pv.json", "--modules", "modules.json"}
                                   << 2 << "niciun fișier de ieșire";
        // Only the option's name is required in the message, since the surrounding wording is not
        // fixed by this table.
        QTest::newRow("unknown option") << QStringList{"--kind", "pv", "--fast"} + out << 2 << "fast";
        QTest::newRow("stray argument") << QStringList{"--kind", "pv", "extra"} + out << 2
                                        << "argument neașteptat: extra";
        QTest::newRow("missing record file")
            << QStringList{"--kind", "pv", "--record", "nu-exista.json", "--modules", "modules.json"} + out << 1
            << "nu-exista.json nu poate fi citit";
        QTest::newRow("malformed JSON") << QStringList{"--kind",      "contract",  "--record",
                                                       "broken.json", "--modules", "modules.json"} +
                                               out
                                        << 1 << "broken.json nu conține JSON valid";
        QTest::newRow("record is a list")
            << QStringList{"--kind", "contract", "--record", "list.json", "--modules", "modules.json"} + out << 1
            << "list.json trebuie să conțină un obiect JSON";
        QTest::newRow("contract without client")
            << QStringList{"--kind", "contract", "--record", "no-client-id.json", "--modules", "modules.json"} + out
            << 1 << "client_id";
        QTest::newRow("PV without client")
            << QStringList{"--kind", "pv", "--record", "object.json", "--modules", "modules.json"} + out << 1
            << "client_id";
        QTest::newRow("number where text belongs")
            << QStringList{"--kind", "contract", "--record", "text-number.json", "--modules", "modules.json"} + out << 1
            << "numar_contract";
        QTest::newRow("client breaks a rule")
            << QStringList{"--kind",   "contract",        "--record",  "contract.json",
                           "--client", "bad-client.json", "--modules", "modules.json"} +
                   out
            << 1 << "bad-client.json";
        QTest::newRow("modules not a list")
            << QStringList{"--kind", "pv", "--record", "pv.json", "--modules", "object.json"} + out << 1
            << "object.json trebuie să conțină o listă JSON";
        QTest::newRow("image that is not an image")
            << QStringList{"--kind",    "pv",           "--record",   "pv.json",
                           "--modules", "modules.json", "--stampila", "not-an-image.png"} +
                   out
            << 1 << "not-an-image.png nu este o imagine";
        // runTool turns "lipsa/out.pdf" into a path inside a subfolder that does not exist, so
        // writing must fail with code 1.
        QTest::newRow("output folder missing")
            << QStringList{"--kind", "pv", "--record", "pv.json", "--modules", "modules.json", "--pdf", "lipsa/out.pdf"}
            << 1 << "lipsa/out.pdf nu poate fi scris";
    }
    void badInput()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // Every row shares the name never.pdf. Removing it first means the final check sees only
        // this run's output.
        QFile::remove(path("never.pdf"));
        const ExternalTools::Outcome outcome = runTool(arguments);
        QCOMPARE(outcome.exitCode, exitCode);
        const QString err = QString::fromUtf8(outcome.err);
        // The message must carry the tool's prefix as well as the row's text.
        QVERIFY2(err.contains("scrivela-render: ") && err.contains(message), qPrintable(err));
        QVERIFY(!QFile::exists(path("never.pdf")));
    }

    // Images need the module installed beside the program; text alone never loads it.
    void imageModuleMissing()
    {
        SCRIVELA_REQUIRE_TOOLS("pdfinfo");
        // ExternalTools::run is called directly here, bypassing runTool, so every path is built
        // absolute by hand.
        const QString copy = path("alone/scrivela-render");
        QVERIFY(QDir().mkpath(path("alone")));
        QVERIFY(QFile::copy(kTool, copy));
        const QStringList textOnly{
            "--kind", "pv", "--record", path("pv.json"), "--modules", path("modules.json"), "--pdf", path("alone.pdf")};
        // The text-only run from the lone copy must succeed and give a one-page PDF.
        QCOMPARE(ExternalTools::run(copy, textOnly).exitCode, 0);
        QCOMPARE(ExternalTools::pdfPageCount(path("alone.pdf")), 1);

        const ExternalTools::Outcome withImage =
            ExternalTools::run(copy, textOnly + QStringList{"--stampila", path("stampila.png")});
        // Asking for a stamp from the same copy must fail with code 1 and the image-module
        // message.
        QCOMPARE(withImage.exitCode, 1);
        QVERIFY2(QString::fromUtf8(withImage.err).contains("scrivela-render: modulul de imagini nu poate fi încărcat"),
                 withImage.err.constData());
    }

    // --batch: a jobs file's lines as single runs, outputs in the folder given; a bad line is
    // reported by its number and the others are written all the same.
    void batch_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QStringList>("errors");
        // The shared prefix ends in a comma on purpose; each row completes the object with its own
        // output keys.
        const QString pv = R"({"kind": "pv", "record": "pv.json", "client": "client.json", "modules": "modules.json",)";
        // The blank third line is expected to be skipped without counting as a failure. sub/C.pdf
        // relies on the sub folder that batch() creates.
        QTest::newRow("all good")
            << QStringList{pv + R"( "pdf": "PV-7.pdf"})",
                           R"({"kind": "contract", "record": "contract.json", "client": "client.json",
                               "modules": "modules.json", "pdf": "sub/C.pdf", "docx": "C.docx"})",
                           "",
                           R"({"kind": "adresa", "record": "adresa.json", "content": "letter-content.json",
                               "pdf": "A.pdf"})"}
            << 0 << QStringList{"PV-7.pdf", "sub/C.pdf", "C.docx", "A.pdf"} << QStringList{};
        // Only the second job points at a missing record. Jobs 1 and 3 are still written, the exit
        // code is 1, and the error carries "linia 2: ".
        QTest::newRow("one bad line among good ones")
            << QStringList{pv + R"( "pdf": "1.pdf"})",
                           QString(pv).replace("pv.json", "nu-exista.json") + R"( "pdf": "2.pdf"})",
                           pv + R"( "pdf": "3.pdf"})"}
            << 1 << QStringList{"1.pdf", "3.pdf"} << QStringList{"linia 2: ", "nu-exista.json nu poate fi citit"};
        // Outputs that leave the folder are refused, whether through "..", an absolute path, or
        // "sub/../.." in a docx name. Only bun.pdf is written.
        QTest::newRow("outputs that leave the folder")
            << QStringList{pv + R"( "pdf": "../afara.pdf"})", pv + R"( "pdf": "/tmp/afara-abs.pdf"})",
                           pv + R"( "docx": "sub/../../afara.docx"})", pv + R"( "pdf": "bun.pdf"})"}
            << 1 << QStringList{"bun.pdf"}
            << QStringList{"linia 1: fișierul de ieșire „../afara.pdf” trebuie să rămână în dosarul",
                           "linia 2: fișierul de ieșire „/tmp/afara-abs.pdf”", "linia 3: ", "fără „..”"};
        // These lines fail in five different ways: invalid JSON, a non-object, a non-text record,
        // no output file, and batch options inside a job. The last line is valid and must still be
        // written.
        QTest::newRow("lines that are no jobs")
            << QStringList{R"({"kind": "pv", )",
                           "[1, 2]",
                           R"({"kind": "pv", "record": 5})",
                           R"({"kind": "pv", "record": "pv.json", "modules": "modules.json"})",
                           R"({"batch": "x.jsonl", "out": "y"})",
                           pv + R"( "pdf": "bun.pdf"})"}
            << 1 << QStringList{"bun.pdf"}
            << QStringList{"linia 1: JSON nevalid", "linia 2: fiecare linie trebuie să fie un obiect JSON",
                           "linia 3: valoarea cheii „record” trebuie să fie un text",
                           "linia 4: nu este cerut niciun fișier de ieșire", "linia 5: --batch și --out"};
    }
    void batch()
    {
        SCRIVELA_REQUIRE_TOOLS("pdftotext", "unzip");
        QFETCH(QStringList, lines);
        QFETCH(int, exitCode);
        QFETCH(QStringList, written);
        QFETCH(QStringList, errors);
        const QString tag = QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-');
        const QString out = path("batch-" + tag);
        // The sub folder is made in advance because a missing output folder is an error, as the
        // "output folder missing" row shows.
        QVERIFY(QDir().mkpath(out + "/sub"));
        // One job a line, however the table wraps it.
        for (QString &line : lines)
            line = line.simplified();
        // The trailing newline ends the last job like the others.
        write("jobs-" + tag + ".jsonl", (lines.join(u'\n') + u'\n').toUtf8().constData());
        const ExternalTools::Outcome outcome =
            ExternalTools::run(kTool, {"--batch", path("jobs-" + tag + ".jsonl"), "--out", out});
        const QString err = QString::fromUtf8(outcome.err);
        QVERIFY2(outcome.exitCode == exitCode, qPrintable(err));
        for (const QString &error : errors)
            QVERIFY2(err.contains(error), qPrintable(err));
        // The count of successful jobs is printed on stdout even when some fail.
        QVERIFY(QString::fromUtf8(outcome.out).contains(QStringLiteral("Lucrări reușite: ")));

        QStringList found;
        // Every file under out is collected, recursively, as sorted relative paths. A job writing
        // anything not listed fails the comparison.
        QDirIterator files(out, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            found << QDir(out).relativeFilePath(files.next());
        found.sort();
        written.sort();
        QCOMPARE(found, written);
        for (const QString &name : written) {
            if (name.endsWith(".pdf"))
                QVERIFY(!ExternalTools::pdfText(out + u'/' + name).isEmpty());
        }
        // With out being the folder's batch-<tag>, "../afara.pdf" would land at the folder's
        // afara.pdf. Neither escape target may exist.
        QVERIFY(!QFile::exists(path("afara.pdf")) && !QFile::exists("/tmp/afara-abs.pdf"));
        // Only the "all good" row writes PV-7.pdf, and its text must include the client's name
        // from client.json.
        if (written.contains("PV-7.pdf"))
            QVERIFY(ExternalTools::pdfText(out + "/PV-7.pdf").contains("SC Alfa SRL"));
    }

    void batchCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // Misusing --batch and --out exits with 2. An unreadable jobs file or a missing output
        // folder exits with 1.
        QTest::newRow("no folder") << QStringList{"--batch", "jobs.jsonl"} << 2 << "--batch cere --out DOSAR";
        QTest::newRow("folder alone") << QStringList{"--out", "."} << 2 << "--out se dă împreună cu --batch";
        QTest::newRow("other options") << QStringList{"--batch", "jobs.jsonl", "--out", ".", "--kind", "pv"} << 2
                                       << "--batch se dă doar cu --out";
        QTest::newRow("no jobs file") << QStringList{"--batch", "lipsa.jsonl", "--out", "/tmp"} << 1
                                      << "lipsa.jsonl nu poate fi citit";
        // pv.json exists, so only the missing output folder can cause this failure.
        QTest::newRow("no output folder") << QStringList{"--batch", "pv.json", "--out", "/nu/exista"} << 1
                                          << "dosarul de ieșire /nu/exista nu există";
    }
    void batchCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const ExternalTools::Outcome outcome = runTool(arguments);
        QCOMPARE(outcome.exitCode, exitCode);
        const QString err = QString::fromUtf8(outcome.err);
        // Unlike badInput, the message here must open the stderr output, not just appear in it.
        QVERIFY2(err.startsWith("scrivela-render: ") && err.contains(message), qPrintable(err));
    }

    void help()
    {
        const ExternalTools::Outcome outcome = runTool({"--help"});
        QCOMPARE(outcome.exitCode, 0);
        // --help exits 0 and prints usage listing the three kinds.
        QVERIFY(QString::fromUtf8(outcome.out).contains("--kind contract|pv|adresa"));
    }

private:
    QString path(const QString &name) const { return m_folder.filePath(name); }

    void write(const QString &name, const char *text) { writeBytes(name, QByteArray(text)); }
    void writeBytes(const QString &name, const QByteArray &bytes)
    {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Relative paths are the test folder's files.
    ExternalTools::Outcome runTool(const QStringList &arguments)
    {
        QStringList absolute;
        // Any argument containing a dot and not starting with '/' is treated as a fixture name.
        // For example, "contract.json" becomes <folder>/contract.json and "." becomes <folder>/.,
        // while "--kind", "pv" and "/tmp" pass unchanged.
        for (const QString &argument : arguments)
            absolute << (argument.contains(u'.') && !argument.startsWith(u'/') ? path(argument) : argument);
        return ExternalTools::run(kTool, absolute);
    }

    // Created with the test object, so the fixtures written in initTestCase last through every
    // test function.
    QTemporaryDir m_folder;
};

QTEST_GUILESS_MAIN(RenderToolTest)
#include "render_tool_test.moc"
