// Line breaking of the PDF's text, measured with the real Roboto face.

#include "document/document_fonts.h"
#include "document/text_layout.h"

#include <QTest>

namespace {

constexpr qreal kPixelSize = 1000; // one font unit per thousandth: advances are read as they are
// Tabs move the pen to the next multiple of this: a leading tab starts its piece at 3000, two tabs
// at 6000.
constexpr qreal kTabStop = 3000;

// A line as the characters it draws, pieces after a tab joined by a tab.
QString textOf(const LaidOutLine &line)
{
    QStringList pieces;
    for (const LaidOutLine::Piece &piece : line.pieces) {
        QString text;
        for (const ShapedGlyph &glyph : piece.glyphs)
            text += QString::fromUcs4(&glyph.codePoint, 1);
        pieces << text;
    }
    return pieces.join(u'\t');
}

} // namespace

class TextLayoutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every measurement below comes from this face, so a font that failed to load stops the run
    // here rather than in each row.
    void initTestCase() { QVERIFY(m_fonts.isLoaded()); }

    void breaks_data()
    {
        QTest::addColumn<QString>("text");
        // The line's width: as wide as this text set on one line, plus a hair.
        QTest::addColumn<QString>("widthOf");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("words fill the line") << "alfa beta gama"
                                             << "alfa beta" << QStringList{"alfa beta", "gama"};
        QTest::newRow("a line that fits exactly stays whole") << "alfa beta"
                                                              << "alfa beta" << QStringList{"alfa beta"};
        QTest::newRow("spaces at a break hang and vanish") << "alfa      beta"
                                                           << "beta" << QStringList{"alfa", "beta"};
        QTest::newRow("leading spaces are kept") << "   alfa"
                                                 << "   alfa" << QStringList{"   alfa"};
        QTest::newRow("after a hyphen") << "bine-cunoscut"
                                        << "cunoscut" << QStringList{"bine-", "cunoscut"};
        QTest::newRow("never inside a number") << "suma 1.500,00 lei"
                                               << "1.500,00" << QStringList{"suma", "1.500,00", "lei"};
        QTest::newRow("a word wider than the line is cut") << "xxxxxxxxxx"
                                                           << "xxxx" << QStringList{"xxxx", "xxxx", "xx"};
        QTest::newRow("a long word after a short one starts its own line")
            << "ab xxxxxxxxxx"
            << "xxxx" << QStringList{"ab", "xxxx", "xxxx", "xx"};
        QTest::newRow("at least one letter on a line narrower than it") << "abc"
                                                                        << "" << QStringList{"a", "b", "c"};
        QTest::newRow("a cut word that ends the text leaves no empty line")
            << "ab xxxxxx"
            << "xxxx" << QStringList{"ab", "xxxx", "xx"};
        QTest::newRow("a combining mark stays with its letter")
            << QString("x\u0326y\u0326") << "x" << QStringList{QString("x\u0326"), QString("y\u0326")};
        QTest::newRow("a letter and its mark shaped as one accented letter")
            << QString("s\u0326t\u0326") << "s" << QStringList{"ș", "ț"};
        QTest::newRow("Romanian letters") << "șță ÎÂ"
                                          << "șță" << QStringList{"șță", "ÎÂ"};
        QTest::newRow("a soft hyphen where the line breaks is a hyphen")
            << "bine\u00ADcunoscut"
            << "cunoscut" << QStringList{"bine-", "cunoscut"};
        QTest::newRow("a soft hyphen inside a line is invisible")
            << "bine\u00ADcunoscut bine"
            << "binecunoscut" << QStringList{"binecunoscut", "bine"};
        // The width includes the hyphen after "ab", so the break lands at the soft hyphen. In the
        // next row the same width minus the hyphen leaves no room, and the break falls back to the
        // space.
        QTest::newRow("a line ends at the last soft hyphen that fits") << "ab\u00ADcd ab\u00ADcd"
                                                                       << "abcd ab-" << QStringList{"abcd ab-", "cd"};
        QTest::newRow("a soft hyphen needs room for its hyphen") << "ab\u00ADcd ab\u00ADcd"
                                                                 << "abcd ab" << QStringList{"abcd", "abcd"};
        QTest::newRow("control characters are not drawn") << QString("a\u0007b") << "ab" << QStringList{"ab"};
        QTest::newRow("an empty paragraph is one empty line") << ""
                                                              << "" << QStringList{""};
    }
    void breaks()
    {
        QFETCH(QString, text);
        QFETCH(QString, widthOf);
        QFETCH(QStringList, lines);
        // The extra hundredth keeps a line exactly as wide as widthOf from being broken by
        // rounding. An empty widthOf gives a width of only 0.01, which forces the one-letter lines
        // of the "narrower than it" row.
        const qreal width = TextLayout::naturalWidth(widthOf, regular(), kPixelSize, kTabStop) + 0.01;
        QStringList got;
        for (const LaidOutLine &line : TextLayout::breakLines(text, regular(), kPixelSize, width, kTabStop)) {
            got << textOf(line);
            // A line may overflow only when its first piece is a single glyph, the least the
            // layout is allowed to place. Every other line must fit the width.
            QVERIFY2(line.width <= width || line.pieces.constFirst().glyphs.size() == 1, qPrintable(textOf(line)));
        }
        // Joining both lists with '|' lets a mismatch print all the lines of both sides in one
        // message.
        QCOMPARE(got.join(u'|'), lines.join(u'|'));
    }

    void widthsAreTheAdvancesWithoutHangingSpaces()
    {
        const std::shared_ptr<const PdfFont> font = regular();
        // Each line holds "ab" and nothing more; the width word + 1 leaves no room for the second
        // word, and the three spaces at the break hang outside the measured width.
        const qreal word = font->glyph(u'a').advance + font->glyph(u'b').advance;
        const QList<LaidOutLine> lines = TextLayout::breakLines(u"ab   ab", font, kPixelSize, word + 1, kTabStop);
        QCOMPARE(lines.size(), 2);
        for (const LaidOutLine &line : lines)
            QCOMPARE(line.width, word);
        // Scaled with the size: the same text at half the size is half as wide.
        QCOMPARE(TextLayout::naturalWidth(u"ab", font, kPixelSize / 2, kTabStop), word / 2);
    }

    void tabsStartPiecesAtTheNextStop_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qreal>>("pieceStarts");
        QTest::newRow("one tab") << "a\tb" << QList<qreal>{0, kTabStop};
        QTest::newRow("two tabs") << "a\t\tb" << QList<qreal>{0, 2 * kTabStop};
        QTest::newRow("a leading tab") << "\tb" << QList<qreal>{kTabStop};
        QTest::newRow("text past the first stop")
            << "mmmmmmmmmmmm\tb" << QList<qreal>{0, 4 * kTabStop}; // twelve m are a little over three stops
    }
    void tabsStartPiecesAtTheNextStop()
    {
        QFETCH(QString, text);
        QFETCH(QList<qreal>, pieceStarts);
        // The width is far too large to break anything, so only tab placement is tested and
        // exactly one line must come back.
        const QList<LaidOutLine> lines = TextLayout::breakLines(text, regular(), kPixelSize, 1e9, kTabStop);
        QCOMPARE(lines.size(), 1);
        QList<qreal> starts;
        for (const LaidOutLine::Piece &piece : lines.constFirst().pieces) {
            // Pieces without glyphs are skipped, so two adjacent tabs give the starts 0 and 2 *
            // kTabStop whether or not an empty piece sits between them.
            if (!piece.glyphs.isEmpty())
                starts << piece.x;
        }
        QCOMPARE(starts, pieceStarts);
        // Every row ends in a lone 'b', so the line's width is where its last piece starts plus
        // that one advance.
        QCOMPARE(lines.constFirst().width, pieceStarts.constLast() + regular()->glyph(u'b').advance);
    }

private:
    // Every test measures with the face returned for false.
    std::shared_ptr<const PdfFont> regular() const { return m_fonts.face(false); }

    // The fonts are loaded once, when the test object is built, and initTestCase checks them
    // before any row runs.
    DocumentFonts m_fonts = DocumentFonts::load();
};

QTEST_GUILESS_MAIN(TextLayoutTest)
#include "text_layout_test.moc"
