// gridora-service: the account and score service in one binary.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/settings.h"
#include "log.h"
#include "service/rules.h"
#include "service/server.h"
#include "web_routes.h"

namespace {

constexpr const char* kUsage = R"(usage: gridora-service [options]

The account and score service of Gridora: every request of the game's
protocol as a JSON POST, on one embedded database.

  --listen ADDR:PORT  where to listen (default 127.0.0.1:8765; port 0 picks a free one)
  --db PATH           the database: a SQLite file, created when missing
                      (default gridora-service.db); postgresql://... when
                      this build has that driver
  --config FILE       settings in the game's gridora.conf format:
                        service_credential   the credential of the VelmorAuth header (required)
                        key1, key2           the credential cipher's key strings (required)
                        password_iterations  PBKDF2-HMAC-SHA256 rounds (default 600000)
                        outbox_dir           folder for reset mails (default: "outbox" beside the database)
                        reset_url            the reset page the mails link to
                        reset_minutes        how long a reset link works (default 60)
                        mail_from            the sender of the mails
                        smtp_url             smtp://host:port of a relay to send them through
                                             (plain SMTP to a trusted relay; the folder when it fails)
                      each one overridable by GRIDORA_<KEY> in the environment
  --threads N         connections served at once (default 64)
  --access-log        log a line per request on stderr
  --help              this text
)";

service::Server* g_server = nullptr;

void onSignal(int) {
    if (g_server) g_server->stop();
}

[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "gridora-service: %s\n(see --help)\n", message.c_str());
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    std::string listen = "127.0.0.1:8765", db = "gridora-service.db", configFile;
    service::ServerOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--listen") listen = value();
        else if (arg == "--db") db = value();
        else if (arg == "--config") configFile = value();
        else if (arg == "--threads") {
            const std::string v = value();
            char* end = nullptr;
            // Checked as a long: cut to int first, 2^32 + 1 would pass as 1 where long has 64 bits.
            const long threads = std::strtol(v.c_str(), &end, 10);
            if (*end || threads < 1 || threads > 4096) usageError("--threads takes 1 to 4096");
            options.threads = static_cast<int>(threads);
        } else if (arg == "--access-log") options.accessLog = true;
        else usageError("unknown option " + arg);
    }

    const size_t colon = listen.rfind(':');
    if (colon == std::string::npos) usageError("--listen takes ADDR:PORT");
    const std::string host = listen.substr(0, colon);
    char* end = nullptr;
    const long port = std::strtol(listen.c_str() + colon + 1, &end, 10);
    if (*end || port < 0 || port > 65535 || colon + 1 == listen.size()) usageError("--listen takes ADDR:PORT");

    host::Settings settings;
    if (!configFile.empty()) {
        std::ifstream in(configFile, std::ios::binary);
        if (!in) usageError("cannot read " + configFile);
        std::ostringstream text;
        text << in.rdbuf();
        settings = host::Settings::parse(text.str());
        for (const auto& problem : settings.problems())
            service::logLine("%s: %s", service::escapeForLog(configFile).c_str(), problem.c_str());
    }
    settings.applyEnvironment([](const char* name) { return std::getenv(name); });

    service::Config config;
    config.credential = settings.serviceCredential();
    config.key1 = settings.key1();
    config.key2 = settings.key2();
    if (config.credential.empty() || config.key1.empty() || config.key2.empty())
        usageError("the settings must give service_credential, key1 and key2 (--config FILE)");
    config.passwordIterations = settings.getInt("password_iterations", config.passwordIterations);
    config.resetMinutes = settings.getInt("reset_minutes", config.resetMinutes);
    config.resetUrl = settings.get("reset_url", "http://" + listen + "/reset");
    config.mailFrom = settings.get("mail_from", config.mailFrom);
    config.smtpUrl = settings.get("smtp_url");
    const bool isUrl = db.find("://") != std::string::npos;
    const std::filesystem::path dbDir = isUrl ? std::filesystem::current_path()
                                              : std::filesystem::absolute(db).parent_path();
    config.outboxDir = settings.get("outbox_dir", (dbDir / "outbox").string());
    if (config.passwordIterations < 1000) service::logLine("warning: password_iterations below 1000 is for tests only");

    std::unique_ptr<service::Store> store;
    try {
        store = service::openStore(db);
    } catch (const std::exception& e) {
        service::logLine("database %s: %s", isUrl ? "(url)" : service::escapeForLog(db).c_str(),
                         service::escapeForLog(e.what()).c_str());
        return 1;
    }
    service::Rules rules(config, std::move(store));
    service::Server server(rules, options);
    service::addWebPages(server.http(), rules);
    if (!server.bind(host, static_cast<int>(port))) {
        service::logLine("cannot listen on %s", service::escapeForLog(listen).c_str());
        return 1;
    }
    g_server = &server;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGPIPE, SIG_IGN);
    service::logLine("listening on http://%s:%d, database %s", service::escapeForLog(host).c_str(), server.port(),
                     isUrl ? "(url)" : service::escapeForLog(db).c_str());
    std::fflush(stderr);
    server.run();
    service::logLine("stopped");
    return 0;
}
