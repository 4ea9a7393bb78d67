/*
 * Looks up headers and decodes query strings and forms for handlers. Request::param runs the whole
 * query through parseForm, which splits it and passes each name and value to urlDecode. Nothing is
 * kept between calls, so each param call parses anew.
 */
#include "http/message.h"

#include <strings.h>

namespace service::http {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string_view Request::header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (n.size() == name.size() && ::strncasecmp(n.data(), name.data(), n.size()) == 0) return v;
    return {};
}

std::string Request::param(std::string_view name, std::string fallback) const {
    const auto form = parseForm(query);
    const auto it = form.find(std::string(name));
    // A parameter present without a value, as in "a=" or plain "a", gives "", not the fallback.
    return it == form.end() ? fallback : it->second;
}

std::string urlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, 'A'; the loop's own ++i then steps past the last digit.
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::map<std::string, std::string> parseForm(std::string_view text) {
    std::map<std::string, std::string> form;
    while (!text.empty()) {
        const size_t amp = text.find('&');
        const std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (pair.empty()) continue;
        const size_t eq = pair.find('=');
        // Decoded only after the split, so %26 and %3D can stand for '&' and '=' inside a name or
        // value.
        const std::string name = urlDecode(pair.substr(0, eq));
        const std::string value = eq == std::string_view::npos ? std::string() : urlDecode(pair.substr(eq + 1));
        form.emplace(name, value);
    }
    return form;
}

}  // namespace service::http
