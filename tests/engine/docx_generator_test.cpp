// The Word file: its fixed parts, the paragraph shapes, escaping, the document body, the ZIP
// package as zipinfo sees it, and the text LibreOffice reads from it.

#include "document/docx_generator.h"
#include "docx_expected_xml.h"
#include "engine_fixtures.h"
#include "external_tools.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>

using EngineFixtures::sections;

namespace {

// Every generated part starts with this declaration and one newline; the DocxExpectedXml strings
// leave it out, so the tests add it back.
const QString kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
// The blank signature line, 25 underscores, ends both signature cells.
const QString kBlank25 = QString(25, u'_');

// The body of document.xml as one line per paragraph: its settings in their order, then its
// text. "c" is centred, "+n" the space before, "b" bold, the number the size; an empty paragraph is "-",
// and table cells prefix their paragraphs with "L:" or "R:".
QStringList outline(const QString &documentXml)
{
    // Parser state for one pass. cell holds the "L:" or "R:" prefix while inside a table cell.
    // settings and text collect the current paragraph, hasRun tells a paragraph with any run from
    // an empty one, and inRun keeps run-level properties out of settings.
    QStringList lines;
    QXmlStreamReader xml(documentXml);
    QString cell;
    // Counted across the whole document, so only the first cell is "L:" and every later cell is
    // "R:".
    int cellIndex = 0;
    QStringList settings;
    QString text;
    bool hasRun = false;
    bool inRun = false;
    while (!xml.atEnd()) {
        xml.readNext();
        // qualifiedName keeps the "w:" prefix, which the comparisons below rely on.
        const QStringView name = xml.qualifiedName();
        if (xml.isStartElement()) {
            if (name == u"w:tc")
                cell = cellIndex++ == 0 ? "L:" : "R:";
            else if (name == u"w:p") {
                settings.clear();
                text.clear();
                hasRun = false;
            } else if (name == u"w:r") {
                // A run whose text is empty still sets hasRun, so such a paragraph prints "22|"
                // rather than "-".
                hasRun = inRun = true;
            } else if (!inRun && name == u"w:jc")
                settings << "c";
            else if (!inRun && name == u"w:b")
                settings << "b";
            else if (!inRun && name == u"w:sz")
                settings << xml.attributes().value("w:val").toString();
            else if (!inRun && name == u"w:spacing")
                settings << "+" + xml.attributes().value("w:before").toString();
            else if (name == u"w:t")
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (name == u"w:r")
                inRun = false;
            else if (name == u"w:tc")
                cell.clear();
            else if (name == u"w:p")
                lines << cell + (hasRun ? settings.join(u' ') + "|" + text : QString("-"));
        }
    }
    // A parse error becomes the last line, so QCOMPARE shows it instead of passing on a shortened
    // outline.
    if (xml.hasError())
        lines << "XML ERROR: " + xml.errorString();
    return lines;
}

QStringList signatureOutline(const QString &clientName)
{
    // Expected lines of the two signature cells in order. An empty clientName still gives "R:22|",
    // because the name paragraph always has a run.
    return {"L:b 20|PRESTATORUL DE SERVICII INFORMATICE,",
            "L:-",
            "L:-",
            "L:22|" + kBlank25,
            "R:b 20|BENEFICIAR,",
            "R:22|" + clientName,
            "R:22|Director,",
            "R:-",
            "R:22|" + kBlank25};
}

QString writeDocx(const QString &folder, const QString &name, const QByteArray &bytes)
{
    // Puts generated bytes on disk so zipinfo, unzip, LibreOffice and python can open them.
    QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

} // namespace

// Needed so ContentSections can be a QTest data column in body_data.
Q_DECLARE_METATYPE(ContentSections)

class DocxGeneratorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fixedParts_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("expected");
        QTest::newRow("[Content_Types].xml") << QString::fromUtf8(DocxGenerator::contentTypesXml())
                                             << kDeclaration + "\n" + DocxExpectedXml::contentTypes();
        QTest::newRow("_rels/.rels") << QString::fromUtf8(DocxGenerator::packageRelationshipsXml())
                                     << kDeclaration + "\n" + DocxExpectedXml::packageRelationships();
        QTest::newRow("word/_rels/document.xml.rels") << QString::fromUtf8(DocxGenerator::documentRelationshipsXml())
                                                      << kDeclaration + "\n" + DocxExpectedXml::documentRelationships();
        QTest::newRow("word/styles.xml") << QString::fromUtf8(DocxGenerator::stylesXml())
                                         << kDeclaration + "\n" + DocxExpectedXml::styles();
        // The title is fixed text plus " nr. " and the number; the number's "&", "<" and ">"
        // become entities, and the language is always ro-RO.
        QTest::newRow("docProps/core.xml, the number escaped")
            << QString::fromUtf8(DocxGenerator::corePropertiesXml("7/2025 & <b>"))
            << kDeclaration + "\n" +
                   "<cp:coreProperties "
                   "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                   "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                   "  <dc:title>Contract prestări servicii informatice nr. 7/2025 &amp; &lt;b&gt;</dc:title>\n"
                   "  <dc:language>ro-RO</dc:language>\n"
                   "</cp:coreProperties>";
    }
    void fixedParts()
    {
        QFETCH(QString, part);
        QFETCH(QString, expected);
        QCOMPARE(part, expected);
    }

    void paragraphShapes_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << DocxGenerator::_para("a &amp; b") << DocxExpectedXml::plainParagraph();
        QTest::newRow("bold, size, space before")
            << DocxGenerator::_para(" Titlu ", {.bold = true, .size = 24, .spacingBefore = 200})
            << DocxExpectedXml::boldParagraph();
        // The third argument is the indentation depth; 1 yields the two-space indented form.
        QTest::newRow("centred, indented")
            << DocxGenerator::_paraCenter("NR: 1", 26, 1) << DocxExpectedXml::centredParagraph();
        // An empty paragraph has a self-closing pPr and no run, which outline shows as "-".
        QTest::newRow("empty") << DocxGenerator::_paraEmpty() << "<w:p>\n  <w:pPr/>\n</w:p>";
    }
    void paragraphShapes()
    {
        QFETCH(QString, xml);
        QFETCH(QString, expected);
        QCOMPARE(xml, expected);
    }

    void escaping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("five characters") << "a & b < c > d \" e ' f"
                                         << "a &amp; b &lt; c &gt; d &quot; e &apos; f";
        // "&" is escaped before the other characters, so an existing entity is escaped exactly
        // once: "&lt;" becomes "&amp;lt;".
        QTest::newRow("ampersand first, once") << "&lt;"
                                               << "&amp;lt;";
        QTest::newRow("Romanian letters stay") << "ăâîșț ĂÂÎȘȚ"
                                               << "ăâîșț ĂÂÎȘȚ";
        QTest::newRow("tab, line feed, carriage return stay") << "a\tb\nc\rd"
                                                              << "a\tb\nc\rd";
        // XML 1.0 forbids control characters other than tab, line feed and carriage return, so
        // NUL, 0x01, 0x0b, 0x0c and 0x1f are removed, not replaced.
        QTest::newRow("forbidden controls leave")
            << QString("a") + QChar(0) + QChar(1) + QChar(0x0b) + QChar(0x0c) + QChar(0x1f) + "b"
            << "ab";
        // U+FFFE and U+FFFF are not allowed in XML text and are dropped.
        QTest::newRow("non-characters leave") << QString("x") + QChar(0xfffe) + QChar(0xffff) + "y"
                                              << "xy";
        // An unpaired high surrogate cannot be encoded in UTF-8, so it becomes U+FFFD instead of
        // being dropped.
        QTest::newRow("lone surrogate becomes the replacement character")
            << QString("x") + QChar(0xd800) + "y" << QString("x") + QChar(0xfffd) + "y";
        // A character beyond the first plane is a valid surrogate pair in a QString and passes
        // through intact.
        QTest::newRow("characters beyond the first plane stay")
            << QString::fromUtf8("semn ✍ 😀") << QString::fromUtf8("semn ✍ 😀");
    }
    void escaping()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(DocxGenerator::_esc(text), escaped);
    }

    void body_data()
    {
        // An empty optional means no client, which leaves the client name in the signature empty.
        QTest::addColumn<std::optional<QString>>("client");
        QTest::addColumn<QString>("number");
        QTest::addColumn<ContentSections>("sections");
        QTest::addColumn<QStringList>("paragraphs");

        // Every row is dated "03-02-2025" by body(), so the number line differs only by number.
        const QStringList heading{"c b 32|Contract prestări servicii informatice", "c b 26|NR: 7/2025 din 03-02-2025",
                                  "-"};
        // The text "Linia 'unu'\n\nLinia \"trei\"" is split on line feeds into three paragraphs,
        // the middle one empty but with a run. Two empty paragraphs then come before the signature
        // table.
        QTest::newRow("contract 7/2025 for SC Beta SRL")
            << std::optional<QString>("SC Beta SRL") << "7/2025"
            << sections({{"Părți & <obligații>", "Linia 'unu'\n\nLinia \"trei\""}})
            << heading +
                   QStringList{
                       "+200 b 24|Părți & <obligații>", "22|Linia 'unu'", "22|", "22|Linia \"trei\"", "-", "-"} +
                   signatureOutline("SC Beta SRL");
        // With no sections the heading is followed straight by the two empty paragraphs.
        QTest::newRow("no sections") << std::optional<QString>("SC Beta SRL") << "7/2025" << ContentSections{}
                                     << heading + QStringList{"-", "-"} + signatureOutline("SC Beta SRL");
        QTest::newRow("no client") << std::optional<QString>() << "7/2025" << sections({{"A", "a"}})
                                   << heading + QStringList{"+200 b 24|A", "22|a", "-", "-"} + signatureOutline("");
        // A section object with only modul_id still yields a heading and one text paragraph, both
        // empty.
        QTest::newRow("section without title or text")
            << std::optional<QString>("X") << "7/2025" << ContentSections{QJsonObject{{"modul_id", 1}}}
            << heading + QStringList{"+200 b 24|", "22|", "-", "-"} + signatureOutline("X");
        // Markdown and tag-like text is not interpreted; each line stays one plain paragraph.
        QTest::newRow("markup-like lines stay plain text")
            << std::optional<QString>("X") << "7/2025" << sections({{"T", "# Titlu\n**gros**\n<center>x</center>"}})
            << heading + QStringList{"+200 b 24|T", "22|# Titlu", "22|**gros**", "22|<center>x</center>", "-", "-"} +
                   signatureOutline("X");
        // outline decodes entities, so these values read raw here; wholeDocument pins their
        // escaped form.
        QTest::newRow("client name and number escaped")
            << std::optional<QString>("A & B <SRL>") << "1<2>&3" << ContentSections{}
            << QStringList{"c b 32|Contract prestări servicii informatice", "c b 26|NR: 1<2>&3 din 03-02-2025", "-",
                           "-", "-"} +
                   signatureOutline("A & B <SRL>");
    }
    void body()
    {
        QFETCH(std::optional<QString>, client);
        QFETCH(QString, number);
        QFETCH(ContentSections, sections);
        QFETCH(QStringList, paragraphs);
        // The argument order is client, date, sections, number, with the number last.
        const QString xml = QString::fromUtf8(DocxGenerator::_document(client, "03-02-2025", sections, number));
        // outline ignores whitespace between elements, so the exact opening and closing lines are
        // checked separately.
        QVERIFY(xml.startsWith(
            kDeclaration +
            "\n<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">\n  <w:body>\n"));
        QVERIFY(xml.endsWith("\n  </w:body>\n</w:document>"));
        QCOMPARE(outline(xml), paragraphs);
    }

    // Byte for byte, as every earlier version wrote it: the writer's shape may change, its output not.
    void wholeDocument()
    {
        const QString xml = QString::fromUtf8(
            DocxGenerator::_document("SC Beta & <Gama> SRL", "01-03-2025",
                                     sections({{"Părți & <obligații>", "Linia 'unu'\n\nLinia \"trei\""}}), "7/2025"));
        QCOMPARE(xml, kDeclaration + "\n" + DocxExpectedXml::wholeDocument());
    }

    void signatureTableProperties()
    {
        const QString xml = QString::fromUtf8(DocxGenerator::_document("X", "d", {}, "n"));
        QVERIFY(xml.contains(DocxExpectedXml::signatureTableStart()));
        // Exactly two half-width cells: the provider's and the beneficiary's.
        QCOMPARE(xml.count("<w:tcW w:w=\"2500\" w:type=\"pct\"/>"), 2);
        // The document has no table grid, no section properties and no style references; it relies
        // on defaults and direct formatting.
        QVERIFY(!xml.contains("w:tblGrid"));
        QVERIFY(!xml.contains("w:sectPr"));
        QVERIFY(!xml.contains("w:pStyle"));
    }

    void package()
    {
        SCRIVELA_REQUIRE_TOOLS("zipinfo", "unzip");
        QTemporaryDir folder;
        // before and after bracket the write, so the entries' timestamps must fall between them.
        const QDateTime before = QDateTime::currentDateTime();
        const QString path =
            writeDocx(folder.path(), "Contract_7_2025.docx",
                      DocxGenerator::genereaza("SC Beta SRL", "03-02-2025", sections({{"Titlu ă", "x"}}), "7/2025"));
        const QDateTime after = QDateTime::currentDateTime();

        // zipinfo -T -l: permissions, version, os, size, type, compressed, method, yyyymmdd.hhmmss, name.
        const QStringList lines = QString::fromUtf8(ExternalTools::run("zipinfo", {"-T", "-l", path}).out).split(u'\n');
        // Group 1 is the compression method, group 2 the timestamp, group 3 the entry name;
        // zipinfo's header and summary lines do not match and are skipped.
        static const QRegularExpression entry(R"(^\S+\s+\S+\s+\S+\s+\d+\s+\S+\s+\d+\s+(\S+)\s+(\d{8}\.\d{6})\s+(.+)$)");
        QStringList names;
        for (const QString &line : lines) {
            const auto match = entry.match(line);
            if (!match.hasMatch())
                continue;
            names << match.captured(3);
            // Every entry must be deflated; zipinfo names deflate methods starting with "def".
            QVERIFY2(match.captured(1).startsWith("def"), qPrintable(line));
            const QDateTime stamp = QDateTime::fromString(match.captured(2), "yyyyMMdd.HHmmss");
            // DOS times have a resolution of two seconds.
            QVERIFY2(stamp >= before.addSecs(-2) && stamp <= after.addSecs(2), qPrintable(line));
        }
        // The order of entries is part of the contract, with [Content_Types].xml first.
        QCOMPARE(names, (QStringList{"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels",
                                     "word/styles.xml", "docProps/core.xml", "word/document.xml"}));

        const QList<std::pair<QString, QByteArray>> parts{
            {"[[]Content_Types].xml", DocxGenerator::contentTypesXml()},
            {"_rels/.rels", DocxGenerator::packageRelationshipsXml()},
            {"word/_rels/document.xml.rels", DocxGenerator::documentRelationshipsXml()},
            {"word/styles.xml", DocxGenerator::stylesXml()},
            {"docProps/core.xml", DocxGenerator::corePropertiesXml("7/2025")},
            {"word/document.xml",
             DocxGenerator::_document("SC Beta SRL", "03-02-2025", sections({{"Titlu ă", "x"}}), "7/2025")},
        };
        for (const auto &[name, text] : parts) {
            const QByteArray stored = ExternalTools::run("unzip", {"-p", path, name}).out;
            // No UTF-8 byte order mark may precede any part.
            QVERIFY2(!stored.startsWith("\xEF\xBB\xBF"), qPrintable(name));
            // The stored bytes equal each generator function's own output, so genereaza adds or
            // changes nothing inside the parts.
            QCOMPARE(stored, text);
        }
    }

    // A long document reaches the archive in many chunks, cut between paragraphs wherever they
    // fall; unzip checks every part's CRC and reads back exactly the text written whole.
    void longDocumentPackage()
    {
        SCRIVELA_REQUIRE_TOOLS("unzip");
        ContentSections many;
        // 400 sections whose text repeats one to seven times (1 + i % 7) and adds an emoji and
        // "ț", so multi-byte UTF-8 appears all through the stream.
        for (int i = 0; i < 400; ++i) {
            const QString text = QString("Rândul %1 & <urmarea> — ").arg(i).repeated(1 + i % 7) + "\n😀 ț\n";
            many += sections({{QString("Articolul %1").arg(i), text}});
        }
        const QByteArray whole = DocxGenerator::_document("SC Beta SRL", "03-02-2025", many, "7/2025");
        // The lower bound is 8 × 65536 = 524288 bytes.
        QVERIFY2(whole.size() > 8 * 64 * 1024, "the document must span several chunks");

        QTemporaryDir folder;
        const QString path = writeDocx(folder.path(), "long.docx",
                                       DocxGenerator::genereaza("SC Beta SRL", "03-02-2025", many, "7/2025"));
        // -tq tests the archive quietly; exit code 0 means every entry decompressed and matched
        // its CRC.
        const ExternalTools::Outcome test = ExternalTools::run("unzip", {"-tq", path});
        QVERIFY2(test.exitCode == 0, test.out + test.err);
        QCOMPARE(ExternalTools::run("unzip", {"-p", path, "word/document.xml"}).out, whole);
    }

    // LibreOffice opens every file and reads back the same text.
    void readByLibreOffice()
    {
        SCRIVELA_REQUIRE_TOOLS("soffice");
        QTemporaryDir folder;
        const QString beta =
            writeDocx(folder.path(), "beta.docx",
                      DocxGenerator::genereaza("SC Beta SRL", "03-02-2025",
                                               sections({{"Părți & <obligații>", "Linia 'unu'\n\nLinia \"trei\""},
                                                         {"Plată", "Suma: 1234.50 RON"}}),
                                               "7/2025"));
        // The smallest document: no sections and a bare date "d".
        const QString empty =
            writeDocx(folder.path(), "empty.docx", DocxGenerator::genereaza("Beneficiar", "d", {}, "1"));
        // No client, with control characters in both the title and the text, to check that the
        // file stays readable.
        const QString hostile = writeDocx(
            folder.path(), "hostile.docx",
            DocxGenerator::genereaza(
                std::nullopt, "01.01.2025",
                sections({{QString("Ce") + QChar(1) + "ntrol", QString("a") + QChar(0x0b) + "b & <c>"}}), "9/b"));
        // The results are read by index in the order the files were passed.
        const QStringList texts = ExternalTools::libreOfficeTexts({beta, empty, hostile}, folder.path());

        // LibreOffice's text starts with a UTF-8 byte order mark and ends each line, the last
        // included, with a newline.
        const auto expected = [](const QStringList &lines) { return "\xEF\xBB\xBF" + lines.join(u'\n') + "\n"; };
        // The left cell's lines come before the right cell's.
        const QStringList signatures{"PRESTATORUL DE SERVICII INFORMATICE,", "", "", kBlank25, "BENEFICIAR,"};
        // The second section, "Plată", follows the first section's last line with no blank line
        // between.
        QCOMPARE(texts.value(0),
                 expected(QStringList{"Contract prestări servicii informatice", "NR: 7/2025 din 03-02-2025", "",
                                      "Părți & <obligații>", "Linia 'unu'", "", "Linia \"trei\"", "Plată",
                                      "Suma: 1234.50 RON", "", ""} +
                          signatures + QStringList{"SC Beta SRL", "Director,", "", kBlank25}));
        QCOMPARE(texts.value(1),
                 expected(QStringList{"Contract prestări servicii informatice", "NR: 1 din d", "", "", ""} +
                          signatures + QStringList{"Beneficiar", "Director,", "", kBlank25}));
        // QChar(1) and 0x0b are gone from the text, and the empty client gives an empty line
        // before "Director,".
        QCOMPARE(texts.value(2), expected(QStringList{"Contract prestări servicii informatice",
                                                      "NR: 9/b din 01.01.2025", "", "Centrol", "ab & <c>", "", ""} +
                                          signatures + QStringList{"", "Director,", "", kBlank25}));
    }

    // The title and the language as python-docx reads them from the package, and as LibreOffice
    // carries them into the PDF it makes of the file.
    void titleAndLanguageAreRead()
    {
        SCRIVELA_REQUIRE_TOOLS("soffice", "pdfinfo", "qpdf");
        QTemporaryDir folder;
        const QString path =
            writeDocx(folder.path(), "titlu.docx",
                      DocxGenerator::genereaza("SC Beta SRL", "03-02-2025", sections({{"Titlu", "Text"}}), "7/2025"));
        // Debian's python3-docx belongs to the system's interpreter.
        const ExternalTools::Outcome read = ExternalTools::run(
            "/usr/bin/python3", {"-c",
                                 "import sys, docx\n"
                                 "d = docx.Document(sys.argv[1])\n"
                                 "print(d.core_properties.title)\n"
                                 "print(d.core_properties.language)\n"
                                 "print(d.styles.element.xpath('w:docDefaults/w:rPrDefault/w:rPr/w:lang/@w:val')[0])",
                                 path});
        QVERIFY2(read.exitCode == 0, read.err.constData());
        // SkipEmptyParts drops the empty piece after python's final newline; the language is
        // expected twice, from the core properties and from docDefaults.
        QCOMPARE(QString::fromUtf8(read.out).split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{"Contract prestări servicii informatice nr. 7/2025", "ro-RO", "ro-RO"}));

        // A separate LibreOffice profile under the temporary folder, given as a file URL, keeps
        // the conversion apart from any user profile.
        const QString profile = QUrl::fromLocalFile(folder.filePath("lo-profile")).toString();
        const ExternalTools::Outcome converted = ExternalTools::run(
            "soffice",
            {"-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf", "--outdir", folder.path(), path},
            180000);
        QCOMPARE(converted.exitCode, 0);
        const QString pdf = folder.filePath("titlu.pdf");
        const QString info = QString::fromUtf8(ExternalTools::run("pdfinfo", {pdf}).out);
        // The title must fill pdfinfo's whole Title line, so nothing is added before or after it.
        QVERIFY2(info.contains(QRegularExpression("^Title:\\s+Contract prestări servicii informatice nr\\. 7/2025$",
                                                  QRegularExpression::MultilineOption)),
                 qPrintable(info));
        const QString catalog = QString::fromUtf8(ExternalTools::run("qpdf", {"--show-object=trailer", pdf}).out);
        // The trailer's /Root reference gives the catalog's object number, and the document
        // language is read from that catalog.
        const QString root = QRegularExpression("/Root (\\d+) 0 R").match(catalog).captured(1);
        const QString rootObject = QString::fromUtf8(ExternalTools::run("qpdf", {"--show-object=" + root, pdf}).out);
        QVERIFY2(rootObject.contains("/Lang (ro-RO)"), qPrintable(rootObject));
    }
};

QTEST_GUILESS_MAIN(DocxGeneratorTest)
#include "docx_generator_test.moc"
