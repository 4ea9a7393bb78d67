// maskSecrets: a tolerant scan over JSON-like text, so a damaged answer is
// masked as well as a valid one. A string value that itself holds such a
// member is decoded, masked and encoded again.
#include "host/log_mask.h"

#include <rapidjson/document.h>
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
    size_t i = begin + 1;
    while (i < text.size()) {
        i = text.find_first_of("\\\"", i);
        if (i == std::string_view::npos) break;
        if (text[i] == '"') return i + 1;
        i += 2;  // the escaped character
    }
    return text.size();
}

// The decoded content of a complete string token, or false when it is not one.
bool decodeString(std::string_view token, std::string& out) {
    rapidjson::Document doc;
    doc.Parse(token.data(), token.size());
    if (doc.HasParseError() || !doc.IsString()) return false;
    out.assign(doc.GetString(), doc.GetStringLength());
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

// A cheap test before the scan; true for nested JSON too, whose names are escaped.
bool mayHoldSecrets(std::string_view text) {
    for (auto secret : kSecretNames)
        if (text.find(secret) != std::string_view::npos) return true;
    return false;
}

std::string mask(std::string_view text, int depth);

// A string value: kept, unless it carries JSON with secret members.
void appendValueString(std::string_view token, int depth, std::string& out) {
    std::string content;
    if (depth < kMaxDepth && token.find('\\') != std::string_view::npos && decodeString(token, content) &&
        mayHoldSecrets(content)) {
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
