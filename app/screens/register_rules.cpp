#include "screens/register_rules.h"

#include "document/value_formats.h"
#include "models/contract.h"

#include <QHash>
#include <QRegularExpression>
#include <limits>

namespace RegisterRules {

namespace {

const QString isoDate = QStringLiteral("yyyy-MM-dd");

std::optional<qlonglong> wholeNumber(const QString &text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

QString colour(const QHash<QString, QString> &colours, const QString &status)
{
    return colours.value(status, QStringLiteral("grey"));
}

} // namespace

bool numarInainte(const QString &a, const QString &b)
{
    const std::optional<qlonglong> x = wholeNumber(a);
    const std::optional<qlonglong> y = wholeNumber(b);
    if (x && y)
        return *x > *y;
    return a > b;
}

QString sugestNumarUrmator(const QString &numar)
{
    static const QRegularExpression trailingDigits(QStringLiteral("^(.*?)([0-9]+)$"));
    const QRegularExpressionMatch match = trailingDigits.match(numar);
    if (match.hasMatch()) {
        bool ok = false;
        const qulonglong value = match.captured(2).toULongLong(&ok);
        if (ok && value < qulonglong(std::numeric_limits<qlonglong>::max()))
            return match.captured(1) + QString::number(value + 1);
    }
    return numar + QStringLiteral("-copie");
}

std::optional<QDate> citesteData(const QString &text)
{
    const QDate date = QDate::fromString(text, isoDate);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

QString formatData(const QString &text)
{
    const std::optional<QDate> date = citesteData(text);
    return date ? date->toString(QStringLiteral("dd/MM/yyyy")) : text;
}

QDate lunaUrmatoare(QDate date)
{
    return QDate(date.year(), date.month(), 1).addMonths(1).addDays(date.day() - 1);
}

QString lunaAn(QDate date)
{
    return QStringLiteral("%1 %2").arg(ValueFormats::monthName(date.month()).value_or(QString())).arg(date.year());
}

QString statusReal(const Contract &contract, const QDateTime &now)
{
    const QString activ = QStringLiteral("activ");
    if (contract.status != activ || !contract.dataSfarsit)
        return contract.status;
    // A plain date is the first moment of that day; a date with a time is that moment.
    QDateTime end = QDateTime::fromString(*contract.dataSfarsit, Qt::ISODate);
    if (!end.isValid())
        end = QDateTime::fromString(*contract.dataSfarsit, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!end.isValid())
        return activ;
    return end < now ? QStringLiteral("expirat") : activ;
}

QString culoareContract(const QString &status)
{
    static const QHash<QString, QString> colours{
        {QStringLiteral("draft"), QStringLiteral("orange")},  {QStringLiteral("activ"), QStringLiteral("green")},
        {QStringLiteral("expirat"), QStringLiteral("red")},   {QStringLiteral("reziliat"), QStringLiteral("grey")},
        {QStringLiteral("suspendat"), QStringLiteral("amber")},
    };
    return colour(colours, status);
}

QString culoareProcesVerbal(const QString &status)
{
    static const QHash<QString, QString> colours{
        {QStringLiteral("draft"), QStringLiteral("orange")},
        {QStringLiteral("finalizat"), QStringLiteral("green")},
        {QStringLiteral("trimis"), QStringLiteral("blue")},
    };
    return colour(colours, status);
}

QString culoareAdresa(const QString &status)
{
    static const QHash<QString, QString> colours{
        {QStringLiteral("draft"), QStringLiteral("orange")},
        {QStringLiteral("trimisa"), QStringLiteral("green")},
        {QStringLiteral("arhivata"), QStringLiteral("grey")},
    };
    return colour(colours, status);
}

} // namespace RegisterRules
