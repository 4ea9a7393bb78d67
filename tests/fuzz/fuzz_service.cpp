// Fuzzes the service's rules with hostile request bodies: the first byte picks
// the path, the rest is the body. With the first byte's high bit set the rest
// is repeated to 300,000 bytes, so "[" or {"a": reach nesting far deeper than
// the inputs' own length allows (the body limit is 256 KiB). Every answer must be a JSON object with
// "status" "success" or "error" and a 2xx or 4xx status; nothing may crash.
#include <rapidjson/document.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "service/rules.h"

namespace {

constexpr const char* kTags[] = {"login",  "pwdreset", "account", "profile", "updateprofile",
                                 "devkey", "myrank",   "topscores", "postscore", "backup",
                                 "restore", "activate", "coins",   "coinsupdate", "richest"};

service::Rules& rules() {
    static std::unique_ptr<service::Rules> instance = [] {
        // A fresh database in the run's folder (scripts/fuzz-service runs in its build folder).
        const auto folder = std::filesystem::current_path() / "state";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        service::Config config;
        config.credential = "Z3A6c2VjcmV0MTI=";
        config.key1 = "fuzz-key-one";
        config.key2 = "fuzz-key-two";
        config.passwordIterations = 1;
        config.outboxDir = (folder / "outbox").string();
        config.clock = [] { return int64_t{1'797'854'400}; };
        auto r = std::make_unique<service::Rules>(config, service::openStore((folder / "fuzz.db").string()));
        // Something to find: a device with a score.
        r->handle("devkey", R"({"game":"gridora"})", "fuzz");
        return r;
    }();
    return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view tag = kTags[(data[0] & 0x7F) % (sizeof kTags / sizeof kTags[0])];
    std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 0x80) && !body.empty()) {
        const std::string unit = body;
        while (body.size() < 300'000) body += unit;
    }
    const service::Answer answer = rules().handle(tag, body, "fuzz");
    rapidjson::Document doc;
    doc.Parse(answer.body.c_str());
    const bool shaped = doc.IsObject() && doc.HasMember("status") && doc["status"].IsString() &&
                        (std::string_view(doc["status"].GetString()) == "success" ||
                         std::string_view(doc["status"].GetString()) == "error");
    if (!shaped || answer.status < 200 || answer.status >= 500) std::abort();
    return 0;
}
