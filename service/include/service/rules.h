// The service's rules: one operation per path, from a request body to the
// answer (HTTP status and JSON text). No HTTP here: the server and the tests
// call handle() directly.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/store.h"

namespace service {

struct Config {
    std::string credential;  // the value after "VelmorAuth: Basic "
    std::string key1, key2;  // the credential cipher's key strings
    int passwordIterations = 600'000;
    std::string outboxDir;   // reset mails are written here, one file each
    std::string smtpUrl;     // "smtp://host:port": a relay to try first
    std::string resetUrl = "http://127.0.0.1:8765/reset";  // the page the mail links to
    std::string mailFrom = "Gridora <no-reply@localhost>";
    int resetMinutes = 60;
    int registrationsPerHour = 20;  // new accounts a client address may create
    std::function<int64_t()> clock;  // seconds since the epoch; the system clock when empty
};

struct Answer {
    int status = 200;
    std::string body;  // a JSON object with "status" and, on failure, "error"
};

class In;  // a request body being read (src/request.h)

class Rules {
public:
    Rules(Config config, std::unique_ptr<Store> store);
    ~Rules();

    // The tag of a path ("/Score.svc/Rest/devid" -> "devkey"), empty when unknown.
    static std::string_view tagOf(std::string_view path);
    // Every path of the protocol.
    static std::vector<std::string_view> paths();

    // One request of the given tag from `client` (its address, for the limits).
    Answer handle(std::string_view tag, std::string_view body, const std::string& client);
    // handle() for a request that can be answered at once, without waiting
    // for the database or a lock (ranks and lists from memory, a malformed
    // body): none when it needs handle().
    std::optional<Answer> handleNow(std::string_view tag, std::string_view body,
                                    std::chrono::steady_clock::time_point arrived);

    // The reset page's action: a new password for the account of a reset token.
    // False for an unknown, used or expired token or an unusable password.
    bool resetPassword(const std::string& token, const std::string& newPassword);

    int64_t now() const;
    Store& store() { return *m_store; }
    const Config& config() const { return m_config; }

    static Answer error(int status, std::string_view message);

private:
    struct Impl;
    // With `arrived`, none unless the store can answer at once.
    std::optional<Answer> listAnswer(std::string_view tag, const In& in,
                                     std::optional<std::chrono::steady_clock::time_point> arrived);
    Config m_config;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace service
