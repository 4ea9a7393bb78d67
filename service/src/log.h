// The service's log on stderr: one line per event, outside text escaped so a
// request cannot forge or break lines. Never given a secret.
#pragma once

#include <string>
#include <string_view>

namespace service {

// Control characters, backslash and bytes above 0x7E as \xNN; at most 200 bytes.
std::string escapeForLog(std::string_view text);
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace service
