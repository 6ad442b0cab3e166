#include "screens/register_rules.h"

#include "document/value_formats.h"
#include "models/contract.h"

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

std::optional<QDate> citesteData(const QString &text)
{
    // Read by hand: a register reads two dates for each of thousands of documents, and the
    // general date parser is many times slower.
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    const auto digits = [&text](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const QDate date(digits(0, 4), digits(5, 2), digits(8, 2));
    return date.isValid() ? std::optional(date) : std::nullopt;
}

QString formatData(const QString &text)
{
    if (!citesteData(text))
        return text;
    return text.mid(8, 2) + u'/' + text.mid(5, 2) + u'/' + text.left(4);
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
    if (const std::optional<QDate> day = citesteData(*contract.dataSfarsit))
        return day->startOfDay() < now ? QStringLiteral("expirat") : activ;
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
