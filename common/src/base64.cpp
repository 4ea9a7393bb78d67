// The Base64 codec of base64.h.
#include "common/base64.h"

#include <array>
#include <cstring>

namespace {

// The codec reads this constant, not base64_chars, so it works even from
// another file's static initialisation.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr uint8_t kStop = 0xFF;

// 6-bit value of each byte, kStop for everything outside the alphabet.
constexpr std::array<uint8_t, 256> makeDecodeTable() {
    std::array<uint8_t, 256> table{};
    for (auto& v : table) v = kStop;
    for (size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<uint8_t>(i);
    return table;
}

constexpr auto kDecode = makeDecodeTable();

// The two characters of every 12-bit value: a group of three bytes is two lookups.
constexpr std::array<std::array<char, 2>, 4096> makePairTable() {
    std::array<std::array<char, 2>, 4096> table{};
    for (size_t v = 0; v < table.size(); ++v) table[v] = {kAlphabet[v >> 6], kAlphabet[v & 0x3F]};
    return table;
}

constexpr auto kPairs = makePairTable();

}  // namespace

const std::string base64::base64_chars{kAlphabet};

std::string base64::base64_encode(const unsigned char* bytes, uint32_t length) {
    std::string out((static_cast<size_t>(length) + 2) / 3 * 4, '\0');
    char* o = out.data();
    uint32_t i = 0;
    for (; i + 3 <= length; i += 3, o += 4) {
        const uint32_t group = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        std::memcpy(o, kPairs[group >> 12].data(), 2);
        std::memcpy(o + 2, kPairs[group & 0xFFF].data(), 2);
    }
    const uint32_t left = length - i;
    if (left > 0) {
        uint32_t group = uint32_t{bytes[i]} << 16;
        if (left == 2) group |= uint32_t{bytes[i + 1]} << 8;
        o[0] = kAlphabet[(group >> 18) & 0x3F];
        o[1] = kAlphabet[(group >> 12) & 0x3F];
        o[2] = left == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        o[3] = '=';
    }
    return out;
}

std::string base64::base64_encode(std::string_view bytes) {
    return base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
}

std::string base64::base64_decode(const std::string& text) {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    std::string out(size / 4 * 3 + 2, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    size_t i = 0;
    // Whole groups until one holds a stop ("=" and every other byte outside
    // the alphabet map to kStop, whose top bit no 6-bit value has).
    for (; i + 4 <= size; i += 4, o += 3) {
        const uint32_t a = kDecode[in[i]], b = kDecode[in[i + 1]], c = kDecode[in[i + 2]], d = kDecode[in[i + 3]];
        if ((a | b | c | d) & 0x80) break;
        const uint32_t group = (a << 18) | (b << 12) | (c << 6) | d;
        o[0] = static_cast<unsigned char>(group >> 16);
        o[1] = static_cast<unsigned char>(group >> 8);
        o[2] = static_cast<unsigned char>(group);
    }
    // The characters before the stop (or the end) that do not fill a group.
    uint32_t group = 0;
    int count = 0;
    for (; i < size && count < 4; ++i, ++count) {
        const uint8_t value = kDecode[in[i]];
        if (value == kStop) break;
        group = (group << 6) | value;
    }
    // A partial group of 2 or 3 characters still holds 1 or 2 whole bytes.
    if (count == 2) {
        *o++ = static_cast<unsigned char>(group >> 4);
    } else if (count == 3) {
        *o++ = static_cast<unsigned char>(group >> 10);
        *o++ = static_cast<unsigned char>(group >> 2);
    }
    out.resize(static_cast<size_t>(o - reinterpret_cast<unsigned char*>(out.data())));
    return out;
}
