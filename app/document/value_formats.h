#pragma once

#include <QString>
#include <optional>

struct Client;

// How record values are written into document texts.
namespace ValueFormats {

// A run of underscores that stands for a value the record does not have.
[[nodiscard]] QString blank(int length);
// The blank written where a date is missing: "____.____.________".
[[nodiscard]] QString dateBlank();

// A stored date (StoredDate: "yyyy-MM-dd", or with a time) written as "dd.MM.yyyy"; text that
// cannot be read as a date is returned unchanged.
[[nodiscard]] QString documentDate(const QString &text);
// The same, written as "dd-MM-yyyy" (contract and PV page headings and the Word export).
[[nodiscard]] QString headingDate(const QString &text);

// Exactly two decimals, a point, no grouping: 1500 gives "1500.00".
[[nodiscard]] QString amount(double value);
// The shortest text that reads back as the same number, with at least one decimal: 1500 gives
// "1500.0", 1234567.89 stays as it is. How forms show values and prices.
[[nodiscard]] QString shortestDecimal(double value);

// "Ianuarie" to "Decembrie" for 1 to 12, "" for 0; nothing for any other number.
[[nodiscard]] std::optional<QString> monthName(int month);

// The client's adresa, localitate and judet joined by ", ", leaving out absent or empty
// parts; nothing when no part is present.
[[nodiscard]] std::optional<QString> clientAddress(const Client &client);

} // namespace ValueFormats
