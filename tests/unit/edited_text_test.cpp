// A stored text edited through a field that normalises what it shows keeps, byte for byte,
// everything the user did not touch.

#include "models/edited_text.h"

#include <QTest>

// Checks EditedText::shown, the normalised text a field displays, and merge, which carries an edit
// of that form back onto the stored text.
class EditedTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shownAsAMultiLineFieldShowsIt()
    {
        // A no-break space becomes a space, and CR LF, a lone CR, U+2028 and U+2029 each become
        // one LF; tab, vertical tab and soft hyphen pass through unchanged.
        QCOMPARE(EditedText::shown(u"a\u00A0b\r\nc\u2028d\re\u2029f\tg\u000Bh\u00ADi"_qs),
                 u"a b\nc\nd\ne\nf\tg\u000Bh\u00ADi"_qs);
    }

    void merge_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("merged");
        // Holds each kind of character that shown changes, so every row tests the mapping back to
        // the stored form.
        const QString saved = u"Suma de 10\u00A0000 RON,\r\nnr.\u00A012.\u2028Semnat\u2029Final"_qs;
        QTest::newRow("only shown") << saved << EditedText::shown(saved) << saved;
        QTest::newRow("a word typed at the end")
            << saved << EditedText::shown(saved) + " adăugat" << saved + " adăugat";
        QTest::newRow("a word typed at the start")
            << saved << "Total: " + EditedText::shown(saved) << "Total: " + saved;
        QTest::newRow("a word changed in the middle")
            << saved << u"Suma de 10 000 EUR,\nnr. 12.\nSemnat\nFinal"_qs
            << u"Suma de 10\u00A0000 EUR,\r\nnr.\u00A012.\u2028Semnat\u2029Final"_qs;
        // Removing a shown LF removes the whole stored CR LF, while the no-break spaces and
        // separators elsewhere survive.
        QTest::newRow("a line break removed") << saved << u"Suma de 10 000 RON, nr. 12.\nSemnat\nFinal"_qs
                                              << u"Suma de 10\u00A0000 RON, nr.\u00A012.\u2028Semnat\u2029Final"_qs;
        // Retyping a character as the one shown for it counts as no change, so the stored no-break
        // space stays.
        QTest::newRow("a no-break space retyped as a space") << u"10\u00A0000"_qs << u"10 000"_qs << u"10\u00A0000"_qs;
        QTest::newRow("everything replaced") << saved << u"Alt text"_qs << u"Alt text"_qs;
        QTest::newRow("everything deleted") << saved << QString() << QString();
        QTest::newRow("typed into an empty text") << QString() << u"nou"_qs << u"nou"_qs;
        // The extra letter could fit on either side of the line break; merge must put it where the
        // stored CR LF stays intact.
        QTest::newRow("a repeated letter doubled") << u"aa\r\naa"_qs << u"aaa\naa"_qs << u"aaa\r\naa"_qs;
        // Text inserted between the two halves of a CR LF goes after the pair, so the stored line
        // break is never split.
        QTest::newRow("text typed between CR and LF cannot split them")
            << u"a\r\nb"_qs << u"a\nx\nb"_qs << u"a\r\nx\nb"_qs;
        QTest::newRow("a lone CR kept") << u"a\rb"_qs << u"a\nbc"_qs << u"a\rbc"_qs;
    }
    void merge()
    {
        QFETCH(QString, stored);
        QFETCH(QString, edited);
        QFETCH(QString, merged);
        QCOMPARE(EditedText::merge(stored, edited), merged);
        // The second rule: showing the merged text gives back exactly what the user edited.
        QCOMPARE(EditedText::shown(EditedText::merge(stored, edited)), edited);
    }
};

QTEST_GUILESS_MAIN(EditedTextTest)
#include "edited_text_test.moc"
