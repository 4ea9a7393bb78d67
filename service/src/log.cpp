/*
 * Writes timestamped lines to stderr and turns outside text into printable ASCII; callers run
 * untrusted text through the escaping before passing it as an argument.
 */
#include "log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace service {

std::string escapeForLog(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const char ch : text.substr(0, 200)) {
        // Unsigned, so a byte above 0x7F gives digit indexes from 0 to 15: 0xE9 becomes \xe9.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c > 0x7E || c == '\\') {
            out += "\\x";
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        } else {
            out.push_back(ch);
        }
    }
    if (text.size() > 200) out += "...";
    return out;
}

void logLine(const char* format, ...) {
    char stamp[32];
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    // vsnprintf cuts a longer message to 1023 bytes.
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "%s gridora-service: %s\n", stamp, line);
}

}  // namespace service
