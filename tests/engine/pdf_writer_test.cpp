// The PDF writer and its fonts, read back with poppler: numbers, the built-in Helvetica's
// characters, and text that copies out as it was written.

#include "document/document_fonts.h"
#include "document/pdf_writer.h"
#include "document/text_layout.h"
#include "engine_fixtures.h"
#include "external_tools.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class PdfWriterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every PDF the tests save goes into this folder, so if the folder could not be created the
    // whole run stops here.
    void initTestCase() { QVERIFY(m_folder.isValid()); }

    // Each row pairs a value with the text appendNumber must write: at most three decimals,
    // rounded, with trailing zeros dropped. For example, 2.9999 rounds to 3.000 and is written
    // "3", and -0.0004 rounds to zero and is written "0", with no minus sign.
    void numbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("zero") << 0.0 << QByteArray("0");
        QTest::newRow("whole") << 842.0 << QByteArray("842");
        QTest::newRow("negative") << -12.0 << QByteArray("-12");
        QTest::newRow("below one") << 0.05 << QByteArray("0.05");
        QTest::newRow("negative below one") << -0.5 << QByteArray("-0.5");
        QTest::newRow("trailing zeros dropped") << 1.25 << QByteArray("1.25");
        QTest::newRow("rounded to a thousandth") << 123.4567 << QByteArray("123.457");
        QTest::newRow("rounded up to the next unit") << 2.9999 << QByteArray("3");
        QTest::newRow("too small to show") << 0.0004 << QByteArray("0");
        QTest::newRow("negative too small, without a sign") << -0.0004 << QByteArray("0");
        QTest::newRow("large") << 1e9 << QByteArray("1000000000");
    }
    void numbers()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, written);
        // The leading "x" shows that the number is added after what the buffer already holds, not
        // written over it.
        QByteArray out = "x";
        PdfSyntax::appendNumber(out, value);
        QCOMPARE(out, "x" + written);
    }

    // Each row gives the one-byte code that the built-in face assigns to a character, and the
    // advance it reports for that character. Characters without their own code fall back: ș and ă
    // lose the comma or breve and take the plain letter's code, and a character with no form at
    // all, such as 中, takes 0x3F.
    void helveticaCharacters_data()
    {
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("character");
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("advance");
        QTest::newRow("ASCII letter") << false << "A" << 0x41 << 667.0;
        QTest::newRow("bold face's own width") << true << "b" << 0x62 << 611.0;
        QTest::newRow("Latin-1 letter keeps its accent") << false << "â" << 0xE2 << 556.0;
        QTest::newRow("capital with circumflex") << false << "Î" << 0xCE << 278.0;
        QTest::newRow("comma below drops to the letter") << false << "ș" << 0x73 << 500.0;
        QTest::newRow("capital T with comma below") << true << "Ț" << 0x54 << 611.0;
        QTest::newRow("breve drops to the letter") << false << "ă" << 0x61 << 556.0;
        QTest::newRow("low double quote") << false << "„" << 0x84 << 333.0;
        QTest::newRow("bold right double quote") << true << "”" << 0x94 << 500.0;
        QTest::newRow("euro sign") << false << "€" << 0x80 << 556.0;
        QTest::newRow("en dash") << false << "–" << 0x96 << 556.0;
        QTest::newRow("no Windows Latin form") << false << "中" << 0x3F << 556.0;
    }
    void helveticaCharacters()
    {
        QFETCH(bool, bold);
        QFETCH(QString, character);
        QFETCH(int, code);
        QFETCH(double, advance);
        // Only the first code point of the row's string is looked up, so each row must hold
        // exactly one character.
        const ShapedGlyph glyph = StandardFont::helvetica(bold)->glyph(character.toUcs4().constFirst());
        QCOMPARE(int(glyph.code), code);
        QCOMPARE(double(glyph.advance), advance);
    }

    // What poppler copies out of a page written with each face.
    void textCopiesOut_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("copied");
        const QString romanian = "ĂÂÎȘȚ ăâîșț „citat” – 100 €";
        QTest::newRow("Roboto, Romanian") << true << romanian << romanian;
        QTest::newRow("Roboto, Greek and Cyrillic") << true << "Ωμέγα Жизнь"
                                                    << "Ωμέγα Жизнь";
        QTest::newRow("Roboto, characters it lacks, from installed faces")
            << true << QString("a\u4E2Db\U0001F600c\u2192") << QString("a\u4E2Db\U0001F600c\u2192");
        // Helvetica keeps Â and Î but writes Ă, Ș and Ț as the plain A, S and T, so what is copied
        // out differs from what was drawn; the quotes, the dash and the euro sign keep their own
        // codes.
        QTest::newRow("Helvetica, Romanian") << false << romanian << "AÂÎST aâîst „citat” – 100 €";
        QTest::newRow("Helvetica, other scripts from installed faces") << false << "Жизнь ✓ ★"
                                                                       << "Жизнь ✓ ★";
    }
    void textCopiesOut()
    {
        SCRIVELA_REQUIRE_TOOLS("pdftotext");
        QFETCH(bool, embedded);
        QFETCH(QString, text);
        QFETCH(QString, copied);
        const DocumentFonts fonts = embedded ? DocumentFonts::load() : DocumentFonts::none();
        // This checks the row's premise: an embedded row must really get loaded fonts, and a
        // Helvetica row must get none.
        QVERIFY(fonts.isLoaded() == embedded);

        PdfWriter writer(QSizeF(595, 842), 72);
        // The text is drawn twice, regular at y 100 and bold at y 140, so pdftotext must give back
        // two identical lines, one for each face.
        for (const bool bold : {false, true}) {
            const std::shared_ptr<const PdfFont> face = fonts.face(bold);
            // A width of 1e6 keeps the whole text on one line, so only the first line is drawn.
            // Each piece carries its own font, which is how characters the face lacks are drawn
            // from installed faces.
            const QList<LaidOutLine> lines = TextLayout::breakLines(text, face, 12, 1e6, 36);
            for (const LaidOutLine::Piece &piece : lines.constFirst().pieces)
                writer.drawGlyphs(piece.font, 12, QPointF(50 + piece.x, bold ? 140 : 100), piece.glyphs);
        }
        const QString pdf = save(writer.finish({.creator = QStringLiteral("Scrivela")}));

        // With -layout, each drawn line stays on its own output line, and "-" sends the text to
        // standard output.
        const ExternalTools::Outcome read = ExternalTools::run("pdftotext", {"-layout", pdf, "-"});
        QCOMPARE(read.exitCode, 0);
        // Any message on standard error fails the row, even when the exit code is 0.
        QVERIFY2(read.err.isEmpty(), read.err.constData());
        QStringList lines;
        // Blank lines are skipped and the rest are trimmed, because layout mode pads lines with
        // spaces.
        for (const QString &line : QString::fromUtf8(read.out).split(u'\n')) {
            if (!line.trimmed().isEmpty())
                lines << line.trimmed();
        }
        QCOMPARE(lines, (QStringList{copied, copied}));
    }

    void pagesShapesAndImages()
    {
        SCRIVELA_REQUIRE_TOOLS("pdfinfo", "pdftoppm");
        // The page size is given in points, which pdfinfo reports back as 200 x 100 pts. Drawing
        // coordinates are in dots at 144 per inch, which is two dots per point.
        PdfWriter writer(QSizeF(200, 100), 144);
        writer.fillRect(QRectF(0, 0, 200, 100), RgbColour{255, 0, 0});
        writer.newPage();
        // A 2 by 1 image, with three bytes for each of its two pixels.
        RasterImage blue{QSize(2, 1), QByteArray("\x00\x00\xFF\x00\x00\xFF", 6)};
        writer.drawImage(QRectF(200, 0, 200, 200), blue);
        // The Ă in the creator checks that non-ASCII metadata reads back intact.
        const QString pdf = save(writer.finish({.creator = QStringLiteral("Scrivela Ă")}));

        QCOMPARE(ExternalTools::pdfPageCount(pdf), 2);
        const QString info = QString::fromUtf8(ExternalTools::run("pdfinfo", {pdf}).out);
        QVERIFY2(info.contains(QRegularExpression("Creator:\\s+Scrivela Ă")), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression("Page size:\\s+200 x 100 pts")), qPrintable(info));
        // At 144 dots per inch the rectangle of 200 x 100 dots covers the page's top-left
        // quarter; the image, drawn 200 dots in and 200 high, its whole right half.
        const QImage first = ExternalTools::pdfPage(pdf, 1, 72);
        // Rendered at 72 per inch, one pixel is one point. The red rectangle spans pixels 0 to 100
        // across and 0 to 50 down, so (20, 20) is inside it and (180, 20) is outside.
        QCOMPARE(first.pixelColor(20, 20), QColor(Qt::red));
        QCOMPARE(first.pixelColor(180, 20), QColor(Qt::white));
        const QImage second = ExternalTools::pdfPage(pdf, 2, 72);
        QCOMPARE(second.pixelColor(20, 20), QColor(Qt::white));
        // The image begins 100 points across, so (180, 20) lies in it and (20, 20) stays white.
        QCOMPARE(second.pixelColor(180, 20), QColor(Qt::blue));
    }

private:
    // Each file is numbered through m_count, so saves in one run never overwrite each other. The
    // files sit in m_folder, which QTemporaryDir removes together with the test object.
    QString save(const QByteArray &bytes)
    {
        return EngineFixtures::savedFile(m_folder.filePath(QStringLiteral("w-%1.pdf").arg(++m_count)), bytes);
    }

    QTemporaryDir m_folder;
    int m_count = 0;
};

QTEST_GUILESS_MAIN(PdfWriterTest)
#include "pdf_writer_test.moc"
