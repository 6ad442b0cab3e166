// The rules of a copy, shared by the duplicate dialog and the monthly regeneration: one table of
// sources, each with the copy the dialog offers and the copy regeneration makes on its day.

#include "duplicate_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace DuplicateRules;

// Comparable view of a Copy. It holds the number, the start and end as text, and the period. It
// leaves out the registered day, which the table loop checks on its own, so one Expected can
// describe the dialog's copy and regeneration's copy alike.
struct Expected {
    std::string number;
    std::string start;
    std::optional<std::string> end;
    Month period;
};

struct Case {
    const char *what;
    Source source;
    std::string today;
    std::optional<Expected> offer;        // nothing: the dialog does not open
    std::optional<Expected> regeneration; // nothing: no copy is made
};

// Turns a Copy into its Expected form so that EXPECT_EQ can compare whole optionals. No copy stays
// nullopt, and a copy without an end keeps a nullopt end rather than an empty string.
std::optional<Expected> seen(const std::optional<Copy> &copy)
{
    if (!copy)
        return std::nullopt;
    return Expected{copy->number, copy->start.text(), copy->end ? std::optional(copy->end->text()) : std::nullopt,
                    copy->period};
}

// gtest finds this printer by argument-dependent lookup and uses it in failure messages. A missing
// end prints as "-".
void PrintTo(const Expected &value, std::ostream *out)
{
    *out << value.number << " " << value.start << " → " << value.end.value_or("-") << " period " << value.period.month
         << "/" << value.period.year;
}

// Compares all four fields. EXPECT_EQ on std::optional<Expected> needs this operator.
bool operator==(const Expected &a, const Expected &b)
{
    return a.number == b.number && a.start == b.start && a.end == b.end && a.period == b.period;
}

// Builds a monthly source with an optional end. Fields not named keep their default member values,
// so no stored period is set; ThePeriodIsTheStoredOneElseTheStartMonth relies on that.
Source monthly(std::string number, std::string start, std::optional<std::string> end = std::nullopt)
{
    return {.number = std::move(number), .start = std::move(start), .end = std::move(end), .monthly = true};
}

// Worked example from the first row: start 2025-01-15 moves to 2025-02-15. End 2025-01-31 moves
// one month to the nonexistent February 31, which rolls three days past February 28 to 2025-03-03.
// The period is the new start's month, 2025/2.
const Case cases[] = {
    {"a plain month moves on one month, end alike", monthly("CTR-7", "2025-01-15", "2025-01-31"), "2025-02-01",
     Expected{"CTR-8", "2025-02-15", "2025-03-03", {2025, 2}},
     Expected{"CTR-8", "2025-02-15", "2025-03-03", {2025, 2}}},
    {"the 31st rolls over past a short month; the period is the new start's", monthly("125", "2025-01-31"),
     "2025-02-01", Expected{"126", "2025-03-03", std::nullopt, {2025, 3}},
     Expected{"126", "2025-03-03", std::nullopt, {2025, 3}}},
    {"a leap February keeps the 29th", monthly("A1", "2024-01-29", "2024-01-31"), "2024-02-01",
     Expected{"A2", "2024-02-29", "2024-03-02", {2024, 2}}, Expected{"A2", "2024-02-29", "2024-03-02", {2024, 2}}},
    {"December rolls into January of the next year", monthly("CTR-099", "2025-12-15", "2026-12-14"), "2026-01-01",
     Expected{"CTR-100", "2026-01-15", "2027-01-14", {2026, 1}},
     Expected{"CTR-100", "2026-01-15", "2027-01-14", {2026, 1}}},
    {"leading zeros are dropped; a date with a time counts by its day", monthly("CTR-007", "2025-03-10 00:00:00"),
     "2025-04-01", Expected{"CTR-8", "2025-04-10", std::nullopt, {2025, 4}},
     Expected{"CTR-8", "2025-04-10", std::nullopt, {2025, 4}}},
    {"a number without trailing digits gets -copie, an empty one too", monthly("Anexa", "2025-05-05"), "2025-06-01",
     Expected{"Anexa-copie", "2025-06-05", std::nullopt, {2025, 6}},
     Expected{"Anexa-copie", "2025-06-05", std::nullopt, {2025, 6}}},
    {"digits beyond 64 bits are not a number", monthly("X-99999999999999999999", "2025-05-05"), "2025-06-01",
     Expected{"X-99999999999999999999-copie", "2025-06-05", std::nullopt, {2025, 6}},
     Expected{"X-99999999999999999999-copie", "2025-06-05", std::nullopt, {2025, 6}}},
    {"down for three months: regeneration jumps to today's month, the dialog offers the next one",
     monthly("7", "2025-01-15", "2025-02-14"), "2025-04-10", Expected{"8", "2025-02-15", "2025-03-14", {2025, 2}},
     Expected{"8", "2025-04-15", "2025-05-14", {2025, 4}}},
    {"down for months from the 31st: the day drifts as the chain would have", monthly("7", "2025-01-31"), "2025-04-02",
     Expected{"8", "2025-03-03", std::nullopt, {2025, 3}}, Expected{"8", "2025-04-03", std::nullopt, {2025, 4}}},
    {"a yearly contract starts today and keeps its end; it is never regenerated",
     {.number = "CTR-9", .start = "2024-03-01", .end = "2026-02-28", .monthly = false},
     "2025-07-20",
     Expected{"CTR-10", "2025-07-20", "2026-02-28", {2025, 7}},
     std::nullopt},
    {"an unreadable start date: nothing", monthly("1", "15.01.2025"), "2025-02-01", std::nullopt, std::nullopt},
    {"an unreadable end date: nothing", monthly("1", "2025-01-15", "2025-02-30"), "2025-02-01", std::nullopt,
     std::nullopt},
};

// Each row runs the dialog rule and the regeneration rule on the same source and the same today.
TEST(DuplicateRules, EachSourceGivesTheOfferedAndTheRegeneratedCopy)
{
    for (const Case &c : cases) {
        // Tags every failure in this iteration with the row's description, since all rows share
        // one test.
        SCOPED_TRACE(c.what);
        const std::optional<Day> day = Day::read(c.today);
        // Every row's today must parse. Otherwise the dereference below would be invalid, so the
        // whole test stops here.
        ASSERT_TRUE(day);
        EXPECT_EQ(seen(duplicateOffer(c.source, *day)), c.offer);
        // Asked a second time only to reach registered, which Expected omits.
        const std::optional<Copy> offered = duplicateOffer(c.source, *day);
        if (offered) {
            EXPECT_EQ(offered->registered, *day) << "registered on the day of the copy";
        }
        EXPECT_EQ(seen(regenerationCopy(c.source, *day)), c.regeneration);
    }
}

// The number offered to any copy, a PV's and a letter's as well as a contract's.
TEST(DuplicateRules, TheNextNumberGrowsTheTrailingDigits)
{
    // Only the last run of ASCII digits grows: "12/2025" becomes "12/2026", and "CTR-099" carries
    // to "CTR-100". "9223372036854775807" is the largest signed 64-bit value, so adding one cannot
    // be held and the number takes "-copie" instead. A non-ASCII letter before the digits, as in
    // the last pair, still lets them grow.
    const std::pair<std::string, std::string> numbers[] = {
        {"125", "126"},
        {"CTR-099", "CTR-100"},
        {"CTR-007", "CTR-8"},
        {"Anexa", "Anexa-copie"},
        {"", "-copie"},
        {"12/2025", "12/2026"},
        {"A1B", "A1B-copie"},
        {"9223372036854775807", "9223372036854775807-copie"},
        {"X99999999999999999999", "X99999999999999999999-copie"},
        {"A\u0663", "A\u0663-copie"}, // digits of another script are not digits
        {"Nr. \u0219ablon 9", "Nr. \u0219ablon 10"},
    };
    for (const auto &[number, next] : numbers)
        EXPECT_EQ(nextNumber(number), next) << number;
}

TEST(DuplicateRules, TheNextMonthKeepsTheDayOrRollsOver)
{
    // 2025-01-31 plus a month overflows a 28-day February by three days, giving 2025-03-03. In the
    // leap year 2024 it overflows by two, giving 2024-03-02. March 31 overflows April's 30 days by
    // one, giving 2025-05-01.
    const std::pair<std::string, std::string> days[] = {
        {"2025-01-31", "2025-03-03"}, {"2024-01-31", "2024-03-02"}, {"2025-12-15", "2026-01-15"},
        {"2025-03-31", "2025-05-01"}, {"2025-02-28", "2025-03-28"},
    };
    for (const auto &[from, to] : days)
        EXPECT_EQ(nextMonth(*Day::read(from)).text(), to) << from;
}

TEST(DuplicateRules, ThePeriodIsTheStoredOneElseTheStartMonth)
{
    // No stored period, so the start's month, 2025/3, is the period.
    Source source = monthly("1", "2025-03-31");
    EXPECT_EQ(periodOf(source), (Month{2025, 3}));
    source.periodMonth = 2;
    EXPECT_EQ(periodOf(source), (Month{2025, 3})) << "half a stored period is no period";
    // With month 2 and year 2025 both stored, the stored period wins over the start's March.
    source.periodYear = 2025;
    EXPECT_EQ(periodOf(source), (Month{2025, 2}));
    source.periodMonth = 13;
    EXPECT_EQ(periodOf(source), (Month{2025, 3})) << "a month outside 1 to 12 is not read";
    // The stored month is still 13 and unreadable, and now the start cannot be read either, so
    // there is no period at all.
    source.start = "martie";
    EXPECT_EQ(periodOf(source), std::nullopt);
}

TEST(DuplicateRules, DaysCountAcrossMonthsAndYears)
{
    const Day end = *Day::read("2025-03-01");
    // From 2025-01-30 to 2025-03-01 is 1 day left in January, plus 28 in February, plus 1, which
    // makes 30.
    EXPECT_EQ(Day::read("2025-01-30")->daysUntil(end), 30);
    EXPECT_EQ(Day::read("2024-02-28")->daysUntil(*Day::read("2024-03-01")), 2) << "leap day counted";
    EXPECT_EQ(end.plusDays(-30).text(), "2025-01-30");
    EXPECT_EQ(Day::read("1999-12-31")->plusDays(1).text(), "2000-01-01");
    // Day::read rejects a day that does not exist, a one-digit month and trailing characters. The
    // table above still accepts a start carrying a time after its day.
    EXPECT_FALSE(Day::read("2023-02-29"));
    EXPECT_FALSE(Day::read("2025-1-05"));
    EXPECT_FALSE(Day::read("2025-01-05x"));
}

} // namespace
