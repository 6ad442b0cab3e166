/*
 * Sets the process time zone and reads today and the next local midnight in it. useTimeZone
 * changes TZ, and the other two go through localtime_r and mktime, so they follow the zone set
 * last.
 */
#include "daily/calendar.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>

namespace Calendar {

void useTimeZone(const std::string &zone)
{
    // Names starting with "/" or holding ".." are refused, which keeps the lookup below under
    // /usr/share/zoneinfo; "UTC" is accepted without a file.
    const bool plausible = !zone.empty() && zone.front() != '/' && zone.find("..") == std::string::npos;
    if (!plausible || (zone != "UTC" && !std::filesystem::is_regular_file("/usr/share/zoneinfo/" + zone)))
        throw std::invalid_argument("Fus orar necunoscut: " + zone + " (de exemplu Europe/Bucharest sau UTC).");
    ::setenv("TZ", zone.c_str(), 1);
    ::tzset();
}

DuplicateRules::Day today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::chrono::system_clock::time_point startOfDayAfter(const DuplicateRules::Day &day)
{
    const DuplicateRules::Day next = day.plusDays(1);
    std::tm local{};
    local.tm_year = next.year - 1900;
    local.tm_mon = next.month - 1;
    local.tm_mday = next.day;
    local.tm_isdst = -1; // whatever daylight saving time says on that day
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

} // namespace Calendar
