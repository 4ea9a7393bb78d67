// maskSecrets and logExcerpt. Text that parses as JSON is masked on its
// document; anything else (a cut or damaged answer, a header block) by a
// tolerant scan over JSON-like text and a pattern for the credential header.
// A string value that itself holds JSON is decoded, masked and encoded again.
#include "common/log_mask.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "common/utf8.h"

namespace host {
namespace {

// Member names whose values are secrets, compared without regard to case.
constexpr std::array<std::string_view, 8> kSecretNames = {"pid",   "uid",   "pass",  "pwd",
                                                          "password", "email", "devid", "velmorauth"};
constexpr std::string_view kCredentialHeader = "velmorauth";
constexpr std::string_view kMask = "\"***\"";
// Each level of JSON inside a string doubles its escapes; a few levels are all
// a real answer has, and the limit bounds the recursion on hostile text.
constexpr int kMaxDepth = 6;
// Larger texts are only ever logged in part: their start is masked by the scan.
constexpr size_t kMaxParsed = 64 * 1024;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lower(x) == lower(y);
           });
}

size_t findNoCase(std::string_view text, std::string_view word, size_t from = 0) {
    if (word.size() > text.size()) return std::string_view::npos;
    for (size_t i = from; i + word.size() <= text.size(); ++i)
        if (equalsNoCase(text.substr(i, word.size()), word)) return i;
    return std::string_view::npos;
}

bool isSecret(std::string_view name) {
    return std::any_of(kSecretNames.begin(), kSecretNames.end(), [&](auto s) { return equalsNoCase(name, s); });
}

// A cheap test before any work; true for nested JSON too, whose names show
// through its escaped quotes, and for any \u escape, which could spell a name.
bool mayHoldSecrets(std::string_view text) {
    for (auto secret : kSecretNames)
        if (findNoCase(text, secret) != std::string_view::npos) return true;
    return text.find("\\u") != std::string_view::npos;
}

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

// The content of a string token, closed or not (a cut text). A bad escape
// is kept as it stands, so decoding never fails and never hides text from
// the mask. Runs of plain bytes are copied whole.
std::string decodeString(std::string_view token) {
    std::string_view body = token.substr(1);
    if (token.size() >= 2 && token.back() == '"' && stringEnd(token, 0) == token.size())
        body.remove_suffix(1);
    std::string out;
    out.reserve(body.size());
    size_t i = 0;
    while (i < body.size()) {
        const size_t slash = std::min(body.find('\\', i), body.size());
        out.append(body.substr(i, slash - i));
        if (slash + 1 >= body.size()) break;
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
                if (!readHex4(body, i, cp)) {
                    out += "\\u";
                    break;
                }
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
                out.push_back('\\');
                out.push_back(e);
        }
    }
    return out;
}

std::string encodeString(std::string_view content) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(content.data(), static_cast<rapidjson::SizeType>(content.size()));
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string mask(std::string_view text, int depth);

// "VelmorAuth: Basic <credential>" anywhere in the text (a header block, a
// request echoed back): the value up to the line's end becomes ***.
std::string maskCredentialHeader(std::string text) {
    size_t at = 0;
    while ((at = findNoCase(text, kCredentialHeader, at)) != std::string::npos) {
        size_t value = at + kCredentialHeader.size();
        while (value < text.size() && (text[value] == ' ' || text[value] == '\t')) ++value;
        if (value >= text.size() || text[value] != ':') {
            at = value;
            continue;
        }
        ++value;
        while (value < text.size() && (text[value] == ' ' || text[value] == '\t')) ++value;
        size_t end = value;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n' && text[end] != '"') ++end;
        text.replace(value, end - value, "***");
        at = value + 3;
    }
    return text;
}

// ---- JSON text: masked on its document ----

using Value = rapidjson::Value;
using Allocator = rapidjson::Document::AllocatorType;

void maskValue(Value& v, Allocator& alloc, int depth);

void maskStringValue(Value& v, Allocator& alloc, int depth) {
    const std::string_view content(v.GetString(), v.GetStringLength());
    if (!mayHoldSecrets(content)) return;
    const std::string masked = depth < kMaxDepth ? mask(content, depth + 1) : std::string("***");
    if (masked != content) v.SetString(masked.data(), static_cast<rapidjson::SizeType>(masked.size()), alloc);
}

void maskValue(Value& v, Allocator& alloc, int depth) {
    if (v.IsObject()) {
        for (auto& m : v.GetObject()) {
            const bool scalar = !m.value.IsObject() && !m.value.IsArray();
            if (scalar && isSecret(std::string_view(m.name.GetString(), m.name.GetStringLength())))
                m.value.SetString("***", alloc);
            else
                maskValue(m.value, alloc, depth);
        }
    } else if (v.IsArray()) {
        for (auto& e : v.GetArray()) maskValue(e, alloc, depth);
    } else if (v.IsString()) {
        maskStringValue(v, alloc, depth);
    }
}

// The masked document as compact text, or false when the text is not JSON.
bool maskParsed(std::string_view text, int depth, std::string& out) {
    if (text.size() > kMaxParsed) return false;
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
    if (doc.HasParseError()) return false;
    maskValue(doc, doc.GetAllocator(), depth);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    doc.Accept(writer);
    out.assign(buffer.GetString(), buffer.GetSize());
    return true;
}

// ---- anything else: the tolerant scan ----

// A string value: kept, unless it carries JSON with secret members.
void appendValueString(std::string_view token, int depth, std::string& out) {
    if (token.find('\\') == std::string_view::npos || !mayHoldSecrets(token)) {
        out += token;
        return;
    }
    if (depth >= kMaxDepth) {
        out += kMask;
        return;
    }
    const std::string content = decodeString(token);
    const std::string masked = mask(content, depth + 1);
    out += masked == content ? std::string(token) : encodeString(masked);
}

std::string scan(std::string_view text, int depth) {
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
        if (!isSecret(decodeString(token))) {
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

std::string mask(std::string_view text, int depth) {
    if (!mayHoldSecrets(text)) return std::string(text);
    std::string out;
    if (maskParsed(text, depth, out)) return out;
    return maskCredentialHeader(scan(text, depth));
}

}  // namespace

std::string maskSecrets(std::string_view text) { return mask(text, 0); }

std::string escapeForLog(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size();) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u >= 0x20 && u < 0x7f) {
            out.push_back(text[i++]);
            continue;
        }
        // Text a terminal shows as text; not a C1 control (U+0080 to U+009F).
        char32_t cp = 0;
        if (const size_t n = u >= 0x80 ? utf8Sequence(text, i, cp) : 0; n > 0 && cp > 0x9F) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        switch (u) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", u);
                out += hex;
            }
        }
        ++i;
    }
    return out;
}

std::string logExcerpt(std::string_view text, size_t limit) {
    // A long text is cut before the mask: its start is all that is shown, and
    // the scan masks a cut text as well as a whole one.
    const bool isLong = text.size() > kMaxParsed;
    const std::string masked = maskSecrets(isLong ? text.substr(0, 2 * limit) : text);
    std::string shown = escapeForLog(masked);
    if (shown.size() <= limit && !isLong) return shown;
    size_t cut = std::min(limit, shown.size());
    // Never end inside an escape or a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
    if (const size_t slash = shown.rfind('\\', cut); slash != std::string::npos && cut - slash < 4) cut = slash;
    shown.resize(cut);
    shown += "... (" + std::to_string(text.size()) + " bytes)";
    return shown;
}

}  // namespace host
