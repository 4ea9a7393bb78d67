// Parsing gridora.conf and its environment overrides (format in settings.h).
// Plain C++ with no engine: the service reads its settings with it too.
#include "common/settings.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

#include "common/utf8.h"

namespace host {
namespace {

// Turns key = value text into a map of strings and answers lookups from it. The parser fills the
// map and notes a numbered problem for each line it cannot use, carrying on with the next.
// Environment overrides write into the same map, so they must be applied after parsing to win. The
// getters read the map as it stands at the call.
constexpr std::string_view kBlanks = " \t\r";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view trim(std::string_view s) {
    const size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const size_t last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

constexpr const char* kKnownKeys[] = {
    Settings::kServiceUrl, Settings::kServiceCredential, Settings::kKey1,           Settings::kKey2,
    Settings::kConsent,    Settings::kConnectTimeoutMs,  Settings::kRequestTimeoutMs, Settings::kMaxAnswerBytes,
    Settings::kCrossPromotion,
};

}  // namespace

Settings Settings::parse(std::string_view text) {
    Settings settings;
    // Left in place, the mark would become part of the first key, or hide a leading '#'.
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);

        // Lines are split at '\n' alone, so this also drops the '\r' of a CRLF ending.
        line = trim(line);
        if (line.empty() || line.front() == '#') continue;
        if (!isUtf8(line)) {
            settings.m_problems.push_back("line " + std::to_string(lineNumber) + ": not UTF-8");
            continue;
        }
        const size_t eq = line.find('=');
        // A line without '=' and one with nothing before it both give an empty key, so one test
        // rejects both.
        const std::string_view key = eq == std::string_view::npos ? std::string_view{} : trim(line.substr(0, eq));
        if (key.empty()) {
            settings.m_problems.push_back("line " + std::to_string(lineNumber) + ": not a key = value line");
            continue;
        }
        // Only the first '=' splits: "a = b=c" stores "b=c" under "a". A repeated key keeps its
        // last value.
        settings.m_values[std::string(key)] = std::string(trim(line.substr(eq + 1)));
    }
    return settings;
}

void Settings::applyEnvironment(const Environment& getenv, std::initializer_list<std::string_view> moreKeys) {
    std::vector<std::string> keys(std::begin(kKnownKeys), std::end(kKnownKeys));
    keys.insert(keys.end(), moreKeys.begin(), moreKeys.end());
    // Keys found in the text can be overridden too, even when they are not in the known list.
    for (const auto& [key, value] : m_values) keys.push_back(key);
    for (const auto& key : keys) {
        const char* value = getenv(environmentName(key).c_str());
        // An empty variable counts as unset, so it cannot blank a value from the file.
        if (value && *value) m_values[key] = value;
    }
}

std::string Settings::environmentName(std::string_view key) {
    std::string name = "GRIDORA_";
    // The cast matters because toupper is undefined for negative char values.
    for (char c : key) name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return name;
}

std::string Settings::get(std::string_view key, std::string_view fallback) const {
    const auto it = m_values.find(key);
    // A key stored with an empty value returns that empty text, not the fallback.
    return it == m_values.end() ? std::string(fallback) : it->second;
}

int Settings::getInt(std::string_view key, int fallback) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) return fallback;
    int value = 0;
    const char* begin = it->second.data();
    const char* end = begin + it->second.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // The whole value must be a number in int range: "30s" stops at 's' and gives the fallback.
    return (ec == std::errc() && ptr == end) ? value : fallback;
}

bool Settings::has(std::string_view key) const { return m_values.find(key) != m_values.end(); }

void Settings::set(const std::string& key, std::string value) { m_values[key] = std::move(value); }

std::string Settings::serviceHost() const {
    const std::string full = get(kServiceUrl);
    std::string_view url = full;
    if (const size_t scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
    // The path goes before the '@' search, so "u:p@h:80/a@b" gives "h:80", port kept.
    url = url.substr(0, url.find_first_of("/?#"));
    if (const size_t at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);  // no user info
    return std::string(url);
}

}  // namespace host
