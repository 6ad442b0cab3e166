#pragma once

#include <QDate>
#include <QDateTime>
#include <QStringView>
#include <optional>

// A date as records carry it: "yyyy-MM-dd", or that day followed by a time after "T" or a
// space, with or without a zone ("2025-01-31 00:00:00", "2025-01-31T10:30:00Z"). Registers,
// forms, file screens and documents all read dates here, so that the two forms of one day
// behave alike wherever a date is shown, compared or offered.
struct StoredDate {
    // The day written; a time with a zone counts in UTC, one without as written.
    QDate day;
    // The moment written; a date alone is the first moment of its day, in local time.
    QDateTime moment;

    // Nothing for any other text, an impossible day or time included.
    [[nodiscard]] static std::optional<StoredDate> read(QStringView text);
    // The day alone.
    [[nodiscard]] static std::optional<QDate> dayOf(QStringView text);
};
