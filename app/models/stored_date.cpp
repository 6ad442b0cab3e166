#include "models/stored_date.h"

namespace {

// The number `count` decimal digits at `from` make; -1 when one of them is not a digit.
int digits(QStringView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The day at the start of `text` ("yyyy-MM-dd"), read by hand: a register reads two dates for each
// of thousands of documents, and the general date parser is many times slower.
std::optional<QDate> writtenDay(QStringView text)
{
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    const int year = digits(text, 0, 4);
    // A year of -1 is a valid QDate (1 BC): a non-digit must not become one.
    const QDate day = year > 0 ? QDate(year, digits(text, 5, 2), digits(text, 8, 2)) : QDate();
    return day.isValid() ? std::optional(day) : std::nullopt;
}

} // namespace

std::optional<StoredDate> StoredDate::read(QStringView text)
{
    const std::optional<QDate> day = writtenDay(text);
    if (!day)
        return std::nullopt;
    if (text.size() == 10)
        return StoredDate{*day, day->startOfDay()};
    if (text[10] != u'T' && text[10] != u' ')
        return std::nullopt;
    QString iso = text.toString();
    iso[10] = u'T';
    const QDateTime moment = QDateTime::fromString(iso, Qt::ISODate);
    if (!moment.isValid())
        return std::nullopt;
    return StoredDate{moment.timeSpec() == Qt::LocalTime ? moment.date() : moment.toUTC().date(), moment};
}

std::optional<QDate> StoredDate::dayOf(QStringView text)
{
    // A date alone is its day, without the moment: finding the first moment of a local day costs
    // a time-zone lookup, many times the rest of the reading.
    if (text.size() == 10)
        return writtenDay(text);
    const std::optional<StoredDate> date = read(text);
    return date ? std::optional(date->day) : std::nullopt;
}
