// A service in this process on a free port, with a clock the test sets. The
// database is GRIDORA_TEST_DB when set (e.g. a postgresql:// URL, so the same
// suite checks another engine), else a fresh SQLite file. Every fixture plays
// a game key and user names of its own, so runs can share one database.
#pragma once

#include <httplib.h>
#include <rapidjson/document.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "crypto.h"
#include "service/rules.h"
#include "service/server.h"

namespace service::testing {

// Throwaway keys (the host's shared cipher vectors use them too).
inline constexpr const char* kKey1 =
    "nYmJcd2enhOX8w7iTWE6WL62JafoYXfzS1ZxrFYDKQQtYB5+X7csPSAs7ntmgDJ9St+PNKuRFwM1YM7NLvThSw==";
inline constexpr const char* kKey2 =
    "eAR1ReEIX0Mk9sTRJnnY4EYQXTTXV7F79xgQ/ZHmnuufEo0ALEyCzerVTiI8WXKUhiU2IMTQFap8TWIomIQG2g==";
inline constexpr const char* kCredential = "Z3A6c2VjcmV0MTI=";  // "gp:secret12"

struct Reply {
    int status = 0;
    rapidjson::Document json;
    std::string body;

    std::string text(const char* name) const {
        return json.IsObject() && json.HasMember(name) && json[name].IsString() ? json[name].GetString() : "";
    }
    bool ok() const { return text("status") == "success"; }
};

class TestService {
public:
    explicit TestService(std::function<void(Config&)> tweak = {});
    ~TestService();

    Reply post(const std::string& path, const std::string& body, const char* auth = kCredential);
    Reply get(const std::string& path);

    std::string seal(const std::string& plain) const { return cipher.encrypt(plain); }
    std::string open(const std::string& sealed) const { return cipher.decrypt(sealed).value_or("<bad>"); }

    // Helpers over the protocol.
    std::string newDevice();
    Reply score(const std::string& did, double scr, const std::string& name = "p", const std::string& path = "score");
    std::string newAccount(const std::string& user, const std::string& password, const std::string& email);
    Reply list(const std::string& did, const std::string& report, int cat, int count = 10, int asc = 0);

    std::string unique(const std::string& stem) const { return stem + suffix; }

    std::filesystem::path folder;  // the SQLite file, the outbox
    std::string dbUrl;
    std::string game;
    std::string suffix;
    std::atomic<int64_t> clock{1'797'854'400};  // Mon 2026-12-21 12:00:00 UTC
    CredentialCipher cipher{kKey1, kKey2};
    std::unique_ptr<Rules> rules;
    std::unique_ptr<Server> server;

private:
    std::thread m_thread;
};

}  // namespace service::testing
