/*
 * Implements the calendar and numbering rules that copies of contracts follow. Days are read from
 * "yyyy-MM-dd" text and turned into a count of days since 1970-01-01 for arithmetic, then back
 * into a day, while months step by their year and month fields. duplicateOffer and
 * regenerationCopy both read the source's dates through datesOf, move them with nextMonth, and
 * build the result through copyStarting, which numbers the copy with nextNumber and takes the
 * period from the new start's month.
 */
#include "duplicate_rules.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace DuplicateRules {

namespace {

bool isLeap(int year)
{
    // Gregorian rule: 2024 and 2000 are leap years, but 1900 is not, because it divides by 100 and
    // not by 400.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysIn(int year, int month)
{
    static constexpr std::array<int, 12> lengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, or at() throws std::out_of_range; Day::read checks the month
    // before it asks for the length.
    return month == 2 && isLeap(year) ? 29 : lengths.at(static_cast<std::size_t>(month - 1));
}

// Days since 1970-01-01 of a proleptic Gregorian day, and back (H. Hinnant's civil algorithms).
long long serial(const Day &d)
{
    // Years are counted from March, so the leap day falls at the end of a year and January and
    // February belong to the year before. Traced for 1970-01-01: y=1969, era=4, yearOfEra=369,
    // dayOfYear=306, dayOfEra=135080, and 4*146097+135080-719468 gives 0.
    const int y = d.year - (d.month <= 2 ? 1 : 0);
    // For negative years, subtracting 399 first makes the division round down instead of toward
    // zero, so era is the floor of y/400.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return static_cast<long long>(era) * 146097 + dayOfEra - 719468;
}

Day fromSerial(long long days)
{
    days += 719468;
    // The same flooring applies to a negative day count, giving the 400-year era it falls in.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    // The corrections take out the leap days counted so far before dividing by 365, so yearOfEra
    // stays within 0 to 399.
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    // mp counts months from March, 0 to 11, so 10 and 11 are January and February; the next line
    // adds the year back for them.
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

std::optional<int> digits(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

Month Month::next() const
{
    return month == 12 ? Month{year + 1, 1} : Month{year, month + 1};
}

Month Month::previous() const
{
    return month == 1 ? Month{year - 1, 12} : Month{year, month - 1};
}

std::optional<Day> Day::read(std::string_view text)
{
    if (text.size() < 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    // Anything past the tenth character is allowed only after 'T' or a space and is never read:
    // "2025-01-01T10:00" gives 2025-01-01, and "2025-01-011" gives nothing.
    if (text.size() > 10 && text[10] != 'T' && text[10] != ' ')
        return std::nullopt;
    for (const std::size_t at : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!isDigit(text[at]))
            return std::nullopt;
    // The digit check above makes these dereferences sound, because four or two decimal digits
    // always fit in an int.
    const Day day{*digits(text.substr(0, 4)), *digits(text.substr(5, 2)), *digits(text.substr(8, 2))};
    if (day.month < 1 || day.month > 12 || day.day < 1 || day.day > daysIn(day.year, day.month))
        return std::nullopt;
    return day;
}

std::string Day::text() const
{
    std::array<char, 16> out{};
    // Each field is written right to left in exactly `width` digits with zero padding, so month 3
    // becomes "03".
    const auto put = [&out](std::size_t at, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            out.at(at + static_cast<std::size_t>(i)) = static_cast<char>('0' + value % 10);
    };
    put(0, year, 4);
    out[4] = '-';
    put(5, month, 2);
    out[7] = '-';
    put(8, day, 2);
    return {out.data(), 10};
}

Day Day::plusDays(int days) const
{
    return fromSerial(serial(*this) + days);
}

int Day::daysUntil(const Day &later) const
{
    return static_cast<int>(serial(later) - serial(*this));
}

Day nextMonth(const Day &day)
{
    const Month month = day.inMonth().next();
    // Adding day-1 days to the first of the next month rolls a missing day forward: 2024-01-31
    // becomes 2024-02-01 plus 30 days, which is 2024-03-02.
    return Day{month.year, month.month, 1}.plusDays(day.day - 1);
}

std::string nextNumber(std::string_view number)
{
    std::size_t firstDigit = number.size();
    // Walks back over the trailing run of digits. For "A9", firstDigit is 1 and the run is "9",
    // which gives "A10".
    while (firstDigit > 0 && isDigit(number[firstDigit - 1]))
        --firstDigit;
    const std::string_view run = number.substr(firstDigit);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(run.data(), run.data() + run.size(), value);
    // An empty run ("CTR"), a run too long for uint64, or a value at the int64 maximum or above
    // all fall back to the "-copie" suffix.
    if (run.empty() || error != std::errc() || value >= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return std::string(number) + "-copie";
    return std::string(number.substr(0, firstDigit)) + std::to_string(value + 1);
}

std::optional<Month> periodOf(const Source &source)
{
    // The stored period counts only when both parts are present and the month is between 1 and 12;
    // the year itself is not checked.
    if (source.periodMonth && source.periodYear && *source.periodMonth >= 1 && *source.periodMonth <= 12)
        return Month{*source.periodYear, *source.periodMonth};
    const std::optional<Day> start = Day::read(source.start);
    return start ? std::optional(start->inMonth()) : std::nullopt;
}

namespace {

// The source's dates, when both can be read.
struct SourceDates {
    Day start;
    std::optional<Day> end;
};

std::optional<SourceDates> datesOf(const Source &source)
{
    const std::optional<Day> start = Day::read(source.start);
    const std::optional<Day> end = source.end ? Day::read(*source.end) : std::nullopt;
    // An end date that is present but unreadable rejects the whole source instead of treating it
    // as open-ended.
    if (!start || (source.end && !end))
        return std::nullopt;
    return SourceDates{*start, end};
}

Copy copyStarting(const Source &source, const Day &today, const Day &start, std::optional<Day> end)
{
    // The period comes from the new start, never from the source's stored period.
    return {.number = nextNumber(source.number),
            .registered = today,
            .start = start,
            .end = end,
            .period = start.inMonth()};
}

} // namespace

std::optional<Copy> duplicateOffer(const Source &source, const Day &today)
{
    const std::optional<SourceDates> dates = datesOf(source);
    if (!dates)
        return std::nullopt;
    if (!source.monthly)
        return copyStarting(source, today, today, dates->end);
    return copyStarting(source, today, nextMonth(dates->start),
                        dates->end ? std::optional(nextMonth(*dates->end)) : std::nullopt);
}

std::optional<Copy> regenerationCopy(const Source &source, const Day &today)
{
    std::optional<SourceDates> dates = datesOf(source);
    if (!dates || !source.monthly)
        return std::nullopt;
    // The do-while always moves at least one month. With a start of 2025-01-15 and a today of
    // 2025-04-02, the start steps to February, March and then April 15, where April is no longer
    // earlier than April, so the loop stops.
    do {
        dates->start = nextMonth(dates->start);
        if (dates->end)
            dates->end = nextMonth(*dates->end);
    } while (dates->start.inMonth() < today.inMonth());
    return copyStarting(source, today, dates->start, dates->end);
}

} // namespace DuplicateRules
