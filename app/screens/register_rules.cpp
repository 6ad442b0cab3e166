#include "screens/register_rules.h"

#include "document/value_formats.h"
#include "models/contract.h"
#include "models/stored_date.h"

#include <QHash>
#include <QRegularExpression>
#include <limits>

namespace RegisterRules {

namespace {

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

NumarOrdonat::NumarOrdonat(QString numar) : text(std::move(numar)), intreg(wholeNumber(text)) {}

bool numarInainte(const NumarOrdonat &a, const NumarOrdonat &b)
{
    if (a.intreg && b.intreg)
        return *a.intreg > *b.intreg;
    return a.text > b.text;
}

bool numarInainte(const QString &a, const QString &b)
{
    return numarInainte(NumarOrdonat(a), NumarOrdonat(b));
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

QString formatData(const QString &text)
{
    const std::optional<QDate> day = StoredDate::dayOf(text);
    if (!day || day->year() > 9999)
        return text;
    // Written by hand: a register writes two dates for each of thousands of documents, and
    // QDate::toString takes many times longer.
    QString shown = QStringLiteral("00/00/0000");
    const auto write = [&shown](qsizetype end, int value) {
        for (qsizetype at = end; value > 0; value /= 10)
            shown[--at] = QChar(static_cast<char16_t>(u'0' + value % 10));
    };
    write(2, day->day());
    write(5, day->month());
    write(10, day->year());
    return shown;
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
    QString activ = QStringLiteral("activ");
    if (contract.status != activ || !contract.dataSfarsit)
        return contract.status;
    // A plain date is the first moment of that day; a date with a time is that moment.
    const std::optional<StoredDate> end = StoredDate::read(*contract.dataSfarsit);
    return end && end->moment < now ? QStringLiteral("expirat") : activ;
}

QString culoareContract(const QString &status)
{
    static const QHash<QString, QString> colours{
        {QStringLiteral("draft"), QStringLiteral("orange")},    {QStringLiteral("activ"), QStringLiteral("green")},
        {QStringLiteral("expirat"), QStringLiteral("red")},     {QStringLiteral("reziliat"), QStringLiteral("grey")},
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
