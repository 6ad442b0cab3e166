#pragma once

#include "models/app_error.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// A backend row that breaks a reading rule; the whole list it came in is rejected.
class RecordError : public AppError {
public:
    using AppError::AppError;
};

// The reading rules every record applies to the fields the backend sends.
namespace JsonFields {

// A JSON integer as it is; anything else read as text and parsed (5.0 and "x" give nothing).
[[nodiscard]] std::optional<int> lenientInt(const QJsonObject &o, const QString &key);
// As lenientInt, but a missing or unparseable value rejects the record.
[[nodiscard]] int strictInt(const QJsonObject &o, const QString &key);
// As lenientInt, with a missing, null or unparseable value read as 0.
[[nodiscard]] int intOrZero(const QJsonObject &o, const QString &key);
// Any present value read as text and parsed as a decimal number with a point.
[[nodiscard]] std::optional<double> decimalAmount(const QJsonObject &o, const QString &key);
// A JSON string; missing or null gives the default; any other type rejects the record.
[[nodiscard]] QString text(const QJsonObject &o, const QString &key, const QString &fallback = {});
// A JSON string or nothing; any other type rejects the record.
[[nodiscard]] std::optional<QString> optionalText(const QJsonObject &o, const QString &key);
// True for the number 1 and the boolean true only.
[[nodiscard]] bool flag(const QJsonObject &o, const QString &key);
// True for the boolean true only.
[[nodiscard]] bool strictTrue(const QJsonObject &o, const QString &key);

// The text form of any JSON value, as the lenient rules read it.
[[nodiscard]] QString valueText(const QJsonValue &v);

} // namespace JsonFields
