#pragma once

#include "duplicate_rules.h"

#include <chrono>
#include <string>

// The server's calendar: the days on which monthly work falls are those of the server's time
// zone (--time-zone, else the system's), not UTC, so that a month begins at the firm's midnight.
namespace Calendar {

// Makes `zone` ("Europe/Bucharest", "UTC") the process's time zone. Throws
// std::invalid_argument for a name the system does not know: an unknown TZ would silently
// count in UTC.
void useTimeZone(const std::string &zone);

// Today in the server's time zone.
[[nodiscard]] DuplicateRules::Day today();

// The first moment of the day after `day`, in the server's time zone.
[[nodiscard]] std::chrono::system_clock::time_point startOfDayAfter(const DuplicateRules::Day &day);

} // namespace Calendar
