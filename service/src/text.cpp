/*
 * Stateless checks on text, made on raw bytes where that is enough and on decoded code points
 * where it is not.
 */
#include "text.h"

#include <algorithm>
#include <cstddef>

#include "common/utf8.h"

namespace service {
namespace {

bool forbiddenInLine(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace

bool isStrictUtf8(std::string_view text) { return host::isUtf8(text); }

bool hasControl(std::string_view text) {
    // The unsigned parameter matters: as negative signed chars, UTF-8 bytes from 0x80 up would
    // pass for controls.
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

bool isOneLine(std::string_view text) {
    char32_t cp = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t n = host::utf8Sequence(text, at, cp);
        // A length of 0 must end the loop, since it would never advance.
        if (n == 0 || forbiddenInLine(cp)) return false;
        at += n;
    }
    return true;
}

size_t characterCount(std::string_view text) {
    // Skips continuation bytes (10xxxxxx): "é" is C3 A9 and counts once.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace service
