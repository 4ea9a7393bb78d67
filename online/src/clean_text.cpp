/*
 * Filters and checks text that comes from outside before the game keeps, sends or draws it.
 * cleanText walks the bytes one UTF-8 sequence at a time and copies those isHidden lets through,
 * and cleanMember feeds it a JSON string member. isServiceId and isBase64 only judge their text
 * and change nothing.
 */
#include "clean_text.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

#include "common/utf8.h"

namespace online {
namespace {

bool isHidden(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) ||
           (cp >= 0x202A && cp <= 0x202E) ||  // embeddings and overrides
           (cp >= 0x2066 && cp <= 0x2069) ||  // isolates
           cp == 0x200E || cp == 0x200F || cp == 0x061C;  // direction marks
}

}  // namespace

std::string cleanText(const std::string& text, size_t maxChars) {
    std::string out;
    size_t chars = 0;
    for (size_t at = 0; at < text.size() && chars < maxChars;) {
        char32_t cp = 0;
        const size_t n = host::utf8Sequence(text, at, cp);
        // Skipping a single byte lets decoding pick up again at the next one; neither this byte
        // nor a hidden character uses up maxChars.
        if (n == 0) {
            ++at;
            continue;
        }
        if (!isHidden(cp)) {
            out.append(text, at, n);
            ++chars;
        }
        at += n;
    }
    return out;
}

bool isServiceId(const std::string& id) {
    return !id.empty() && id.size() <= 64 &&
           std::all_of(id.begin(), id.end(), [](unsigned char c) { return c > 0x20 && c < 0x7F; });
}

bool isBase64(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0) return false;
    // "TQ==" gives 4 - 1 - 1 = 2. For "====" the search returns npos and the unsigned arithmetic
    // wraps to 4, which the next line rejects.
    const size_t pad = text.size() - text.find_last_not_of('=') - 1;
    if (pad > 2) return false;
    return std::all_of(text.begin(), text.end() - static_cast<std::ptrdiff_t>(pad), [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '/';
    });
}

std::optional<std::string> cleanMember(const rapidjson::Value& object, const char* member, size_t maxChars) {
    if (!object.IsObject()) return std::nullopt;
    const auto it = object.FindMember(member);
    if (it == object.MemberEnd() || !it->value.IsString()) return std::nullopt;
    return cleanText(std::string(it->value.GetString(), it->value.GetStringLength()), maxChars);
}

}  // namespace online
