// The periods a score counts in, as keys of the best-score table: all time,
// the UTC day and the ISO week (Monday to Sunday, UTC) of the moment it was
// posted. "d2026-12-23", "w2026-W52", "all".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace service {

std::string dayKey(int64_t unixSeconds);
std::string weekKey(int64_t unixSeconds);
// Every period a score posted at that moment counts in.
std::vector<std::string> periodsAt(int64_t unixSeconds);
// The key for a "report" value ("daily", "weekly", "all") at that moment.
std::optional<std::string> periodFor(const std::string& report, int64_t unixSeconds);

}  // namespace service
