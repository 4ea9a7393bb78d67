/*
 * Turns a Unix time into UTC period keys; periodsAt and periodFor share the same two formatters,
 * so for one moment their keys match character for character.
 */
#include "periods.h"

#include <chrono>
#include <cstdio>

namespace service {
namespace {

using namespace std::chrono;

// Floor, not truncation, keeps times before 1970 on the right day: -1 gives 1969-12-31.
sys_days dayOf(int64_t unixSeconds) { return floor<days>(sys_seconds{seconds{unixSeconds}}); }

}  // namespace

std::string dayKey(int64_t unixSeconds) {
    const year_month_day ymd{dayOf(unixSeconds)};
    char text[24];
    std::snprintf(text, sizeof text, "d%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return text;
}

std::string weekKey(int64_t unixSeconds) {
    // The ISO week belongs to the year of its Thursday.
    const sys_days day = dayOf(unixSeconds);
    const unsigned isoWeekday = weekday{day}.iso_encoding();  // Monday 1 .. Sunday 7
    // Friday 2027-01-01 has isoWeekday 5, so this steps back one day to 2026-12-31 and the key
    // takes the year 2026.
    const sys_days thursday = day + days{4 - static_cast<int>(isoWeekday)};
    const year isoYear = year_month_day{thursday}.year();
    // Days since 1 January count from 0: 2026-12-31 is 364, and 364 / 7 + 1 gives week 53.
    const int week = static_cast<int>((thursday - sys_days{isoYear / January / 1}).count() / 7 + 1);
    char text[24];
    std::snprintf(text, sizeof text, "w%04d-W%02d", static_cast<int>(isoYear), week);
    return text;
}

std::vector<std::string> periodsAt(int64_t unixSeconds) { return {"all", dayKey(unixSeconds), weekKey(unixSeconds)}; }

std::optional<std::string> periodFor(const std::string& report, int64_t unixSeconds) {
    if (report == "all") return std::string("all");
    if (report == "daily") return dayKey(unixSeconds);
    if (report == "weekly") return weekKey(unixSeconds);
    // Matching is exact and case-sensitive; any other text, the empty string included, yields no
    // key.
    return std::nullopt;
}

}  // namespace service
