// The raw HTTP/1.1 text of a service request, and the body of a raw answer.
// Neither is on the path from executeHTTPRequest to the answer; they serve
// whoever must produce or read the protocol text itself.
#include <cctype>
#include <climits>

#include "engine/log.h"
#include "host/java_invoke.h"
#include "common/settings.h"

namespace {

// "/" followed by URL path characters only (RFC 3986 pchar and "/", with
// complete percent escapes): no authority, query, fragment, blank or line
// break can ride in. The Java host checks requests by the same rule.
bool isServicePath(std::string_view path) {
    if (path.empty() || path.front() != '/') return false;
    constexpr std::string_view kMarks = "-._~!$&'()*+,;=:@/";
    for (size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (c == '%') {
            if (i + 2 >= path.size() || !std::isxdigit(static_cast<unsigned char>(path[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(path[i + 2])))
                return false;
            i += 2;
        } else if (!std::isalnum(c) && kMarks.find(static_cast<char>(c)) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// A header value must stay on its line.
bool isHeaderValue(std::string_view value) {
    for (const char c : value)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

// Drops line feeds and spaces between JSON tokens but never inside a string
// value ("New York" stays "New York"). Compact JSON comes out byte for byte.
std::string withoutBlanksOutsideStrings(const std::string& body) {
    std::string out;
    out.reserve(body.size());
    bool inString = false;
    bool escaped = false;
    for (char c : body) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            out.push_back(c);
        } else if (c != '\n' && c != ' ') {
            if (c == '"') inString = true;
            out.push_back(c);
        }
    }
    return out;
}

// atoi's reading (leading blanks, a sign, digits up to the first other
// character, none gives 0), saturated instead of overflowing.
long long readLikeAtoi(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        if (value > (LLONG_MAX - 9) / 10) {
            value = LLONG_MAX;  // larger than any text: the caller rejects it
            break;
        }
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

}  // namespace

std::string javaInvoke::getHTTPRequestData(const std::string& path, const std::string& body) {
    const host::Settings settings = host::activeSettings();
    // A path or setting that would add header lines or aim elsewhere gives
    // no request at all. Values are not logged: the credential is secret.
    const char* refused = !isServicePath(path)                          ? "the request path"
                          : !isHeaderValue(settings.serviceCredential()) ? "the service credential"
                          : !isHeaderValue(settings.serviceHost())       ? "the service address"
                                                                         : nullptr;
    if (refused) {
        engine::logDebug("getHTTPRequestData: %s is not valid; no request", refused);
        return {};
    }
    const std::string clean = withoutBlanksOutsideStrings(body);
    std::string out;
    out.reserve(clean.size() + path.size() + 160);
    out += "POST ";
    out += path;
    out += " HTTP/1.1\r\nVelmorAuth: Basic ";
    out += settings.serviceCredential();
    out += "\r\nContent-Type: application/json\r\nHost: ";
    out += settings.serviceHost();
    out += "\r\nContent-Length: ";
    out += std::to_string(clean.size());
    out += "\r\n\r\n";
    out += clean;
    return out;
}

std::string javaInvoke::parseHTTPData(const std::string& response) {
    static constexpr std::string_view kHeader = "Content-Length:";
    const size_t header = response.find(kHeader);
    if (header == std::string::npos || header == 0) return {};
    // The header name and the one character after it (normally a space).
    constexpr size_t kSkip = kHeader.size() + 1;
    if (response.size() - header < kSkip) return {};
    std::string rest = response.substr(header + kSkip);
    const size_t lineEnd = rest.find("\r\n");
    if (lineEnd == std::string::npos || lineEnd == 0) return rest;
    const long long count = readLikeAtoi(rest.substr(0, lineEnd));
    if (count < 0 || static_cast<unsigned long long>(count) > response.size()) return {};
    return response.substr(response.size() - static_cast<size_t>(count));
}
