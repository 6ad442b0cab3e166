// The PDF set as a typesetter sets it, read back with poppler, HarfBuzz's and qpdf's command
// lines: kerned glyph positions, characters Roboto lacks drawn from installed faces and copied
// out as themselves, soft hyphens and line separators, the title, language and structure.

#include "document/document_fonts.h"
#include "document/docx_generator.h"
#include "document/pdf_renderer.h"
#include "document/pdf_writer.h"
#include "document/signature_area.h"
#include "document/text_layout.h"
#include "engine_fixtures.h"
#include "external_tools.h"
#include "test_files.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using EngineFixtures::object;
using EngineFixtures::sections;

namespace {

// Three records with the fields the renderer reads for a contract, a client and a letter; the
// letter's fields give the title and the destination checked by titledAndInRomanian and
// structureInReadingOrder.
const QJsonObject kContract = object(R"({"id": 1, "client_id": 3, "numar_contract": "12/2025", "titlu": "T",
    "data_inregistrare": "2025-03-01"})");
const QJsonObject kClient = object(R"({"id": 3, "denumire": "SC Alfa SRL"})");
const QJsonObject kAdresa = object(R"({"id": 3, "numar_adresa": "A/44", "subiect": "Notificare de încetare",
    "data_adresa": "2025-05-06", "destinatar": "Primăria Cluj"})");

// One word from pdftotext -bbox: its 1-based page and the x range it covers, in points.
struct Word {
    int page = 0;
    QString text;
    double xMin = 0;
    double xMax = 0;
};

// Every word of the file with its page and horizontal extent in points, as pdftotext -bbox
// gives them: from the first glyph's origin to the last glyph's origin plus its width.
QList<Word> wordsOf(const QString &pdf)
{
    // XHTML with one page element per page and one word element per word, in reading order.
    const ExternalTools::Outcome read = ExternalTools::run("pdftotext", {"-bbox", pdf, "-"});
    if (read.exitCode != 0)
        return {};
    // Either the start of a page element or a whole word element, capturing xMin, xMax and the
    // word's text.
    static const QRegularExpression tag(
        R"re(<page |<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re");
    QList<Word> words;
    int page = 0;
    for (auto it = tag.globalMatch(QString::fromUtf8(read.out)); it.hasNext();) {
        const auto m = it.next();
        // page starts at 0 and the first page element raises it to 1, so the words of page 1 carry
        // 1.
        if (m.captured(0).startsWith("<page"))
            ++page;
        else
            words.append({page, m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

// The advance of the text as hb-shape sets it (ligatures off, kerning as `kerning` says), in
// points at the size; -1 when hb-shape did not answer.
double hbShapeAdvance(const QString &fontFile, const QString &text, double pointSize, bool kerning)
{
    QFile file(fontFile);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray font = file.readAll();
    // head.unitsPerEm: hb-shape answers in font units.
    const qsizetype head = font.indexOf("head");
    const int tableOffset = qFromBigEndian<quint32>(font.constData() + head + 8);
    const int unitsPerEm = qFromBigEndian<quint16>(font.constData() + tableOffset + 18);

    // Ligatures are always off, so glyphs map one to one onto characters; only kerning changes
    // between the two calls.
    const ExternalTools::Outcome shaped =
        ExternalTools::run("hb-shape", {"--output-format=json", "--no-glyph-names",
                                        kerning ? QStringLiteral("--features=-liga,-clig")
                                                : QStringLiteral("--features=-liga,-clig,-kern"),
                                        fontFile, text});
    if (shaped.exitCode != 0)
        return -1;
    double advance = 0;
    const QJsonArray glyphs = QJsonDocument::fromJson(shaped.out).array();
    // The x advances of every glyph are summed in font units and scaled to points: 3072 units at
    // 2048 units per em and 20 pt give 3072 × 20 / 2048 = 30 pt.
    for (const auto &glyph : glyphs)
        advance += glyph.toObject().value("ax").toDouble();
    return advance * pointSize / unitsPerEm;
}

// hb-shape needs a real file, so the Qt resource is copied into the folder; QFile::copy does not
// overwrite, so a later row with the same font uses the copy already there.
QString resourceCopy(const QString &resource, const QString &folder)
{
    QString path = folder + "/" + resource.section(u'/', -1);
    QFile::copy(resource, path);
    return path;
}

} // namespace

// The typeset document is read back only by outside tools: pdftotext, pdffonts, pdfinfo, qpdf,
// hb-shape and LibreOffice.
class PdfTypesettingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_folder.isValid()); }

    // Each prefix of the text on a page of its own: where poppler says the prefix ends is
    // where hb-shape's advances put it, kerned pairs included.
    void kernedPositionsMatchHarfBuzz_data()
    {
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("pointSize");
        QTest::newRow("regular, capitals and Romanian") << false << "AVATAR Tată" << 20.0;
        QTest::newRow("bold, capitals and Romanian") << true << "AVATAR Tată" << 20.0;
        QTest::newRow("regular, small sizes and punctuation") << false << "Te ro r. Yo" << 9.0;
    }
    void kernedPositionsMatchHarfBuzz()
    {
        SCRIVELA_REQUIRE_TOOLS("pdftotext", "hb-shape");
        QFETCH(bool, bold);
        QFETCH(QString, text);
        QFETCH(double, pointSize);
        // The layout face and the file handed to hb-shape are chosen by the same bold flag, so
        // both measure one font.
        const std::shared_ptr<const PdfFont> face = DocumentFonts::load().face(bold);
        const QString fontFile = resourceCopy(
            bold ? ":/assets/fonts/Roboto-Bold.ttf" : ":/assets/fonts/Roboto-Regular.ttf", m_folder.path());

        // The text carries kerning pairs: without them it would be set wider.
        const double kerned = hbShapeAdvance(fontFile, text, pointSize, true);
        const double unkerned = hbShapeAdvance(fontFile, text, pointSize, false);
        QVERIFY2(kerned > 0 && unkerned > 0, "hb-shape did not run");
        // Kerning must narrow the text by more than 0.5 pt, so a check with 0.01 pt tolerance
        // cannot pass with kerning left out.
        QVERIFY2(unkerned - kerned > 0.5, qPrintable(QString("%1 %2").arg(kerned).arg(unkerned)));

        // One prefix per length ending in a visible character: the 11 characters of "AVATAR Tată"
        // give 10 prefixes, since the one ending in the space has no end for a word to show.
        QStringList prefixes;
        for (qsizetype length = 1; length <= text.size(); ++length) {
            if (!text[length - 1].isSpace())
                prefixes << text.left(length);
        }
        PdfWriter writer(QSizeF(595, 842), 72);
        for (qsizetype i = 0; i < prefixes.size(); ++i) {
            if (i > 0)
                writer.newPage();
            // A width of 1e6 never breaks the line, so the first line holds the whole prefix; each
            // piece is drawn at its own x, from 50 pt, on a page of its own.
            const QList<LaidOutLine> lines = TextLayout::breakLines(prefixes[i], face, pointSize, 1e6, 36);
            for (const LaidOutLine::Piece &piece : lines.constFirst().pieces)
                writer.drawGlyphs(piece.font, pointSize, QPointF(50 + piece.x, 100), piece.glyphs);
        }
        const QList<Word> words = wordsOf(save(writer.finish({.creator = "Scrivela"})));
        QVERIFY(!words.isEmpty());
        // Page i + 1 holds prefix i; the extent runs from the first word's xMin to the last word's
        // xMax, across any space poppler split on.
        for (qsizetype i = 0; i < prefixes.size(); ++i) {
            double start = -1;
            double end = -1;
            for (const Word &word : words) {
                if (word.page != i + 1)
                    continue;
                if (start < 0)
                    start = word.xMin;
                end = word.xMax;
            }
            // The text starts at the pen position 50 pt to within 0.01 pt.
            QVERIFY2(qAbs(start - 50) < 0.01, qPrintable(prefixes[i]));
            // Where poppler puts the end must equal hb-shape's kerned advance to within 0.01 pt,
            // pair by pair as the prefixes grow.
            const double expected = hbShapeAdvance(fontFile, prefixes[i], pointSize, true);
            QVERIFY2(
                qAbs(end - start - expected) < 0.01,
                qPrintable(QString("„%1”: poppler %2, hb-shape %3").arg(prefixes[i]).arg(end - start).arg(expected)));
        }
    }

    // Characters Roboto lacks (and some it has) through the whole document: on the page with a
    // glyph of their own, copied out as themselves, from the faces installed for them.
    void everyCharacterPrints_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QString>("fallbackFace");
        QTest::newRow("arrow") << "a → b"
                               << "a → b"
                               << "DejaVuSans";
        QTest::newRow("check mark") << "da ✓"
                                    << "da ✓"
                                    << "DejaVuSans";
        QTest::newRow("ballot box") << "☐ nu"
                                    << "☐ nu"
                                    << "DejaVuSans";
        QTest::newRow("star") << "nota ★"
                              << "nota ★"
                              << "DejaVuSans";
        QTest::newRow("emoji") << QString("ok \U0001F600") << QString("ok \U0001F600") << "DejaVuSans";
        QTest::newRow("Japanese") << "日本 text"
                                  << "日本 text"
                                  << "NotoSansCJK";
        QTest::newRow("Greek, Roboto's own") << "α și β"
                                             << "α și β" << QString();
        QTest::newRow("Cyrillic, Roboto's own") << "Жизнь"
                                                << "Жизнь" << QString();
        QTest::newRow("non-breaking hyphen") << "nr\u20114"
                                             << "nr\u20114" << QString();
        // Poppler gives every kind of space back as a plain space.
        QTest::newRow("no-break space") << "10\u00A0lei"
                                        << "10 lei" << QString();
        QTest::newRow("soft hyphen inside a line is invisible") << "con\u00ADtract"
                                                                << "contract" << QString();
        QTest::newRow("line separator breaks the line") << "unu\u2028doi"
                                                        << "unu\ndoi" << QString();
        QTest::newRow("paragraph separator breaks the line") << "unu\u2029doi"
                                                             << "unu\ndoi" << QString();
    }
    void everyCharacterPrints()
    {
        SCRIVELA_REQUIRE_TOOLS("pdftotext", "pdffonts");
        QFETCH(QString, text);
        QFETCH(QString, copied);
        QFETCH(QString, fallbackFace);
        const QString body = "Început " + text + " sfârșit";

        // Every drawn glyph is a real one, not the missing-glyph box.
        for (const QString &paragraph : body.split(QRegularExpression("[\u2028\u2029]"))) {
            for (const LaidOutLine &line :
                 TextLayout::breakLines(paragraph, DocumentFonts::load().face(false), 40, 1e6, 100))
                for (const LaidOutLine::Piece &piece : line.pieces)
                    for (const ShapedGlyph &glyph : piece.glyphs)
                        QVERIFY2(glyph.code != 0, qPrintable(QString::number(glyph.codePoint, 16)));
        }

        const QString pdf = render("contract", kContract, sections({{"1. Test", body}}));
        const QString extracted = ExternalTools::pdfText(pdf);
        QVERIFY2(extracted.contains("Început " + copied + " sfârșit"), qPrintable(extracted));
        // Neither the replacement character nor a question mark may stand in for a character that
        // could not be mapped back.
        QVERIFY(!extracted.contains(QChar(0xFFFD)) && !extracted.contains(u'?'));

        const ExternalTools::Outcome fonts = ExternalTools::run("pdffonts", {pdf});
        QCOMPARE(fonts.exitCode, 0);
        // Roboto and the fallback face, each embedded as a subset with its map back to the text.
        QStringList faces;
        // A pdffonts line of an embedded subset: six uppercase letters and a plus, the family up
        // to an optional -Style suffix, then yes for embedded, subset and Unicode map.
        static const QRegularExpression embedded(R"(^[A-Z]{6}\+(\S+?)(-\S+)?\s.*\syes\s+yes\s+yes\s)",
                                                 QRegularExpression::MultilineOption);
        for (auto it = embedded.globalMatch(QString::fromUtf8(fonts.out)); it.hasNext();)
            faces << it.next().captured(1);
        // Regular and bold both give Roboto, and one family can appear once per subset, so
        // duplicates collapse before counting.
        faces.removeDuplicates();
        faces.sort();
        // Roboto alone for characters it has, Roboto plus exactly one fallback family otherwise.
        QCOMPARE(faces.size(), fallbackFace.isEmpty() ? 1 : 2);
        QVERIFY2(faces.contains("Roboto"), qPrintable(faces.join(u' ')));
        // A face of the family: the CJK one names its language ("NotoSansCJKjp").
        QVERIFY2(fallbackFace.isEmpty() || !faces.filter(QRegularExpression("^" + fallbackFace)).isEmpty(),
                 qPrintable(faces.join(u' ')));
    }

    // Characters no installed face has (unassigned code points): drawn as Roboto's missing-glyph
    // box, each copied out as itself although the boxes are one glyph.
    void characterNoFaceHasCopiesOutAsItself()
    {
        SCRIVELA_REQUIRE_TOOLS("pdftotext", "qpdf");
        // Two unassigned code points, both outside the basic plane; Roboto is first shown to have
        // no glyph for either.
        const QString text = QString("a\U00031350b\U0002FFFDc");
        for (const QString &character : {QString("\U00031350"), QString("\U0002FFFD")})
            QCOMPARE(DocumentFonts::load().face(false)->glyph(character.toUcs4().constFirst()).code, quint16(0));
        const QString pdf = render("contract", kContract, sections({{"T", "Lipsă: " + text + " gata"}}));
        const QString extracted = ExternalTools::pdfText(pdf);
        // Both draw glyph 0, yet each must come back as its own character, so the text map cannot
        // go by glyph id alone.
        QVERIFY2(extracted.contains("Lipsă: " + text + " gata"), qPrintable(extracted));
        const ExternalTools::Outcome check = ExternalTools::run("qpdf", {"--check", pdf});
        QVERIFY2(check.exitCode == 0, check.out + check.err);
    }

    // The same characters in the Word file, as LibreOffice reads them.
    void everyCharacterInTheWordFile()
    {
        SCRIVELA_REQUIRE_TOOLS("soffice");
        // Pairs of input and the text LibreOffice should give; line and paragraph separators
        // become line breaks, while the non-breaking characters stay as they are.
        const QList<std::pair<QString, QString>> rows{
            {"a → b ✓ ☐ ★", "a → b ✓ ☐ ★"},
            {QString("α Ж 日本 \U0001F600"), QString("α Ж 日本 \U0001F600")},
            {"nr\u20114 10\u00A0lei", "nr\u20114 10\u00A0lei"},
            {"unu\u2028doi\u2029trei", "unu\ndoi\ntrei"},
        };
        QStringList files;
        for (qsizetype i = 0; i < rows.size(); ++i)
            files << EngineFixtures::savedFile(
                m_folder.filePath(QString("caractere-%1.docx").arg(i)),
                DocxGenerator::genereaza("SC Alfa SRL", "01-03-2025", sections({{"T", rows[i].first}}), "1"));
        // One text per file, in the order of files, so row i is compared with text i.
        const QStringList texts = ExternalTools::libreOfficeTexts(files, m_folder.path());
        QCOMPARE(texts.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            QVERIFY2(texts[i].contains(rows[i].second), qPrintable(texts[i]));
    }

    void softHyphenPrintsOnlyAtTheLineEnd()
    {
        SCRIVELA_REQUIRE_TOOLS("pdftotext");
        // Long words that may break only at their soft hyphens: some line ends inside one.
        const QString word = "ne\u00ADcon\u00ADsti\u00ADtu\u00ADțio\u00ADna\u00ADli\u00ADta\u00ADte";
        // Sixty repetitions fill several lines, so some line must end inside the word.
        const QString pdf = render("contract", kContract, sections({{"T", (word + " ").repeated(60)}}));
        // Raw order, so that poppler does not join a hyphenated line end with the next line.
        const ExternalTools::Outcome read = ExternalTools::run("pdftotext", {"-raw", "-enc", "UTF-8", pdf, "-"});
        QCOMPARE(read.exitCode, 0);
        const QString text = QString::fromUtf8(read.out);
        // No soft hyphen may reach the copied text.
        QVERIFY(!text.contains(QChar(0xAD)));
        // Two whole words in a row show that soft hyphens inside a line are neither drawn nor
        // copied.
        QVERIFY2(text.contains("neconstituționalitate neconstituționalitate"), qPrintable(text));
        // A hyphen between two word characters would be a soft hyphen printed in the middle of a
        // line.
        static const QRegularExpression hyphenInside("\\w-\\w");
        QVERIFY2(!text.contains(hyphenInside), qPrintable(text));
        // Every line broken inside the word ends with a hyphen where a soft hyphen stood.
        QStringList syllableEnds;
        // The allowed line ends are each prefix before a soft hyphen with the soft hyphens
        // removed, plus a hyphen: ne-, necon-, neconsti-, and so on, eight in all.
        for (qsizetype at = word.indexOf(QChar(0xAD)); at >= 0; at = word.indexOf(QChar(0xAD), at + 1))
            syllableEnds << QString(word.left(at)).remove(QChar(0xAD)) + "-";
        int hyphenated = 0;
        for (const QString &line : text.split(u'\n')) {
            // The last space-separated token of the line, where a hyphenated break would show.
            const QString last = line.section(u' ', -1);
            if (last.endsWith(u'-')) {
                QVERIFY2(syllableEnds.contains(last), qPrintable(last));
                ++hyphenated;
            }
        }
        // At least one line must have broken inside the word, or the check above tested nothing.
        QVERIFY2(hyphenated > 0, qPrintable(text));
    }

    // Title, author and language in the Info dictionary, the XMP metadata and the catalog.
    void titledAndInRomanian_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("author");
        // The author is the signer's line of the signature block: the supplier's heading for a
        // contract, the name set in render for a letter.
        QTest::newRow("contract") << "contract" << kContract << "Contract prestări servicii informatice nr. 12/2025"
                                  << "PRESTATORUL DE SERVICII INFORMATICE";
        QTest::newRow("letter") << "adresa" << kAdresa << "Notificare de încetare nr. A/44"
                                << "Ana Ionescu";
    }
    void titledAndInRomanian()
    {
        SCRIVELA_REQUIRE_TOOLS("pdfinfo", "qpdf");
        QFETCH(QString, kind);
        QFETCH(QJsonObject, record);
        QFETCH(QString, title);
        QFETCH(QString, author);
        const QString pdf = render(kind, record, sections({{"1. Părțile", "Text"}}));

        const QString info = QString::fromUtf8(ExternalTools::run("pdfinfo", {pdf}).out);
        // The title is escaped because it holds dots, and the match is anchored to the whole line.
        QVERIFY2(info.contains(QRegularExpression("^Title:\\s+" + QRegularExpression::escape(title) + "$",
                                                  QRegularExpression::MultilineOption)),
                 qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression("^Author:\\s+" + QRegularExpression::escape(author) + "$",
                                                  QRegularExpression::MultilineOption)),
                 qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression("^Creator:\\s+Scrivela$", QRegularExpression::MultilineOption)),
                 qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression("^Tagged:\\s+yes$", QRegularExpression::MultilineOption)),
                 qPrintable(info));

        const QString xmp = QString::fromUtf8(ExternalTools::run("pdfinfo", {"-meta", pdf}).out);
        // The XMP title is XML, so the expected text is escaped the same way.
        QVERIFY2(xmp.contains(">" + title.toHtmlEscaped() + "</rdf:li>"), qPrintable(xmp));
        QVERIFY2(xmp.contains("<rdf:li>ro-RO</rdf:li>"), qPrintable(xmp));

        const ExternalTools::Outcome catalog = ExternalTools::run("qpdf", {"--show-object=trailer", pdf});
        QCOMPARE(catalog.exitCode, 0);
        // The catalog's object number is taken from the trailer's /Root, then that object is shown
        // to find its /Lang.
        const QString root = QRegularExpression("/Root (\\d+) 0 R").match(QString::fromUtf8(catalog.out)).captured(1);
        const QString rootObject = QString::fromUtf8(ExternalTools::run("qpdf", {"--show-object=" + root, pdf}).out);
        QVERIFY2(rootObject.contains("/Lang (ro-RO)"), qPrintable(rootObject));
    }

    // The structure a screen reader follows: headings and paragraphs in reading order, the
    // signature block as a table with its figure, no page furniture.
    void structureInReadingOrder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QStringList>("structure");
        QTest::newRow("contract") << "contract" << kContract
                                  << QStringList{"H1",
                                                 "Contract prestări servicii informatice",
                                                 "P",
                                                 "NR: 12/2025 din 01.03.2025",
                                                 "H2",
                                                 "1. Părțile",
                                                 "P",
                                                 "Primul paragraf.",
                                                 "P",
                                                 "Al doilea paragraf.",
                                                 "H2",
                                                 "2. Obiectul",
                                                 "P",
                                                 "Obiectul ✓.",
                                                 "Table",
                                                 "TR",
                                                 "TD",
                                                 "P",
                                                 "PRESTATORUL DE SERVICII INFORMATICE,",
                                                 "Figure",
                                                 "TD",
                                                 "P",
                                                 "BENEFICIAR,",
                                                 "P",
                                                 "SC Alfa SRL",
                                                 "P",
                                                 "Director,"};
        QTest::newRow("letter") << "adresa" << kAdresa << QStringList{"P",         "Destinatar:",
                                                                      "P",         "Primăria Cluj",
                                                                      "P",         "Nr. A/44",
                                                                      "P",         "din 06.05.2025",
                                                                      "H1",        "Notificare de încetare",
                                                                      "H2",        "1. Părțile",
                                                                      "P",         "Primul paragraf.",
                                                                      "P",         "Al doilea paragraf.",
                                                                      "H2",        "2. Obiectul",
                                                                      "P",         "Obiectul ✓.",
                                                                      "Table",     "TR",
                                                                      "TD",        "P",
                                                                      "Director,", "Figure",
                                                                      "P",         "Ana Ionescu"};
    }
    void structureInReadingOrder()
    {
        SCRIVELA_REQUIRE_TOOLS("pdfinfo", "qpdf");
        QFETCH(QString, kind);
        QFETCH(QJsonObject, record);
        QFETCH(QStringList, structure);
        // Two solid images, 400 × 200 and 300 × 300, so the signature block holds a figure; render
        // sets the apply flags when the first one is present.
        const SignatureImages images{TestFiles::solidPng({400, 200}, Qt::blue),
                                     TestFiles::solidPng({300, 300}, Qt::red)};
        const QString pdf = render(
            kind, record,
            sections({{"1. Părțile", "Primul paragraf.\n\nAl doilea paragraf."}, {"2. Obiectul", "Obiectul ✓."}}),
            images);
        const ExternalTools::Outcome read = ExternalTools::run("pdfinfo", {"-struct-text", pdf});
        QCOMPARE(read.exitCode, 0);
        const QString tree = QString::fromUtf8(read.out);
        // Element types and their texts, as the tree lists them.
        QStringList found;
        // Quoted lines of the tree are texts, with the quotes stripped; any other non-empty line
        // gives its first word as the element type, and the root Document is skipped.
        for (const QString &line : tree.split(u'\n')) {
            const QString item = line.trimmed();
            if (item.startsWith(u'"'))
                found << item.mid(1, item.size() - 2);
            else if (!item.isEmpty() && item != "Document")
                found << item.section(u' ', 0, 0);
        }
        // An empty text would otherwise be counted as an element.
        found.removeAll(QString());
        QCOMPARE(found, structure);
        // "Pagina" is the word of the page furniture, which must stay out of the structure tree.
        QVERIFY2(!tree.contains("Pagina"), qPrintable(tree));

        // QDF output with object streams off leaves every object uncompressed, so /S /Figure and
        // the alternate text can be found as bytes.
        const QString alt =
            QString::fromUtf8(ExternalTools::run("qpdf", {"--qdf", "--object-streams=disable", pdf, "-"}).out);
        QVERIFY2(alt.contains("/S /Figure") &&
                     alt.contains(QString::fromUtf8(PdfSyntax::textString("Semnătura și ștampila"))),
                 "the figure has no alternate text");
    }

    // Every kind, with images, fallback faces and several pages, is a well-formed file.
    void wellFormed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonObject>("record");
        QTest::newRow("contract") << "contract" << kContract;
        QTest::newRow("pv") << "pv" << object(R"({"id": 2, "client_id": 3, "numar_pv": "PV-7", "titlu": "Predare",
                                  "data_pv": "2025-04-02"})");
        QTest::newRow("letter") << "adresa" << kAdresa;
    }
    void wellFormed()
    {
        SCRIVELA_REQUIRE_TOOLS("qpdf", "pdfinfo");
        QFETCH(QString, kind);
        QFETCH(QJsonObject, record);
        const SignatureImages images{TestFiles::solidPng({400, 200}, Qt::blue),
                                     TestFiles::solidPng({300, 300}, Qt::red)};
        ContentSections content;
        // Thirty sections of mixed scripts, each body repeated 20 times, so fallback faces appear
        // on every page and the text runs to several pages.
        for (int i = 0; i < 30; ++i)
            content +=
                sections({{QString("%1. Secțiunea → ✓").arg(i), QString("AVATAR Tată 日本 ★ α Ж ").repeated(20)}});
        const QString pdf = render(kind, record, content, images);
        const ExternalTools::Outcome check = ExternalTools::run("qpdf", {"--check", pdf});
        QVERIFY2(check.exitCode == 0, check.out + check.err);
        QVERIFY2(ExternalTools::pdfPageCount(pdf) > 1, "the text must span pages");
    }

private:
    // Numbered t-1.pdf, t-2.pdf and so on, so no saved file overwrites another within the test.
    QString save(const QByteArray &bytes)
    {
        return EngineFixtures::savedFile(m_folder.filePath(QStringLiteral("t-%1.pdf").arg(++m_count)), bytes);
    }

    QString render(const QString &kind, const QJsonObject &record, const ContentSections &content,
                   const SignatureImages &images = {})
    {
        const DocumentSource source = EngineFixtures::source(kind, record, kClient);
        SignatureBlock block = source.initialSignatures();
        // A letter gets this signer name, which becomes the author and the last paragraph of its
        // structure.
        if (kind == u"adresa")
            block.semnatar = "Ana Ionescu";
        // Both the signature and the stamp are applied whenever an image is given; with no images
        // neither is, and the block keeps no figure.
        block.aplicaSemnatura = block.aplicaStampila = !images.semnatura.isEmpty();
        const DocumentContent document{content, block};
        // The images are composed into the signature area, then the whole document is laid out
        // with the loaded fonts and saved.
        return save(
            PdfRenderer::render(source, document, SignatureArea::compose(images, block), DocumentFonts::load()).bytes);
    }

    QTemporaryDir m_folder;
    int m_count = 0;
};

QTEST_MAIN(PdfTypesettingTest)
#include "pdf_typesetting_test.moc"
