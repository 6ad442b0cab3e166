/*
 * Implements the per-field reading rules for backend rows. Integers come straight from JSON
 * numbers when whole and within int range, and otherwise from the value's text form via valueText;
 * strictInt and intOrZero wrap lenientInt. Text fields accept only strings, with null or a missing
 * key as none, and throw RecordError on any other type. Flags accept true or the number 1.
 */
#include "models/json_fields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <limits>

namespace JsonFields {

namespace {

std::optional<int> parseInt(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

QString valueText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return {};
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers below 1e15 print with no decimal part, e.g. 42.0 gives "42"; others use 17
        // significant digits.
        if (std::floor(d) == d && std::abs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

std::optional<int> lenientInt(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (v.isDouble()) {
        // Qt's JSON reader keeps no difference between 5 and 5.0, so a whole number counts as
        // an integer; a number with a real fractional part gives nothing.
        const double d = v.toDouble();
        // Out-of-range values such as 3e9 give none rather than wrapping around.
        if (std::floor(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(d);
    }
    // A string "12" gives 12; null gives an empty text, and a boolean gives "true" or "false", so
    // both give none.
    return parseInt(valueText(v));
}

int strictInt(const QJsonObject &o, const QString &key)
{
    const auto value = lenientInt(o, key);
    if (!value)
        throw RecordError(QStringLiteral("Câmpul „%1” lipsește sau nu este un număr întreg").arg(key));
    return *value;
}

int intOrZero(const QJsonObject &o, const QString &key)
{
    return lenientInt(o, key).value_or(0);
}

std::optional<double> decimalAmount(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (v.isDouble())
        return v.toDouble();
    bool ok = false;
    // QString::toDouble reads the C locale: a decimal point, never a comma.
    const double d = valueText(v).trimmed().toDouble(&ok);
    // A parsed value that is not finite is dropped as well.
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

std::optional<QString> optionalText(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isString())
        throw RecordError(QStringLiteral("Câmpul „%1” trebuie să fie text").arg(key));
    return v.toString();
}

QString text(const QJsonObject &o, const QString &key, const QString &fallback)
{
    return optionalText(o, key).value_or(fallback);
}

bool flag(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (v.isBool())
        return v.toBool();
    // Any other number, e.g. 2 or 0.5, and any string, including "true", read false.
    return v.isDouble() && v.toDouble() == 1.0;
}

bool strictTrue(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    return v.isBool() && v.toBool();
}

} // namespace JsonFields
