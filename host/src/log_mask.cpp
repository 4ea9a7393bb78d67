// maskSecrets: a tolerant scan over JSON-like text, so a damaged answer is
// masked as well as a valid one. A string value that itself holds such a
// member is decoded, masked and encoded again.
#include "host/log_mask.h"
#include "utf8.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <array>

namespace host {
namespace {

constexpr std::array<std::string_view, 4> kSecretNames = {"pid", "uid", "pass", "email"};
constexpr std::string_view kMask = "\"***\"";
// Each level of JSON inside a string doubles its escapes; a few levels are all
// a real answer has, and the limit bounds the recursion on hostile text.
constexpr int kMaxDepth = 6;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// End (one past the closing quote) of the string token starting at `begin`,
// or the end of the text when it is not closed.
size_t stringEnd(std::string_view text, size_t begin) {
    size_t quote = begin;
    while ((quote = text.find('"', quote + 1)) != std::string_view::npos) {
        size_t backslashes = 0;
        while (quote - backslashes > begin + 1 && text[quote - backslashes - 1] == '\\') ++backslashes;
        if (backslashes % 2 == 0) return quote + 1;  // not itself escaped
    }
    return text.size();
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool readHex4(std::string_view s, size_t at, char32_t& out) {
    if (at + 4 > s.size()) return false;
    out = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const int v = hexValue(s[i]);
        if (v < 0) return false;
        out = (out << 4) | static_cast<char32_t>(v);
    }
    return true;
}

// The decoded content of a complete string token, or false when it is not
// one (unclosed, or a bad escape). Runs of plain bytes are copied whole.
bool decodeString(std::string_view token, std::string& out) {
    if (token.size() < 2 || token.front() != '"' || token.back() != '"') return false;
    const std::string_view body = token.substr(1, token.size() - 2);
    out.clear();
    out.reserve(body.size());
    size_t i = 0;
    while (i < body.size()) {
        const size_t slash = std::min(body.find('\\', i), body.size());
        out.append(body.substr(i, slash - i));
        if (slash == body.size()) break;
        if (slash + 1 >= body.size()) return false;
        const char e = body[slash + 1];
        i = slash + 2;
        switch (e) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case '/': out.push_back('/'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': {
                char32_t cp = 0;
                if (!readHex4(body, i, cp)) return false;
                i += 4;
                char32_t low = 0;
                if (cp >= 0xD800 && cp <= 0xDBFF && i + 6 <= body.size() && body[i] == '\\' &&
                    body[i + 1] == 'u' && readHex4(body, i + 2, low) && low >= 0xDC00 && low <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    i += 6;
                } else if (cp >= 0xD800 && cp <= 0xDFFF) {
                    cp = 0xFFFD;  // a lone surrogate
                }
                appendUtf8(cp, out);
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

std::string encodeString(std::string_view content) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(content.data(), static_cast<rapidjson::SizeType>(content.size()));
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool isSecretName(std::string_view token) {
    if (token.size() < 2) return false;
    std::string name(token.substr(1, token.size() - 2));
    if (name.find('\\') != std::string::npos && !decodeString(token, name)) return false;
    for (auto secret : kSecretNames)
        if (name == secret) return true;
    return false;
}

// A cheap test before the scan; true for nested JSON too, whose names show
// through its escaped quotes, and for any \u escape, which could spell a name.
bool mayHoldSecrets(std::string_view text) {
    for (auto secret : kSecretNames)
        if (text.find(secret) != std::string_view::npos) return true;
    return text.find("\\u") != std::string_view::npos;
}

std::string mask(std::string_view text, int depth);

// A string value: kept, unless it carries JSON with secret members.
void appendValueString(std::string_view token, int depth, std::string& out) {
    std::string content;
    // Nested JSON has escaped quotes, and its secret names show through them.
    if (depth < kMaxDepth && token.find('\\') != std::string_view::npos && mayHoldSecrets(token) &&
        decodeString(token, content)) {
        const std::string masked = mask(content, depth + 1);
        if (masked != content) {
            out += encodeString(masked);
            return;
        }
    }
    out += token;
}

std::string mask(std::string_view text, int depth) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '"') {
            const size_t quote = std::min(text.find('"', i), text.size());
            out.append(text.substr(i, quote - i));
            i = quote;
            continue;
        }
        const size_t end = stringEnd(text, i);
        const std::string_view token = text.substr(i, end - i);
        size_t after = end;
        while (after < text.size() && isBlank(text[after])) ++after;
        const bool isName = after < text.size() && text[after] == ':';
        if (!isName) {
            appendValueString(token, depth, out);
            i = end;
            continue;
        }
        out += token;
        if (!isSecretName(token)) {
            i = end;
            continue;
        }
        // Copy up to the value, then replace a scalar value by the mask.
        size_t value = after + 1;
        while (value < text.size() && isBlank(text[value])) ++value;
        out.append(text.substr(end, value - end));
        if (value >= text.size() || text[value] == '{' || text[value] == '[') {
            i = value;  // a structure: its own members are scanned as usual
            continue;
        }
        size_t valueEnd = value;
        if (text[value] == '"') {
            valueEnd = stringEnd(text, value);
        } else {
            while (valueEnd < text.size() && text[valueEnd] != ',' && text[valueEnd] != '}' &&
                   text[valueEnd] != ']' && !isBlank(text[valueEnd]))
                ++valueEnd;
        }
        out += kMask;
        i = valueEnd;
    }
    return out;
}

}  // namespace

std::string maskSecrets(std::string_view text) {
    if (!mayHoldSecrets(text)) return std::string(text);
    return mask(text, 0);
}

}  // namespace host
