// The reading rules that every record applies to the backend's fields.
#include "models/json_fields.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// {"v": <json>} or {} when the text is empty (a missing key).
QJsonObject field(const QByteArray &json)
{
    // No bytes means a missing key, so the object has no "v" at all, unlike the JSON text null.
    if (json.isEmpty())
        return {};
    // Wrapping the value in an object lets a bare scalar be parsed, since fromJson takes only an
    // object or array at the top.
    return QJsonDocument::fromJson("{\"v\":" + json + "}").object();
}

// The single key that every row is read from.
const QString v = QStringLiteral("v");

} // namespace

class JsonFieldsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the lenient reading (an invalid QVariant when there is no value) and the
    // intOrZero result; strictInt is checked against the lenient column.
    void integers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariant>("lenient"); // invalid QVariant: no value
        QTest::addColumn<int>("orZero");
        QTest::newRow("integer") << QByteArray("12") << QVariant(12) << 12;
        QTest::newRow("negative") << QByteArray("-3") << QVariant(-3) << -3;
        // An integer written as text is accepted, but only as plain digits: text "5.0" below is
        // refused.
        QTest::newRow("text of an integer") << QByteArray("\"12\"") << QVariant(12) << 12;
        // Qt's JSON reader does not keep 5.0 apart from 5.
        QTest::newRow("number 5.0") << QByteArray("5.0") << QVariant(5) << 5;
        // A fractional number gives no value rather than being rounded or truncated, and intOrZero
        // then answers 0.
        QTest::newRow("fraction 5.5") << QByteArray("5.5") << QVariant() << 0;
        QTest::newRow("text 5.0") << QByteArray("\"5.0\"") << QVariant() << 0;
        QTest::newRow("text x") << QByteArray("\"x\"") << QVariant() << 0;
        QTest::newRow("null") << QByteArray("null") << QVariant() << 0;
        QTest::newRow("missing") << QByteArray() << QVariant() << 0;
        QTest::newRow("boolean") << QByteArray("true") << QVariant() << 0;
        // A value beyond the int range gives no value rather than a wrapped one.
        QTest::newRow("too large") << QByteArray("99999999999") << QVariant() << 0;
        QTest::newRow("text 7") << QByteArray("\"7\"") << QVariant(7) << 7;
    }

    void integers()
    {
        QFETCH(QByteArray, json);
        QFETCH(QVariant, lenient);
        QFETCH(int, orZero);
        const auto value = JsonFields::lenientInt(field(json), v);
        // Whether a value is present must match the column's validity; only then is the value
        // itself compared.
        QCOMPARE(value.has_value(), lenient.isValid());
        if (value)
            QCOMPARE(*value, lenient.toInt());
        QCOMPARE(JsonFields::intOrZero(field(json), v), orZero);
        // strictInt answers the same value as lenientInt where that one has a value, and throws
        // RecordError on each row where it has none.
        if (lenient.isValid())
            QCOMPARE(JsonFields::strictInt(field(json), v), lenient.toInt());
        else
            QVERIFY_THROWS_EXCEPTION(RecordError, (void)JsonFields::strictInt(field(json), v));
    }

    // decimalAmount reads numbers and text written with a decimal point; text with a comma as
    // separator gives no value.
    void decimals_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("number") << QByteArray("1234.5") << QVariant(1234.5);
        QTest::newRow("integer") << QByteArray("7") << QVariant(7.0);
        QTest::newRow("text with point") << QByteArray("\"1500.25\"") << QVariant(1500.25);
        QTest::newRow("text with comma") << QByteArray("\"1500,25\"") << QVariant();
        QTest::newRow("text not a number") << QByteArray("\"abc\"") << QVariant();
        QTest::newRow("null") << QByteArray("null") << QVariant();
        QTest::newRow("missing") << QByteArray() << QVariant();
    }

    void decimals()
    {
        QFETCH(QByteArray, json);
        QFETCH(QVariant, value);
        // An invalid QVariant in the column means no value is expected.
        const auto read = JsonFields::decimalAmount(field(json), v);
        QCOMPARE(read.has_value(), value.isValid());
        if (read)
            QCOMPARE(*read, value.toDouble());
    }

    // The optional column holds the text "throws" for values of a wrong JSON type, which both text
    // readers must reject.
    void texts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariant>("optional"); // invalid: none; "throws": rejected
        QTest::newRow("text") << QByteArray("\"Brașov\"") << QVariant("Brașov");
        QTest::newRow("empty text") << QByteArray("\"\"") << QVariant("");
        QTest::newRow("null") << QByteArray("null") << QVariant();
        QTest::newRow("missing") << QByteArray() << QVariant();
        QTest::newRow("number") << QByteArray("5") << QVariant("throws");
        QTest::newRow("boolean") << QByteArray("false") << QVariant("throws");
        QTest::newRow("object") << QByteArray("{}") << QVariant("throws");
    }

    void texts()
    {
        QFETCH(QByteArray, json);
        QFETCH(QVariant, optional);
        // A wrong type is an error for optionalText and for text alike, even though text has a
        // default.
        if (optional == QVariant("throws")) {
            QVERIFY_THROWS_EXCEPTION(RecordError, (void)JsonFields::optionalText(field(json), v));
            QVERIFY_THROWS_EXCEPTION(RecordError, (void)JsonFields::text(field(json), v, QStringLiteral("d")));
            return;
        }
        const auto read = JsonFields::optionalText(field(json), v);
        QCOMPARE(read.has_value(), optional.isValid());
        // text answers its default only for null or a missing key; an empty string is kept as the
        // value.
        QCOMPARE(JsonFields::text(field(json), v, QStringLiteral("implicit")),
                 optional.isValid() ? optional.toString() : QStringLiteral("implicit"));
    }

    // flag accepts true or the number 1; strictTrue accepts only the JSON literal true.
    void flags_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<bool>("strictTrue");
        QTest::newRow("true") << QByteArray("true") << true << true;
        QTest::newRow("1") << QByteArray("1") << true << false;
        QTest::newRow("0") << QByteArray("0") << false << false;
        QTest::newRow("false") << QByteArray("false") << false << false;
        // The text "1" and numbers other than 0 and 1 are false for both readers.
        QTest::newRow("text 1") << QByteArray("\"1\"") << false << false;
        QTest::newRow("2") << QByteArray("2") << false << false;
        QTest::newRow("missing") << QByteArray() << false << false;
    }

    void flags()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, flag);
        QFETCH(bool, strictTrue);
        QCOMPARE(JsonFields::flag(field(json), v), flag);
        QCOMPARE(JsonFields::strictTrue(field(json), v), strictTrue);
    }
};

QTEST_APPLESS_MAIN(JsonFieldsTest)
#include "json_fields_test.moc"
