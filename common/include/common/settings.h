// The service settings: address, credential and the two key strings for
// credential encryption. None of them is in the program or the repository;
// they come from "gridora.conf" in the data folder, and an environment variable
// overrides each key. The Java host (com.qn.nw.HostSettings) reads the same
// file by the same rules, so both sides always agree.
//
// File format, one setting a line (bytes; a UTF-8 byte-order mark at the
// start is skipped):
//   # a comment (a line whose first non-blank character is '#'), any bytes
//   key = value
// The key and the value are trimmed of blanks (spaces, tabs, CR); the value is
// everything after the first '=', so Base64 padding stays intact. No quoting,
// no escapes. A later line wins over an earlier one with the same key. Lines
// that are not UTF-8, lack '=' or have an empty key are skipped and noted in
// problems(). A file that others than its owner may read is warned about.
// host/testdata/settings/ holds files both readers are tested with.
// Override: GRIDORA_<KEY in upper case>, e.g. GRIDORA_SERVICE_URL; a variable
// that is unset or empty leaves the file's value.
//
// Values are never logged; problems() names lines, not their contents.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class Settings {
public:
    static constexpr const char* kFileName = "gridora.conf";

    // Keys both sides understand.
    static constexpr const char* kServiceUrl = "service_url";                // "http://127.0.0.1:8765"
    static constexpr const char* kServiceCredential = "service_credential";  // Base64 of user:password
    static constexpr const char* kKey1 = "key1";                              // LoginDialog::modulus
    static constexpr const char* kKey2 = "key2";                              // LoginDialog::delement
    static constexpr const char* kConsent = "consent";                        // QueryConsent's answer
    static constexpr const char* kConnectTimeoutMs = "connect_timeout_ms";
    static constexpr const char* kRequestTimeoutMs = "request_timeout_ms";  // the whole exchange
    static constexpr const char* kMaxAnswerBytes = "max_answer_bytes";      // longer answers are refused
    static constexpr const char* kCrossPromotion = "cross_promotion";      // "1": start-up finds the promotion

    // <dataDir>/gridora.conf (a missing file is no error), then the environment.
    static Settings load(const std::string& dataDir);
    // Just the text's lines, no environment.
    static Settings parse(std::string_view text);

    using Environment = std::function<const char*(const char* name)>;
    // Applies GRIDORA_<KEY> overrides for every known key, every key present
    // and `moreKeys` (a program's own settings).
    void applyEnvironment(const Environment& getenv, std::initializer_list<std::string_view> moreKeys = {});

    std::string get(std::string_view key, std::string_view fallback = {}) const;
    int getInt(std::string_view key, int fallback) const;  // fallback when absent or not a whole number
    bool has(std::string_view key) const;
    void set(const std::string& key, std::string value);

    std::string serviceUrl() const { return get(kServiceUrl); }
    // The host[:port] part of the service address, for the Host header.
    std::string serviceHost() const;
    std::string serviceCredential() const { return get(kServiceCredential); }
    std::string key1() const { return get(kKey1); }
    std::string key2() const { return get(kKey2); }

    const std::vector<std::string>& problems() const { return m_problems; }
    const std::map<std::string, std::string, std::less<>>& values() const { return m_values; }

    static std::string environmentName(std::string_view key);  // "GRIDORA_SERVICE_URL"

private:
    std::map<std::string, std::string, std::less<>> m_values;
    std::vector<std::string> m_problems;
};

// The settings of the running game: loaded from the director's data folder on
// first use and again when that folder changes (a new director). Without a
// director only the environment counts. A copy, so a reload never dangles.
Settings activeSettings();
// Replaces the active settings until the data folder changes (tests, tools).
void setActiveSettings(Settings settings);

}  // namespace host
