// The JSON reader: what it takes and the values it builds, what it refuses and where.
#include "models/json_reader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace {

// The compact form lets two documents be compared as bytes, with object keys in the order Qt
// writes them.
QByteArray compact(const QJsonDocument &document)
{
    return document.toJson(QJsonDocument::Compact);
}

// For cases that need only success or failure; the error details are dropped.
std::optional<QJsonDocument> read(const QByteArray &text)
{
    JsonReader::Error error;
    return JsonReader::read(text, error);
}

// depth opening brackets followed by as many closing ones; e.g. 3 gives [[[]]], a document nested
// three deep.
QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

} // namespace

// Checks JsonReader::read against Qt's own JSON reader: accepted input must build the same values,
// and refused input must report a reason fragment and the byte offset where reading stopped.
class JsonReaderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void accepted_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected"); // as Qt writes the value back, compact

        // Whitespace around the top-level value is allowed and leaves no trace in the result.
        QTest::newRow("empty containers") << QByteArray(" {} ") << QByteArray("{}");
        QTest::newRow("nested") << QByteArray("[[], {\"a\": [{}]}]") << QByteArray("[[],{\"a\":[{}]}]");
        QTest::newRow("literals") << QByteArray("[true,false,null]") << QByteArray("[true,false,null]");
        QTest::newRow("whitespace everywhere")
            << QByteArray("\r\n\t[ 1 ,\n\"a\" ,\t{ \"k\" : 2 } ]\n") << QByteArray("[1,\"a\",{\"k\":2}]");
        // A UTF-8 byte order mark before the document is skipped.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[1]") << QByteArray("[1]");
        // Decoded runs of UTF-8 meet escapes on both sides.
        QTest::newRow("diacritics and escapes")
            << QByteArray("[\"Țară\\nși \\\"munte\\\"\\tă\"]") << QByteArray("[\"Țară\\nși \\\"munte\\\"\\tă\"]");
        QTest::newRow("every short escape")
            << QByteArray("[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"]") << QByteArray("[\"\\\"\\\\/\\b\\f\\n\\r\\t\"]");
        // An escaped backslash must not be taken as escaping the closing quote that follows it.
        QTest::newRow("escaped backslash before the quote") << QByteArray("[\"a\\\\\"]") << QByteArray("[\"a\\\\\"]");
        QTest::newRow("unicode escapes, both cases")
            << QByteArray("[\"\\u0103\\u021B\\u021b\"]") << QByteArray("[\"ățț\"]");
        QTest::newRow("surrogate pair") << QByteArray("[\"\\ud83d\\ude00\"]") << QByteArray("[\"\xF0\x9F\x98\x80\"]");
        // An unpaired high surrogate is kept as a character rather than refused, and Qt writes it
        // back as an escape.
        QTest::newRow("lone surrogate kept") << QByteArray("[\"\\ud800\"]") << QByteArray("[\"\\ud800\"]");
        QTest::newRow("NUL escaped") << QByteArray("[\"a\\u0000b\"]") << QByteArray("[\"a\\u0000b\"]");
        // A byte order mark inside a string is a character like any other, also after an escape.
        QTest::newRow("U+FEFF inside a string")
            << QByteArray("[\"\xEF\xBB\xBFx\\n\xEF\xBB\xBFy\"]") << QByteArray("[\"\xEF\xBB\xBFx\\n\xEF\xBB\xBFy\"]");
        QTest::newRow("four-byte UTF-8") << QByteArray("[\"\xF0\x9F\x98\x80\"]")
                                         << QByteArray("[\"\xF0\x9F\x98\x80\"]");
        // -0 is read as the integer 0, so its sign is not kept.
        QTest::newRow("integers") << QByteArray("[0,-0,42,-7]") << QByteArray("[0,0,42,-7]");
        QTest::newRow("largest 64-bit integers") << QByteArray("[9223372036854775807,-9223372036854775808]")
                                                 << QByteArray("[9223372036854775807,-9223372036854775808]");
        // One past the largest qint64 is kept as a double, which Qt writes out rounded.
        QTest::newRow("integer past 64 bits becomes a double")
            << QByteArray("[9223372036854775808]") << QByteArray("[9223372036854776000]");
        // A number written with a fraction whose double value is whole and fits in 64 bits is
        // stored as an integer, here the double nearest to the written text.
        QTest::newRow("whole double within 64 bits becomes an integer")
            << QByteArray("[9223372032854775916.16]") << QByteArray("[9223372032854775808]");
        QTest::newRow("fractions and exponents")
            << QByteArray("[0.5,-1.25,1E5,2.5e-3,1e+2,1.000]") << QByteArray("[0.5,-1.25,100000,0.0025,100,1]");
        // The smallest subnormal double and the largest finite double are both accepted unchanged.
        QTest::newRow("subnormal double") << QByteArray("[5e-324]") << QByteArray("[5e-324]");
        QTest::newRow("largest double") << QByteArray("[1.7976931348623157e308]")
                                        << QByteArray("[1.7976931348623157e+308]");
        // Duplicate keys keep their last value; Qt writes keys sorted, hence a before b in the
        // expected text.
        QTest::newRow("repeated key keeps the last")
            << QByteArray("{\"b\":1,\"a\":2,\"b\":3,\"a\":4}") << QByteArray("{\"a\":4,\"b\":3}");
        QTest::newRow("unicode key") << QByteArray("{\"ț\":1,\"a\":2}") << QByteArray("{\"a\":2,\"ț\":1}");
    }

    void accepted()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        JsonReader::Error error;
        const std::optional<QJsonDocument> document = JsonReader::read(text, error);
        // The reason is printed when the reader refuses input it should take.
        QVERIFY2(document.has_value(), qPrintable(error.reason));
        QCOMPARE(compact(*document), expected);
        // What both readers take, they read the same.
        QCOMPARE(compact(*document), compact(QJsonDocument::fromJson(text)));
    }

    void wholeNumbersAreIntegers()
    {
        // Mixes values around the 2^53 and 2^63 limits with whole and fractional doubles.
        const auto document = read("[9007199254740993, 1e3, -2.0, 1.5, 9223372036854775808]");
        QVERIFY(document);
        const QJsonArray values = document->array();
        // Past 2^53 a double would lose the last digit.
        QCOMPARE(values.at(0).toInteger(), 9007199254740993LL);
        // 1e3 is written with an exponent yet stored as an integer, because its value is whole.
        QCOMPARE(values.at(1).toVariant().typeId(), QMetaType::LongLong);
        // -2.0 likewise becomes the integer -2.
        QCOMPARE(values.at(2).toInteger(), -2);
        // 1.5 has a fraction, so it stays a double.
        QCOMPARE(values.at(3).toVariant().typeId(), QMetaType::Double);
        QCOMPARE(values.at(4).toVariant().typeId(), QMetaType::Double); // 2^63 is past qint64
    }

    // Qt's reader drops a U+FEFF that opens a string written without escapes; this one keeps
    // the text as written, so two keys that differ only by it stay two keys.
    void keepsByteOrderMarkOpeningAString()
    {
        // The mark's bytes end their own string literal so the letter after them is not read as
        // part of the C++ hex escape.
        const auto document = read("{\"\xEF\xBB\xBF"
                                   "b\":1,\"b\":2,\"v\":\"\xEF\xBB\xBF"
                                   "x\"}");
        QVERIFY(document);
        const QJsonObject object = document->object();
        // Three keys: the mark-prefixed b, the plain b and v.
        QCOMPARE(object.size(), 3);
        QCOMPARE(object.value(QStringLiteral("\uFEFFb")).toInt(), 1);
        QCOMPARE(object.value(QStringLiteral("b")).toInt(), 2);
        QCOMPARE(object.value(QStringLiteral("v")).toString(), QStringLiteral("\uFEFFx"));
    }

    // Each row gives the input, the zero-based byte offset the error must point at, and a fragment
    // the reason must contain.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qsizetype>("offset");
        QTest::addColumn<QString>("reason");

        // Empty input and a top-level scalar both fail at offset 0, since only an object or a list
        // may open the document.
        QTest::newRow("empty") << QByteArray() << qsizetype(0) << QStringLiteral("obiect sau o listă");
        QTest::newRow("scalar at the top") << QByteArray("3") << qsizetype(0) << QStringLiteral("obiect sau o listă");
        // Offset 4 is the x, the first byte after the closing bracket and its space.
        QTest::newRow("text after the document") << QByteArray("[1] x") << qsizetype(4) << QStringLiteral("alt text");
        QTest::newRow("ends inside a list") << QByteArray("[1,") << qsizetype(3) << QStringLiteral("înainte de vreme");
        // A trailing comma in a list fails at the closing bracket, offset 3, where a value was
        // expected.
        QTest::newRow("trailing comma in a list")
            << QByteArray("[1,]") << qsizetype(3) << QStringLiteral("nerecunoscută");
        // In an object the same mistake fails at the brace, offset 7, where a quoted name was
        // expected.
        QTest::newRow("trailing comma in an object")
            << QByteArray("{\"a\":1,}") << qsizetype(7) << QStringLiteral("nume între ghilimele");
        QTest::newRow("missing separator") << QByteArray("[1 2]") << qsizetype(3) << QStringLiteral("„,” sau „]”");
        QTest::newRow("missing colon") << QByteArray("{\"a\" 1}") << qsizetype(5) << QStringLiteral("„:”");
        QTest::newRow("object never closed") << QByteArray("{\"a\":1") << qsizetype(6) << QStringLiteral("„,” sau „}”");
        QTest::newRow("unquoted key") << QByteArray("{a:1}") << qsizetype(1) << QStringLiteral("nume între ghilimele");
        QTest::newRow("misspelt literal") << QByteArray("[tru]") << qsizetype(1) << QStringLiteral("nerecunoscută");
        // An unclosed string is reported at its first byte inside the quote, offset 2, not at the
        // end of the input.
        QTest::newRow("string never closed") << QByteArray("[\"abc") << qsizetype(2) << QStringLiteral("nu se încheie");
        QTest::newRow("escaped closing quote")
            << QByteArray("[\"abc\\\"]") << qsizetype(2) << QStringLiteral("nu se încheie");
        // A raw tab inside a string fails at the tab itself, offset 3.
        QTest::newRow("raw tab") << QByteArray("[\"a\tb\"]") << qsizetype(3) << QStringLiteral("caracter de control");
        // Control characters are checked right after an escape too: the raw newline sits at offset
        // 4.
        QTest::newRow("raw newline after an escape")
            << QByteArray("[\"\\n\nb\"]") << qsizetype(4) << QStringLiteral("caracter de control");
        // An unknown escape is reported at its backslash, offset 2.
        QTest::newRow("unknown escape") << QByteArray("[\"\\x\"]") << qsizetype(2)
                                        << QStringLiteral("escape nepermisă");
        QTest::newRow("short unicode escape")
            << QByteArray("[\"\\u12\"]") << qsizetype(4) << QStringLiteral("patru cifre");
        QTest::newRow("signed unicode escape")
            << QByteArray("[\"\\u-123\"]") << qsizetype(4) << QStringLiteral("patru cifre");
        // Malformed UTF-8 is reported at the first byte of the sequence, offset 2.
        QTest::newRow("overlong UTF-8") << QByteArray("[\"\xC0\x80\"]") << qsizetype(2) << QStringLiteral("UTF-8");
        QTest::newRow("surrogate in UTF-8")
            << QByteArray("[\"\xED\xA0\x80\"]") << qsizetype(2) << QStringLiteral("UTF-8");
        // A lead byte followed by a quote or a backslash instead of a continuation byte counts as
        // cut UTF-8, not as an unclosed string.
        QTest::newRow("UTF-8 cut by the quote") << QByteArray("[\"\xC4\"]") << qsizetype(2) << QStringLiteral("UTF-8");
        QTest::newRow("UTF-8 cut by an escape")
            << QByteArray("[\"\xC4\\n\"]") << qsizetype(2) << QStringLiteral("UTF-8");
        // The error points at the byte after the point, offset 3, where a digit was expected.
        QTest::newRow("fraction without digits")
            << QByteArray("[1.]") << qsizetype(3) << QStringLiteral("punctul zecimal");
        // A point or a plus cannot open a value, so both fail as unrecognised at offset 1.
        QTest::newRow("leading point") << QByteArray("[.5]") << qsizetype(1) << QStringLiteral("nerecunoscută");
        QTest::newRow("leading plus") << QByteArray("[+1]") << qsizetype(1) << QStringLiteral("nerecunoscută");
        // A minus with no digit fails at the byte after it, offset 2.
        QTest::newRow("lone minus") << QByteArray("[-]") << qsizetype(2) << QStringLiteral("număr nevalid");
        // A leading zero ends the number after the 0, so the 1 at offset 2 is taken for a missing
        // separator.
        QTest::newRow("leading zero") << QByteArray("[01]") << qsizetype(2) << QStringLiteral("„,” sau „]”");
        // The exponent's sign must be followed by digits; the error points at the bracket after
        // it, offset 4.
        QTest::newRow("exponent without digits") << QByteArray("[1e+]") << qsizetype(4) << QStringLiteral("exponentul");
        // A number past the double range is reported at its first byte, offset 7 here, while
        // 5e-324 above still reads.
        QTest::newRow("too large") << QByteArray("{\"cif\":1e400}") << qsizetype(7) << QStringLiteral("reprezentat");
        // A value too small for a double is refused like one too large, at offset 1, rather than
        // read as zero.
        QTest::newRow("too small") << QByteArray("[1e-400]") << qsizetype(1) << QStringLiteral("reprezentat");
        // Infinity is not a JSON literal, so it fails as unrecognised.
        QTest::newRow("infinity") << QByteArray("[Infinity]") << qsizetype(1) << QStringLiteral("nerecunoscută");
    }

    void refused()
    {
        QFETCH(QByteArray, text);
        QFETCH(qsizetype, offset);
        QFETCH(QString, reason);
        JsonReader::Error error;
        QVERIFY(!JsonReader::read(text, error).has_value());
        QVERIFY2(error.reason.contains(reason), qPrintable(error.reason));
        // The offset must match exactly, while the reason need only contain the fragment.
        QCOMPARE(error.offset, offset);
    }

    void depthLimit()
    {
        // Exactly kMaxDepth nested lists are read; one more is refused at the bracket that goes
        // too deep, offset kMaxDepth counting from zero.
        QVERIFY(read(nested(JsonReader::kMaxDepth)).has_value());
        JsonReader::Error error;
        QVERIFY(!JsonReader::read(nested(JsonReader::kMaxDepth + 1), error));
        QCOMPARE(error.offset, qsizetype(JsonReader::kMaxDepth));
        QVERIFY(error.reason.contains(u"prea adânc"));
        // Far deeper than the stack could take if the limit were not checked.
        QVERIFY(!read(nested(1'000'000)));
    }

    // Many keys, in reverse order and repeated: the object the reader builds is the one
    // QJsonObject builds key by key.
    void largeObject()
    {
        // Built by inserting key by key, so each repeated key ends with the value inserted last.
        QJsonObject expected;
        QByteArray text = "{";
        // i runs from 5000 down to 1 and keys use i modulo 3000; e.g. k2000 is written for i 5000
        // and again for i 2000, and the later value 2000 must win.
        for (int i = 5000; i > 0; --i) {
            const QString key = QStringLiteral("k%1").arg(i % 3000);
            text += "\"" + key.toUtf8() + "\":" + QByteArray::number(i) + ",";
            expected.insert(key, i);
        }
        // Replaces the trailing comma with the closing brace.
        text.back() = '}';
        const auto document = read(text);
        QVERIFY(document);
        QCOMPARE(document->object(), expected);
    }

    // Saved content as the application writes it reads back to the same values.
    void writtenContentRoundTrip()
    {
        // Fifty entries with quotes, backslashes, tabs, newlines, non-ASCII text and a four-byte
        // character, with ids alternating between integers and null.
        QJsonArray content;
        for (int i = 0; i < 50; ++i)
            content.append(QJsonObject{
                {QStringLiteral("titlu"), QStringLiteral("Articolul %1 — „obligații”").arg(i)},
                {QStringLiteral("continut"),
                 QStringLiteral("Prestatorul asigură mentenanța\n\n\tîn cel mult %1 ore \\ \"urgent\" \U0001F600")
                     .arg(i)},
                {QStringLiteral("modul_id"), i % 2 ? QJsonValue(i) : QJsonValue(QJsonValue::Null)},
            });
        // A final entry with one true and one false value.
        content.append(QJsonObject{{QStringLiteral("_semnatari"), true}, {QStringLiteral("aplica_semnatura"), false}});
        const QJsonDocument written(content);
        // Both of Qt's output formats must read back equal to the document that was written.
        for (const auto format : {QJsonDocument::Compact, QJsonDocument::Indented}) {
            const auto document = read(written.toJson(format));
            QVERIFY(document);
            QCOMPARE(*document, written);
        }
    }
};

QTEST_GUILESS_MAIN(JsonReaderTest)
#include "json_reader_test.moc"
