#pragma once

#include <array>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

// How a copy of a contract is made: its number, its dates and its period. The register's
// duplicate dialog offers what these rules give, and the server's monthly regeneration makes the
// copy by them without asking, so the two cannot drift apart.
namespace DuplicateRules {

// A calendar month.
struct Month {
    int year = 0;
    int month = 0; // 1 to 12

    [[nodiscard]] Month next() const;
    [[nodiscard]] Month previous() const;
    auto operator<=>(const Month &) const = default;
};

// A calendar day, as records carry it: "yyyy-MM-dd", optionally followed by a time after "T" or
// a space (which the rules ignore).
struct Day {
    int year = 0;
    int month = 0;
    int day = 0;

    // Nothing for any other text, an impossible day (2025-02-30) included.
    [[nodiscard]] static std::optional<Day> read(std::string_view text);
    // "yyyy-MM-dd".
    [[nodiscard]] std::string text() const;
    [[nodiscard]] Month inMonth() const { return {year, month}; }
    // The day `days` later (or earlier, when negative).
    [[nodiscard]] Day plusDays(int days) const;
    // Whole days from this day to `later` (negative when `later` comes first).
    [[nodiscard]] int daysUntil(const Day &later) const;
    auto operator<=>(const Day &) const = default;
};

// The same day number one month later; a day the month lacks rolls over into the month after
// (31 January 2025 gives 3 March 2025), December into January of the next year.
[[nodiscard]] Day nextMonth(const Day &day);

// The number offered to a copy: the trailing digits plus one, written without leading zeros
// (CTR-007 gives CTR-8); without trailing digits, or with more of them than a signed 64-bit number
// holds, the number followed by "-copie".
[[nodiscard]] std::string nextNumber(std::string_view number);

// The source of a copy, as its record stores it.
struct Source {
    std::string number;
    std::string start;              // data_inceput
    std::optional<std::string> end; // data_sfarsit, none for an open-ended contract
    bool monthly = false;           // tip_periodicitate "lunar"
    std::optional<int> periodMonth; // luna_regenerare
    std::optional<int> periodYear;  // an_regenerare
};

// What a copy gets that is not copied from its source. status is always "draft" and
// aplica_semnatura false.
struct Copy {
    std::string number;
    Day registered;
    Day start;
    std::optional<Day> end;
    // luna_regenerare and an_regenerare: the month of the start date.
    Month period;
};

// The record fields a copy takes over from its source unchanged.
inline constexpr std::array<std::string_view, 8> copiedFields{
    "client_id",           "categorie_id",   "titlu",  "tip_periodicitate",
    "regenerare_automata", "valoare_totala", "moneda", "observatii"};
inline constexpr std::string_view copyStatus = "draft";

// The month a monthly contract covers: its stored period when both parts are there, else the
// month of its start date; nothing when neither can be read.
[[nodiscard]] std::optional<Month> periodOf(const Source &source);

// The copy the duplicate action offers on `today`: a monthly contract moves one month on (start
// and end alike); any other starts today and keeps its end. Registered today. Nothing when the
// start date, or the end date when there is one, cannot be read.
[[nodiscard]] std::optional<Copy> duplicateOffer(const Source &source, const Day &today);

// The copy a monthly contract gets when the month `today` is in has begun: moved on month by
// month as a chain of copies would have been, at least once and until its start lies in
// today's month or later, so a server that was down for months makes the one copy its chain
// would have reached now and none of the months it missed. Only monthly contracts regenerate.
[[nodiscard]] std::optional<Copy> regenerationCopy(const Source &source, const Day &today);

} // namespace DuplicateRules
