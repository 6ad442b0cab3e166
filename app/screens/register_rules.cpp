#include "screens/register_rules.h"

#include "document/value_formats.h"
#include "models/contract.h"
#include "models/stored_date.h"

#include <QHash>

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

// The local day of a moment; one written without a zone is already local (the common case: a
// conversion per card would dominate the load of a register of thousands).
QDate localDay(const QDateTime &moment)
{
    return moment.timeSpec() == Qt::LocalTime ? moment.date() : moment.toLocalTime().date();
}

// The end of an active contract: its local day, and whether it has come at `now`.
struct ActiveEnd {
    QDate day;
    bool come = false;
};

// Nothing for a contract that is not active or whose end is missing or unreadable. A plain date
// is the first moment of that day, a date with a time that moment; a plain date is compared by
// days, and only on the day itself by the moment (at exactly midnight it has not come yet).
std::optional<ActiveEnd> activeEnd(const Contract &contract, const QDateTime &now)
{
    if (contract.status != QLatin1String("activ") || !contract.dataSfarsit)
        return std::nullopt;
    const QString &text = *contract.dataSfarsit;
    if (text.size() == 10) {
        const std::optional<QDate> day = StoredDate::dayOf(text);
        if (!day)
            return std::nullopt;
        const QDate today = localDay(now);
        return ActiveEnd{*day, *day < today || (*day == today && day->startOfDay() < now)};
    }
    const std::optional<StoredDate> end = StoredDate::read(text);
    if (!end)
        return std::nullopt;
    return ActiveEnd{localDay(end->moment), end->moment < now};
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

QString numarUrmator(const QString &numar)
{
    return QString::fromStdString(DuplicateRules::nextNumber(numar.toStdString()));
}

DuplicateRules::Day ruleDay(QDate date)
{
    return {date.year(), date.month(), date.day()};
}

QDate fromRuleDay(const DuplicateRules::Day &day)
{
    return {day.year, day.month, day.day};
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

QString lunaAn(QDate date)
{
    return QStringLiteral("%1 %2").arg(ValueFormats::monthName(date.month()).value_or(QString())).arg(date.year());
}

QString statusReal(const Contract &contract, const QDateTime &now)
{
    const std::optional<ActiveEnd> end = activeEnd(contract, now);
    return end && end->come ? QStringLiteral("expirat") : contract.status;
}

std::optional<int> zileRamase(const Contract &contract, const QDateTime &now)
{
    const std::optional<ActiveEnd> end = activeEnd(contract, now);
    if (!end || end->come)
        return std::nullopt;
    const qint64 zile = localDay(now).daysTo(end->day);
    return zile <= zileAvertizare ? std::optional(int(zile)) : std::nullopt;
}

QString expiraIn(int zile)
{
    // "Expiră în 1 zile" and "Expiră în 0 zile" would read wrong.
    if (zile == 0)
        return QStringLiteral("Expiră astăzi");
    if (zile == 1)
        return QStringLiteral("Expiră în 1 zi");
    return QStringLiteral("Expiră în %1 zile").arg(zile);
}

bool cuprindeLuna(const Contract &contract, QDate primaZi)
{
    const std::optional<QDate> inceput = StoredDate::dayOf(contract.dataInceput);
    if (!inceput || *inceput > primaZi.addMonths(1).addDays(-1))
        return false;
    const std::optional<QDate> sfarsit = contract.dataSfarsit ? StoredDate::dayOf(*contract.dataSfarsit) : std::nullopt;
    return !sfarsit || *sfarsit >= primaZi;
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
