// The PDF of the three kinds, read back with poppler: the texts in order with the Romanian
// letters, the embedded fonts, the pages with their headers and footers, line breaks and
// wrapping, and the signature images in their boxes.

#include "document/pdf_renderer.h"
#include "document/signature_area.h"
#include "engine_fixtures.h"
#include "external_tools.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using EngineFixtures::object;
using EngineFixtures::sections;

namespace {

// Carries both a registration date and a start date; the contract row below expects 01.03.2025, so
// the registration date is printed when both are present.
const QJsonObject kContract = object(R"({"id": 1, "client_id": 3, "numar_contract": "12/2025", "titlu": "T",
    "data_inregistrare": "2025-03-01", "data_inceput": "2025-03-05"})");
const QJsonObject kPv = object(R"({"id": 2, "client_id": 3, "numar_pv": "PV-7", "titlu": "Predare martie",
    "data_pv": "2025-04-02"})");
// Has no client_id, so the letter row expects the recipient from destinatar. The "letter to its
// client" row, with client_id and no destinatar, expects the client's denumire instead.
const QJsonObject kAdresa = object(R"({"id": 3, "numar_adresa": "A/44", "subiect": "Notificare de încetare",
    "data_adresa": "2025-05-06", "destinatar": "Primăria Cluj"})");
// Its id 3 matches the client_id of the contract and PV records.
const QJsonObject kClient = object(R"({"id": 3, "denumire": "SC Alfa SRL"})");
// Holds both cases of each letter, so a missing glyph or a wrong text mapping in the PDF shows up
// as a mismatch in pdftotext's output.
const QString kRomanian = "ăâîșț ĂÂÎȘȚ";

// Any kind other than "pv" or "adresa" falls back to the contract record.
QJsonObject recordOf(const QString &kind)
{
    return kind == u"pv" ? kPv : kind == u"adresa" ? kAdresa : kContract;
}

// A paragraph of numbered words, long enough to fill several lines.
QString words(int count, const QString &last = {})
{
    // For example, words(3, "END") gives "cuvânt1 cuvânt2 cuvânt3 END", and words(0) gives an
    // empty string.
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << QStringLiteral("cuvânt%1").arg(i);
    if (!last.isEmpty())
        list << last;
    return list.join(u' ');
}

// One word as pdftotext reports it, with its box in points measured from the page's top-left
// corner.
struct Word {
    QString text;
    QRectF box;
};

// Every word of a page with its box in points, as pdftotext -bbox gives them.
QList<Word> wordsOnPage(const QString &pdf, int page)
{
    // The -f and -l options restrict the output to one page, and "-" sends the XHTML to stdout
    // instead of to a file.
    const QString html = QString::fromUtf8(
        ExternalTools::run("pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"})
            .out);
    // Static, so it is compiled once. Captures 1 to 4 are the corner coordinates and capture 5 is
    // the raw text, with XML entities left unescaped.
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    QList<Word> found;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        found.append({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                            QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return found;
}

// Returns the first word whose text matches exactly. If none matches, it returns a null QRectF, so
// callers check isValid(); top() on that null rect reads 0.
QRectF boxOf(const QList<Word> &words, const QString &text)
{
    for (const Word &word : words) {
        if (word.text == text)
            return word.box;
    }
    return {};
}

// The smallest rectangle holding every pixel of a colour family on the page image.
QRect colourBox(const QImage &page, bool (*matches)(QRgb))
{
    // A null rect united with a one-pixel rect becomes that pixel. The box therefore stays invalid
    // when no pixel matches, and the tests read that as "this colour is absent".
    QRect box;
    for (int y = 0; y < page.height(); ++y) {
        // Reading the scanline as QRgb needs a 32-bit format; renderPage converts every page to
        // Format_RGB32 first.
        const auto *line = reinterpret_cast<const QRgb *>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x) {
            if (matches(line[x]))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Anti-aliased edge pixels blended with white have high green and blue, so they fail this test and
// the box stays close to the image's drawn size.
bool isRed(QRgb c)
{
    return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90;
}

bool isBlue(QRgb c)
{
    return qBlue(c) > 180 && qRed(c) < 90 && qGreen(c) < 90;
}

// The texts must appear in this order.
void verifyInOrder(const QString &text, const QStringList &snippets)
{
    // Each search starts just past the previous match. The snippets must therefore appear in the
    // given order and cannot overlap.
    qsizetype from = 0;
    for (const QString &snippet : snippets) {
        const qsizetype at = text.indexOf(snippet, from);
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("missing or out of order: „%1” in:\n%2").arg(snippet, text)));
        from = at + snippet.size();
    }
}

// Lines are trimmed, so indentation and trailing spaces from pdftotext never affect the
// comparisons.
QStringList nonEmptyLines(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(u'\n')) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines;
}

} // namespace

// Registering these types is needed for addColumn and QFETCH with ContentSections and
// SignatureImages.
Q_DECLARE_METATYPE(ContentSections)
Q_DECLARE_METATYPE(SignatureImages)

class PdfRendererTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // These four poppler tools are the only way the tests below read the rendered PDFs back.
        SCRIVELA_REQUIRE_TOOLS("pdftotext", "pdfinfo", "pdffonts", "pdftoppm");
        // Every saved PDF goes into this folder, so it must exist before any test renders.
        QVERIFY(m_folder.isValid());
    }

    void fonts()
    {
        // Loading needs both the regular and the bold face. A missing bold file, or a file holding
        // bytes that are not a font, leaves the fonts unloaded.
        QVERIFY(DocumentFonts::load().isLoaded());
        QVERIFY(
            !DocumentFonts::fromFiles(":/assets/fonts/Roboto-Regular.ttf", m_folder.filePath("none.ttf")).isLoaded());
        const QString notAFont = m_folder.filePath("not-a-font.ttf");
        QFile file(notAFont);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("nu este un font");
        file.close();
        QVERIFY(!DocumentFonts::fromFiles(notAFont, ":/assets/fonts/Roboto-Bold.ttf").isLoaded());
    }

    void textsInOrder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QJsonObject>("client");
        QTest::addColumn<QStringList>("texts");
        // The "fi ffi fl" snippet only matches if the extracted text gives separate letters rather
        // than single ligature characters.
        QTest::newRow("contract") << "contract" << kContract << kClient
                                  << QStringList{"Contract prestări servicii informatice",
                                                 "NR: 12/2025 din 01.03.2025",
                                                 "1. Părțile",
                                                 "Între SC Alfa SRL și " + kRomanian + ".",
                                                 "2. Obiectul",
                                                 "fi ffi fl: litere, nu ligaturi.",
                                                 "PRESTATORUL DE SERVICII INFORMATICE,",
                                                 "BENEFICIAR,",
                                                 "SC Alfa SRL",
                                                 "Director,",
                                                 "Pagina 1 din 1"};
        // With no registration date, the start date 2025-03-05 is printed as 05.03.2025. With no
        // client, the BENEFICIAR heading and the function line are still printed.
        QTest::newRow("contract dated by its start")
            << "contract" << object(R"({"client_id": 3, "numar_contract": "5", "data_inceput": "2025-03-05"})")
            << QJsonObject() << QStringList{"NR: 5 din 05.03.2025", "BENEFICIAR,", "Director,"};
        // A date that cannot be parsed is printed as it is, here "1 martie".
        QTest::newRow("contract with an unreadable date")
            << "contract" << object(R"({"client_id": 3, "numar_contract": "5", "data_inregistrare": "1 martie"})")
            << QJsonObject() << QStringList{"NR: 5 din 1 martie"};
        QTest::newRow("pv") << "pv" << kPv << kClient << QStringList{"Predare martie", "Nr. PV-7 din 02.04.2025",
                                                                     "1. Părțile",     "2. Obiectul",
                                                                     "PRESTATORUL,",   "BENEFICIAR,",
                                                                     "SC Alfa SRL",    "Director,",
                                                                     "Pagina 1 din 1"};
        QTest::newRow("letter")
            << "adresa" << kAdresa << QJsonObject()
            << QStringList{"Destinatar:", "Primăria Cluj", "Nr. A/44",  "din 06.05.2025", "Notificare de încetare",
                           "1. Părțile",  "2. Obiectul",   "Director,", "Pagina 1 din 1"};
        QTest::newRow("letter to its client")
            << "adresa" << object(R"({"client_id": 3, "numar_adresa": "8", "subiect": "S", "data_adresa": "x"})")
            << kClient << QStringList{"Destinatar:", "SC Alfa SRL", "Nr. 8", "din x"};
    }
    void textsInOrder()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonObject, record);
        QFETCH(QJsonObject, client);
        QFETCH(QStringList, texts);
        // Every row renders the same two sections. Only some rows check for them, while the others
        // check only the heading texts.
        const QString pdf = render(kind, record, client,
                                   sections({{"1. Părțile", "Între SC Alfa SRL și " + kRomanian + "."},
                                             {"2. Obiectul", "fi ffi fl: litere, nu ligaturi."}}));
        verifyInOrder(ExternalTools::pdfText(pdf), texts);
    }

    void signatoryTextsComeFromTheBlock()
    {
        // The block's texts replace the defaults. The row above shows the default prestator line,
        // while the BENEFICIAR heading is fixed.
        const QString contract = render("contract", kContract, kClient, {}, {},
                                        SignatureBlock{.prestator = "FURNIZOR SRL,",
                                                       .beneficiar = "Beneficiar Nou",
                                                       .beneficiarFunctie = "Administrator,"});
        verifyInOrder(ExternalTools::pdfText(contract),
                      {"FURNIZOR SRL,", "BENEFICIAR,", "Beneficiar Nou", "Administrator,"});
        const QString letter =
            render("adresa", kAdresa, {}, {}, {}, SignatureBlock{.semnatar = "Ana Ionescu", .functie = "Primar,"});
        // In a letter, the function line comes before the signatory's name.
        verifyInOrder(ExternalTools::pdfText(letter), {"Primar,", "Ana Ionescu"});
    }

    void robotoEmbedded()
    {
        const QString fonts = QString::fromUtf8(
            ExternalTools::run("pdffonts", {render("contract", kContract, kClient, sections({{"A", "b"}}))}).out);
        static const QRegularExpression embedded(R"(^\S*Roboto-(Regular|Bold)\s+.*\byes\s+\S+\s+\S+)",
                                                 QRegularExpression::MultilineOption);
        QStringList faces;
        for (auto it = embedded.globalMatch(fonts); it.hasNext();)
            faces << it.next().captured(1);
        // Sorting makes the check independent of the order pdffonts lists the faces in. A face
        // listed twice would make the comparison fail.
        faces.sort();
        QCOMPARE(faces, (QStringList{"Bold", "Regular"}));
    }

    void builtInFontWhenFontsAreMissing()
    {
        // DocumentFonts::none() makes the renderer fall back to a built-in font. The document must
        // still render on one page with its footer.
        const QString pdf = render("contract", kContract, kClient, sections({{"Titlu", "Text simplu"}}), {},
                                   std::nullopt, DocumentFonts::none());
        QCOMPARE(ExternalTools::pdfPageCount(pdf), 1);
        verifyInOrder(ExternalTools::pdfText(pdf), {"Titlu", "Text simplu", "Pagina 1 din 1"});
    }

    void headersAndFooters_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("header");
        QTest::newRow("one-page contract") << "contract" << 1 << "Contract nr. 12/2025";
        QTest::newRow("three-page contract") << "contract" << 3 << "Contract nr. 12/2025";
        QTest::newRow("two-page pv") << "pv" << 2 << "PV nr. PV-7";
        QTest::newRow("three-page letter, never a header") << "adresa" << 3 << QString();
    }
    void headersAndFooters()
    {
        QFETCH(QString, kind);
        QFETCH(int, pages);
        QFETCH(QString, header);
        // As many sections as the page count asks for.
        ContentSections content;
        // Sections of 80 words are added one at a time, and the document is re-rendered after each
        // one. The loop stops at the first content that reaches the wanted page count. If one
        // added section pushed it a page too far, the comparison below would fail.
        PdfRenderer::Result result;
        while (result.pageCount < pages) {
            content.append(sections({{QStringLiteral("Secțiunea %1").arg(content.size() + 1), words(80)}}));
            result = PdfRenderer::render(EngineFixtures::source(kind, recordOf(kind), kClient), {content, {}}, {},
                                         DocumentFonts::load());
        }
        QCOMPARE(result.pageCount, pages);
        const QString pdf = save(result.bytes);
        // The count reported by the renderer must match what pdfinfo reads from the saved file.
        QCOMPARE(ExternalTools::pdfPageCount(pdf), pages);

        for (int page = 1; page <= pages; ++page) {
            const QStringList lines = nonEmptyLines(ExternalTools::pdfText(pdf, page));
            QVERIFY(!lines.isEmpty());
            // Every page ends with the footer, for example "Pagina 2 din 3".
            QCOMPARE(lines.last(), QStringLiteral("Pagina %1 din %2").arg(page).arg(pages));
            // The header appears only from page 2 on. The check for " nr. " is case-sensitive, so
            // the first page's "NR:" and "Nr." title lines do not trip it; body words are all
            // "cuvânt…", so only a header could match.
            if (page > 1 && !header.isEmpty())
                QCOMPARE(lines.first(), header);
            else
                QVERIFY2(!lines.join(u'\n').contains(" nr. "), qPrintable(lines.first()));
        }
    }

    void pageHeaderStaysAboveTheBody()
    {
        ContentSections content;
        // Twelve sections of 80 words are enough to produce at least a second page.
        for (int i = 0; i < 12; ++i)
            content.append(sections({{QStringLiteral("S%1").arg(i), words(80)}}));
        const QString pdf = render("contract", kContract, kClient, content);
        const QList<Word> page2 = wordsOnPage(pdf, 2);
        // The header's first word is "Contract". No body word on page 2 has that text, so boxOf
        // finds the header.
        const QRectF header = boxOf(page2, "Contract");
        QVERIFY(header.isValid());
        // The header's top sits at the 50-point top margin, within 3 points, and its right edge
        // stays inside the right margin of the 595-point page.
        QVERIFY2(qAbs(header.top() - 50) < 3, qPrintable(QString::number(header.top())));
        QVERIFY(header.right() <= 595 - 50 + 0.5);
        // The body starts below the header and its 10 points of space.
        qreal firstBody = 1e9;
        for (const Word &word : page2) {
            if (word.text.startsWith("cuvânt"))
                firstBody = qMin(firstBody, word.box.top());
        }
        // A threshold of 9 rather than 10 leaves room for rounding in pdftotext's coordinates.
        QVERIFY2(firstBody > header.bottom() + 9, qPrintable(QString::number(firstBody)));
    }

    void lineBreaksAndBlankLines()
    {
        const QString pdf =
            render("contract", kContract, kClient, sections({{"T", "Alfa1\nBeta2\n\nGama3\n\n\nDelta4"}}));
        const QList<Word> page = wordsOnPage(pdf, 1);
        const qreal alfa = boxOf(page, "Alfa1").top();
        const qreal beta = boxOf(page, "Beta2").top();
        const qreal gama = boxOf(page, "Gama3").top();
        const qreal delta = boxOf(page, "Delta4").top();
        // The pitch is measured between two consecutive lines. One blank line should then add one
        // more pitch and two blank lines two more; for example, with a pitch of 15, Gama3 sits 30
        // points below Beta2.
        const qreal pitch = beta - alfa;
        // Body text: 10 points with 4 points between lines.
        QVERIFY2(pitch > 14 && pitch < 18, qPrintable(QString::number(pitch)));
        QVERIFY2(qAbs(gama - beta - 2 * pitch) < 0.5, qPrintable(QString::number(gama - beta)));
        QVERIFY2(qAbs(delta - gama - 3 * pitch) < 0.5, qPrintable(QString::number(delta - gama)));
        // Equal left edges show that a blank line adds no indentation to the next line.
        QCOMPARE(boxOf(page, "Alfa1").left(), boxOf(page, "Delta4").left());
    }

    void sectionTextIsPlainText()
    {
        // Markdown and HTML markers must come out literally. Only the word "indentat" is checked
        // on the last line, because leading spaces are not compared.
        const QString text = "# Titlu\n**gros** <b>x</b>\n    indentat";
        const QString pdf = render("contract", kContract, kClient, sections({{"T", text}}));
        verifyInOrder(ExternalTools::pdfText(pdf), {"# Titlu", "**gros** <b>x</b>", "indentat"});
    }

    void longTextWrapsInsideTheMargins_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qreal>("left");
        QTest::addColumn<qreal>("right");
        QTest::addColumn<qreal>("top");
        QTest::addColumn<qreal>("bottom");
        // The PV uses narrower margins, 45 points at the sides and 35 at the top and bottom; the
        // other kinds use 50 on every side.
        QTest::newRow("contract") << "contract" << 50.0 << 50.0 << 50.0 << 50.0;
        QTest::newRow("pv") << "pv" << 45.0 << 45.0 << 35.0 << 35.0;
        QTest::newRow("letter") << "adresa" << 50.0 << 50.0 << 50.0 << 50.0;
    }
    void longTextWrapsInsideTheMargins()
    {
        QFETCH(QString, kind);
        QFETCH(qreal, left);
        QFETCH(qreal, right);
        QFETCH(qreal, top);
        QFETCH(qreal, bottom);
        // A single unbroken run of 150 characters. The count check below requires none of its
        // characters to be dropped or clipped away, however it is laid out.
        const QString unbroken(150, u'x');
        const QString pdf =
            render(kind, recordOf(kind), kClient, sections({{"T", words(1500, "SFÂRȘIT") + " " + unbroken}}));
        const int pages = ExternalTools::pdfPageCount(pdf);
        QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
        // The paragraph starts on the first page and ends on a later one.
        QVERIFY(ExternalTools::pdfText(pdf, 1).contains("cuvânt1 "));
        // Pages 2 through the last are read together, so SFÂRȘIT may land on any later page.
        QVERIFY(ExternalTools::pdfText(pdf, 2, pages).contains("SFÂRȘIT"));
        QString all;
        for (int page = 1; page <= pages; ++page) {
            for (const Word &word : wordsOnPage(pdf, page)) {
                // Words are joined without separators, so adjacent words can be checked across
                // line and page breaks.
                all += word.text;
                // 595.28 by 841.89 points is an A4 page. Each word's box must stay within the
                // kind's margins, with half a point of tolerance.
                QVERIFY2(word.box.left() >= left - 0.5 && word.box.right() <= 595.28 - right + 0.5 &&
                             word.box.top() >= top - 0.5 && word.box.bottom() <= 841.89 - bottom + 0.5,
                         qPrintable(QStringLiteral("%1 on page %2 at %3,%4-%5,%6")
                                        .arg(word.text)
                                        .arg(page)
                                        .arg(word.box.left())
                                        .arg(word.box.top())
                                        .arg(word.box.right())
                                        .arg(word.box.bottom())));
            }
        }
        // Every word arrives, in order, and the long one whole.
        QVERIFY(all.contains("cuvânt1cuvânt2cuvânt3"));
        QVERIFY(all.contains("cuvânt1499cuvânt1500SFÂRȘIT"));
        // This count relies on no other text in these documents, such as titles, headers, footers
        // or names, containing an x.
        QCOMPARE(all.count(u'x'), unbroken.size());
    }

    void imagesInTheirBoxes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("contract") << "contract";
        QTest::newRow("pv") << "pv";
        QTest::newRow("letter") << "adresa";
    }
    void imagesInTheirBoxes()
    {
        QFETCH(QString, kind);
        // The first image is the signature (blue, 2:1) and the second is the stamp (red, 1:1).
        // Each matches its box's proportions, so both should fill their boxes exactly.
        const SignatureImages images{TestFiles::solidPng({400, 200}, Qt::blue),
                                     TestFiles::solidPng({300, 300}, Qt::red)};
        const QImage page = renderPage(kind, images, {.aplicaSemnatura = true, .aplicaStampila = true});
        // At 144 dpi one point spans 144 / 72 = 2 pixels.
        constexpr qreal px = 2; // 144 dpi
        const QRect stamp = colourBox(page, isRed);
        const QRect signature = colourBox(page, isBlue);
        QVERIFY(stamp.isValid() && signature.isValid());
        // Stamp 85 x 85 at 0,0; signature 100 x 50 at 30,18, drawn over the stamp.
        QVERIFY2(qAbs(stamp.width() - 85 * px) <= 3 && qAbs(stamp.height() - 85 * px) <= 3,
                 qPrintable(QString("%1x%2").arg(stamp.width()).arg(stamp.height())));
        QVERIFY2(qAbs(signature.width() - 100 * px) <= 3 && qAbs(signature.height() - 50 * px) <= 3,
                 qPrintable(QString("%1x%2").arg(signature.width()).arg(signature.height())));
        QVERIFY(qAbs(signature.left() - stamp.left() - 30 * px) <= 3);
        QVERIFY(qAbs(signature.top() - stamp.top() - 18 * px) <= 3);
        // The centre of the signature box is still blue, which shows the signature is drawn after
        // the stamp and over it.
        QVERIFY(isBlue(page.pixel(signature.center())));
        // The supplier's area sits at the left margin; the letter's in its column at the right.
        if (kind == u"adresa")
            QVERIFY2(stamp.left() > page.width() / 2, qPrintable(QString::number(stamp.left())));
        else
            QVERIFY2(qAbs(stamp.left() - (kind == u"pv" ? 45 : 50) * px) <= 3,
                     qPrintable(QString::number(stamp.left())));
    }

    void imagesKeepTheirProportions()
    {
        // A tall stamp fills its box's height and is centred in its width; the signature over
        // it hides its middle only.
        const SignatureImages images{TestFiles::solidPng({400, 200}, Qt::blue),
                                     TestFiles::solidPng({100, 200}, Qt::red)};
        // A 100 × 200 stamp scaled into the 85-point box becomes 42.5 × 85 points. It is centred
        // with an offset of (85 − 42.5) / 2 = 21.25. The signature covers only the stamp's middle
        // band, so the red strips above and below still give the full red box.
        const QImage page = renderPage("contract", images, {.aplicaSemnatura = true, .aplicaStampila = true});
        constexpr qreal px = 2;
        const QRect stamp = colourBox(page, isRed);
        const QRect signature = colourBox(page, isBlue);
        // The area's origin is taken from the signature, whose 2:1 image fills its 100 × 50 box at
        // offset 30, 18.
        const qreal areaLeft = signature.left() - 30 * px;
        const qreal areaTop = signature.top() - 18 * px;
        QVERIFY2(qAbs(stamp.width() - 42.5 * px) <= 3, qPrintable(QString::number(stamp.width())));
        QVERIFY2(qAbs(stamp.height() - 85 * px) <= 3, qPrintable(QString::number(stamp.height())));
        QVERIFY2(qAbs(stamp.left() - areaLeft - 21.25 * px) <= 3, qPrintable(QString::number(stamp.left() - areaLeft)));
        QVERIFY2(qAbs(stamp.top() - areaTop) <= 3, qPrintable(QString::number(stamp.top() - areaTop)));
    }

    void imageAreaOnlyForLoadedImages_data()
    {
        QTest::addColumn<SignatureImages>("images");
        QTest::addColumn<bool>("semnatura");
        QTest::addColumn<bool>("stampila");
        QTest::addColumn<bool>("blank");
        const QByteArray stamp = TestFiles::solidPng({100, 100}, Qt::red);
        const QByteArray signature = TestFiles::solidPng({100, 50}, Qt::blue);
        // In every row marked blank, no image ends up both loaded and applied, so no image area
        // should be drawn.
        QTest::newRow("stamp applied but not loaded") << SignatureImages{signature, {}} << false << true << true;
        QTest::newRow("signature applied but not loaded") << SignatureImages{{}, stamp} << true << false << true;
        QTest::newRow("images loaded but not applied") << SignatureImages{signature, stamp} << false << false << true;
        // Bytes that do not decode as images count as not loaded, even when both are applied.
        QTest::newRow("bytes that are no image") << SignatureImages{"nu", "imagine"} << true << true << true;
        // Both images are loaded but only the stamp is applied. Red must appear and blue must not.
        QTest::newRow("stamp alone") << SignatureImages{signature, stamp} << false << true << false;
    }
    void imageAreaOnlyForLoadedImages()
    {
        QFETCH(SignatureImages, images);
        QFETCH(bool, semnatura);
        QFETCH(bool, stampila);
        QFETCH(bool, blank);
        const QImage page = renderPage("contract", images, {.aplicaSemnatura = semnatura, .aplicaStampila = stampila});
        // Without an image area the block keeps a 40-point space: the page is the same as with
        // no images at all.
        const QImage withoutImages = renderPage("contract", {}, {});
        // QImage equality compares pixels. A blank page must therefore be identical to the one
        // rendered with no images and no flags.
        QCOMPARE(page == withoutImages, blank);
        if (!blank) {
            QVERIFY(colourBox(page, isRed).isValid());
            QVERIFY(!colourBox(page, isBlue).isValid());
        }
    }

    void signatureLines()
    {
        // Two black rules 150 x 0.5 points under the two columns.
        const QImage page = renderPage("contract", {}, {});
        // A half-point rule is smoothed over one or two pixel rows; the grey divider is lighter.
        const auto isBlack = [](QRgb c) { return qRed(c) < 140 && qGreen(c) < 140 && qBlue(c) < 140; };
        // Rows are scanned from the top until two long black runs are found, so the two runs may
        // come from different rows.
        QList<std::pair<int, int>> runs; // (start, length) of black runs at least 100 pixels long
        for (int y = 0; y < page.height() && runs.size() < 2; ++y) {
            int start = -1;
            // The loop runs one step past the last column, so a run that reaches the right edge is
            // still closed and recorded.
            for (int x = 0; x <= page.width(); ++x) {
                const bool black = x < page.width() && isBlack(page.pixel(x, y));
                if (black && start < 0)
                    start = x;
                if (!black && start >= 0) {
                    if (x - start >= 100)
                        runs.append({start, x - start});
                    start = -1;
                }
            }
        }
        QCOMPARE(runs.size(), 2);
        // The columns' heights differ by less than a line: either rule may be the higher one.
        std::sort(runs.begin(), runs.end());
        // 150 points × 2 = 300 pixels. The left rule starts at 50 × 2 = 100 pixels, and the right
        // rule ends at (595 − 50) × 2 = 1090 pixels.
        QVERIFY2(qAbs(runs[0].second - 300) <= 3 && qAbs(runs[1].second - 300) <= 3,
                 qPrintable(QString("%1 %2").arg(runs[0].second).arg(runs[1].second)));
        QVERIFY(qAbs(runs[0].first - 100) <= 3);                             // at the left margin
        QVERIFY(qAbs(runs[1].first + runs[1].second - (595 - 50) * 2) <= 4); // at the right margin
    }

private:
    QString save(const QByteArray &bytes)
    {
        // The increasing counter gives each render its own file, so earlier PDFs are not
        // overwritten while a test still reads them.
        return EngineFixtures::savedFile(m_folder.filePath(QStringLiteral("doc-%1.pdf").arg(++m_count)), bytes);
    }

    QString render(const QString &kind, const QJsonObject &record, const QJsonObject &client,
                   const ContentSections &content, const SignatureImages &images = {},
                   std::optional<SignatureBlock> block = std::nullopt,
                   const DocumentFonts &fonts = DocumentFonts::load())
    {
        const DocumentSource source = EngineFixtures::source(kind, record, client);
        // When no block is given, the source's initial signatures are used, as the default texts
        // in textsInOrder show.
        const DocumentContent document{content, block.value_or(source.initialSignatures())};
        // The images and the document's signatories go through SignatureArea::compose, and the
        // renderer receives its result.
        return save(
            PdfRenderer::render(source, document, SignatureArea::compose(images, document.semnatari), fonts).bytes);
    }

    QImage renderPage(const QString &kind, const SignatureImages &images, SignatureBlock flags)
    {
        const DocumentSource source = EngineFixtures::source(kind, recordOf(kind), kClient);
        // Only the two apply flags are taken from flags. Every text keeps the kind's initial
        // values.
        SignatureBlock block = source.initialSignatures();
        block.aplicaSemnatura = flags.aplicaSemnatura;
        block.aplicaStampila = flags.aplicaStampila;
        const QString pdf = render(kind, recordOf(kind), kClient, sections({{"T", "text"}}), images, block);
        // At 144 dpi one point spans 2 pixels. Converting to RGB32 is what lets colourBox read
        // scanlines as QRgb.
        return ExternalTools::pdfPage(pdf, 1, 144).convertToFormat(QImage::Format_RGB32);
    }

    // A QTemporaryDir removes itself and every saved PDF when the test object is destroyed.
    QTemporaryDir m_folder;
    int m_count = 0;
};

// Including the moc file is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(PdfRendererTest)
#include "pdf_renderer_test.moc"
