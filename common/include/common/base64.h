// Standard Base64 (RFC 4648 section 4): "=" padding, no line breaks. Carries
// arbitrary bytes inside JSON string values (the score backup and restore).
//
// The decoder never fails: it stops at the first "=", at the first character
// outside the alphabet, or at the end, and returns what it decoded up to there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class base64 {
public:
    base64() = delete;

    static const std::string base64_chars;

    static std::string base64_encode(const unsigned char* bytes, uint32_t length);
    static std::string base64_encode(std::string_view bytes);
    static std::string base64_decode(const std::string& text);
};
