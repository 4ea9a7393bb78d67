// The Base64 codec of base64.h.
#include "host/base64.h"

#include <array>

namespace {

// The codec reads this constant, not base64_chars, so it works even from
// another file's static initialisation.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Cannot clash with a real entry, since 6-bit values end at 63.
constexpr uint8_t kStop = 0xFF;

// 6-bit value of each byte, kStop for everything outside the alphabet.
constexpr std::array<uint8_t, 256> makeDecodeTable() {
    std::array<uint8_t, 256> table{};
    for (auto& v : table) v = kStop;
    for (size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<uint8_t>(i);
    return table;
}

constexpr auto kDecode = makeDecodeTable();

}  // namespace

const std::string base64::base64_chars{kAlphabet};

std::string base64::base64_encode(const unsigned char* bytes, uint32_t length) {
    std::string out;
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    // Widening first keeps the + 2 from wrapping at the top of the 32-bit range.
    out.reserve((static_cast<size_t>(length) + 2) / 3 * 4);
    constexpr std::string_view chars = kAlphabet;
    uint32_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // Three bytes become one 24-bit number, cut into four 6-bit indexes from the top: "Man" is
        // 0x4D616E, giving 19, 22, 5, 46 and so "TWFu".
        const uint32_t group = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out.push_back(chars[(group >> 18) & 0x3F]);
        out.push_back(chars[(group >> 12) & 0x3F]);
        out.push_back(chars[(group >> 6) & 0x3F]);
        out.push_back(chars[group & 0x3F]);
    }
    const uint32_t left = length - i;
    if (left > 0) {
        // The bytes that are not there count as zero bits, and "=" fills the group to four
        // characters: "M" gives "TQ==", "Ma" gives "TWE=".
        uint32_t group = uint32_t{bytes[i]} << 16;
        if (left == 2) group |= uint32_t{bytes[i + 1]} << 8;
        out.push_back(chars[(group >> 18) & 0x3F]);
        out.push_back(chars[(group >> 12) & 0x3F]);
        out.push_back(left == 2 ? chars[(group >> 6) & 0x3F] : '=');
        out.push_back('=');
    }
    return out;
}

std::string base64::base64_encode(std::string_view bytes) {
    return base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
}

std::string base64::base64_decode(const std::string& text) {
    std::string out;
    // The + 2 leaves room for the bytes of a partial last group: 7 characters give 3 + 2 = 5.
    out.reserve(text.size() / 4 * 3 + 2);
    uint32_t group = 0;
    int count = 0;
    for (char c : text) {
        const uint8_t value = kDecode[static_cast<unsigned char>(c)];
        // Stops without an error at the first foreign character, a line break included; what was
        // decoded before it is kept.
        if (value == kStop) break;  // "=" is outside the table too
        group = (group << 6) | value;
        if (++count == 4) {
            out.push_back(static_cast<char>((group >> 16) & 0xFF));
            out.push_back(static_cast<char>((group >> 8) & 0xFF));
            out.push_back(static_cast<char>(group & 0xFF));
            group = 0;
            count = 0;
        }
    }
    // A partial group of 2 or 3 characters still holds 1 or 2 whole bytes.
    if (count == 2) {
        // Two characters carry 12 bits, of which the low 4 are filler: "TQ" is 19, 16, so 1232 >>
        // 4 = 77, "M".
        out.push_back(static_cast<char>((group >> 4) & 0xFF));
    } else if (count == 3) {
        // Three characters carry 18 bits; the low 2 are filler and are shifted out.
        out.push_back(static_cast<char>((group >> 10) & 0xFF));
        out.push_back(static_cast<char>((group >> 2) & 0xFF));
    }
    // A single left-over character holds only 6 bits, less than a byte, and adds nothing.
    return out;
}
