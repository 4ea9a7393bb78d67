// gridora-service: the account and score service in one binary.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/settings.h"
#include "log.h"
#include "http/http_server.h"
#include "service/rules.h"
#include "service/server.h"
#include "web_routes.h"

namespace {

// Printed whole by --help. Its numbers are written by hand: the listen address, the 20000
// connections and the 256 descriptors held back are set again in main(), so a change there needs
// one here too.
constexpr const char* kUsage = R"(usage: gridora-service [options]

The account and score service of Gridora: every request of the game's
protocol as a JSON POST, on one embedded database.

  --listen ADDR:PORT  where to listen (default 127.0.0.1:8765, [::1]:8765 for IPv6;
                      port 0 picks a free one)
  --db PATH           the database: a SQLite file, created when missing
                      (default gridora-service.db), or postgresql://USER@HOST/DB
                      with the password from PGPASSWORD, ~/.pgpass or
                      --db-password-file (a password in the URL shows in ps)
  --db-password-file FILE  the PostgreSQL password, the file's first line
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
                        registrations_per_hour  new accounts a client address may create (default 20)
                        max_connections      connections open at once; the longest idle close first
                                             (default 20000, at most the descriptor limit less 256)
                        workers              threads for database requests (default 16)
                        hash_workers         password hashes at once (default half the cores)
                      each one overridable by GRIDORA_<KEY> in the environment
  --threads N         I/O threads (default one per core)
  --access-log        log a line per request on stderr
  --help              this text
)";

// Every connection is a descriptor: take what the hard limit allows, and
// give the number of descriptors the process may hold (0: unknown).
size_t raiseDescriptorLimit() {
    // Starts at zero, and a failed query returns 0, which main() takes as "no known limit" and
    // leaves the connection cap alone.
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return 0;
    if (r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        // A refused raise leaves the wanted value in r, so the limit is read again: the result is
        // what the process really has.
        if (::setrlimit(RLIMIT_NOFILE, &r) != 0) ::getrlimit(RLIMIT_NOFILE, &r);
    }
    // No limit at all is reported like an unknown one, since neither gives a number to cap by.
    return r.rlim_cur == RLIM_INFINITY ? 0 : static_cast<size_t>(r.rlim_cur);
}

// The password part of a postgresql:// URL, when it holds one.
bool urlHoldsPassword(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return false;
    // The authority ends at the path or query, so an '@' or ':' further on does not count.
    const size_t hostEnd = url.find_first_of("/?", scheme + 3);
    const std::string authority = url.substr(scheme + 3, hostEnd == std::string::npos ? std::string::npos : hostEnd - scheme - 3);
    const size_t at = authority.rfind('@');
    return at != std::string::npos && authority.substr(0, at).find(':') != std::string::npos;
}

// Exits with 2, while a database or listen failure in main() returns 1, so a script can tell a
// wrong call from a failed start. Being noreturn, it lets callers go on without a return of their
// own.
[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "gridora-service: %s\n(see --help)\n", message.c_str());
    std::exit(2);
}

}  // namespace

// Everything that can be refused as a usage error is checked before the database is opened or the
// port bound. The order of the middle part matters: file, then environment, then the checks and
// derived defaults, because each step reads what the earlier ones left.
int main(int argc, char** argv) {
    std::string listen = "127.0.0.1:8765", db = "gridora-service.db", configFile, passwordFile;
    service::ServerOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i past the value, so the loop does not read it as an option. Whatever follows is
        // taken, even when it starts with "--".
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usageError(arg + " needs a value");
            return argv[++i];
        };
        // Returns at once: later arguments are not looked at and no settings are needed.
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--listen") listen = value();
        else if (arg == "--db") db = value();
        else if (arg == "--db-password-file") passwordFile = value();
        else if (arg == "--config") configFile = value();
        else if (arg == "--threads") {
            const std::string v = value();
            char* end = nullptr;
            // Checked as a long: cut to int first, 2^32 + 1 would pass as 1 where long has 64 bits.
            const long threads = std::strtol(v.c_str(), &end, 10);
            // An empty value parses as 0 and fails the lower bound; trailing text such as "4x"
            // leaves *end set.
            if (*end || threads < 1 || threads > 1024) usageError("--threads takes 1 to 1024");
            options.threads = static_cast<int>(threads);
        } else if (arg == "--access-log") options.accessLog = true;
        else usageError("unknown option " + arg);
    }

    // The last colon, because an IPv6 address has its own: "[::1]:8765" splits at index 5 into
    // "[::1]" and "8765".
    const size_t colon = listen.rfind(':');
    if (colon == std::string::npos) usageError("--listen takes ADDR:PORT");
    // An IPv6 address comes in brackets ([::1]:8765), as in a URL; the
    // resolver takes it without them.
    std::string host = listen.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    // A URL needs the brackets again: "::1" is written "[::1]" in the default reset link and the
    // start message, while bind() gets the bare host.
    const std::string urlHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    char* end = nullptr;
    const long port = std::strtol(listen.c_str() + colon + 1, &end, 10);
    // The size check catches "host:", where strtol finds no digits and would pass as port 0, the
    // request for a free port.
    if (*end || port < 0 || port > 65535 || colon + 1 == listen.size()) usageError("--listen takes ADDR:PORT");

    host::Settings settings;
    if (!configFile.empty()) {
        std::ifstream in(configFile, std::ios::binary);
        if (!in) usageError("cannot read " + configFile);
        std::ostringstream text;
        text << in.rdbuf();
        settings = host::Settings::parse(text.str());
        // Problems in the file are only logged; the start goes on with what could be read.
        for (const auto& problem : settings.problems())
            service::logLine("%s: %s", service::escapeForLog(configFile).c_str(), problem.c_str());
    }
    // After the file, so that a GRIDORA_<KEY> variable wins over the same key there.
    settings.applyEnvironment([](const char* name) { return std::getenv(name); },
                              {"password_iterations", "outbox_dir", "reset_url", "reset_minutes", "mail_from",
                               "smtp_url", "registrations_per_hour", "max_connections", "workers", "hash_workers"});

    service::Config config;
    config.credential = settings.serviceCredential();
    config.key1 = settings.key1();
    config.key2 = settings.key2();
    // These three have no default, so the start ends here when one is empty after both sources.
    if (config.credential.empty() || config.key1.empty() || config.key2.empty())
        usageError("the settings must give service_credential, key1 and key2 (--config FILE)");
    // The initial values in Config serve as fallbacks, so a key that is absent keeps them.
    config.passwordIterations = settings.getInt("password_iterations", config.passwordIterations);
    config.resetMinutes = settings.getInt("reset_minutes", config.resetMinutes);
    config.registrationsPerHour = settings.getInt("registrations_per_hour", config.registrationsPerHour);
    config.resetUrl = settings.get("reset_url", "http://" + urlHost + ":" + std::to_string(port) + "/reset");
    config.mailFrom = settings.get("mail_from", config.mailFrom);
    config.smtpUrl = settings.get("smtp_url");
    const bool isUrl = db.find("://") != std::string::npos;
    // Made absolute first, since a bare file name has no parent: "gridora-service.db" gives the
    // working directory, "data/x.db" its data folder. A database URL has no folder, so the working
    // directory stands in.
    const std::filesystem::path dbDir = isUrl ? std::filesystem::current_path()
                                              : std::filesystem::absolute(db).parent_path();
    config.outboxDir = settings.get("outbox_dir", (dbDir / "outbox").string());
    if (config.passwordIterations < 1000) service::logLine("warning: password_iterations below 1000 is for tests only");

    // Clamped as an int before the cast: -1 becomes 16, where a direct cast to size_t would make
    // it enormous.
    options.maxConnections = static_cast<size_t>(std::clamp(settings.getInt("max_connections", 20'000), 16, 1'000'000));
    options.workers = std::clamp(settings.getInt("workers", options.workers), 1, 256);
    // Unlike workers, 0 is let through: it is the value when the key is absent, for which the
    // usage text promises half the cores.
    options.hashWorkers = std::clamp(settings.getInt("hash_workers", 0), 0, 256);

    if (isUrl && urlHoldsPassword(db))
        service::logLine("warning: the --db URL holds a password, which every local user can read in the process list;"
                         " use PGPASSWORD, ~/.pgpass or --db-password-file");
    // Must come before openStore(), which may connect with the password. A PGPASSWORD already in
    // the environment is replaced.
    if (!passwordFile.empty()) {
        std::ifstream in(passwordFile, std::ios::binary);
        std::string password;
        // Only the first line counts, with or without a line end; a file with no bytes at all
        // fails here.
        if (!in || !std::getline(in, password)) usageError("cannot read " + passwordFile);
        // getline removes just the "\n", so a file with CRLF line ends would leave "\r" in the
        // password.
        if (!password.empty() && password.back() == '\r') password.pop_back();
        // libpq reads it from there; the environment is the process's own.
        ::setenv("PGPASSWORD", password.c_str(), 1);
    }
    // The connection cap stays under the descriptor limit, with room for the
    // database, mails and the listener: at the limit itself a new connection
    // would wait for a free descriptor, and so would a reset mail.
    if (const size_t descriptors = raiseDescriptorLimit(); descriptors > 0) {
        // A limit of 1024 leaves 1024 - 256 = 768. Below 512 half is held back instead, so a limit
        // of 300 leaves 150 and the subtraction cannot go below zero.
        const size_t room = descriptors - std::min<size_t>(256, descriptors / 2);
        if (options.maxConnections > room) {
            service::logLine("max_connections %zu is more than the descriptor limit (%zu) leaves room for; using %zu",
                             options.maxConnections, descriptors, std::max<size_t>(16, room));
            // The floor is the same 16 as in the clamp above: a limit of 20 leaves room for 10,
            // yet 16 is used.
            options.maxConnections = std::max<size_t>(16, room);
        }
    }

    std::unique_ptr<service::Store> store;
    try {
        // A failure to open is reported and ends the start before any port is bound.
        store = service::openStore(db);
    } catch (const std::exception& e) {
        // A URL is logged as "(url)" because it may hold a password.
        service::logLine("database %s: %s", isUrl ? "(url)" : service::escapeForLog(db).c_str(),
                         service::escapeForLog(e.what()).c_str());
        return 1;
    }
    // Rules takes over the store; the local pointer is empty afterwards. Locals are destroyed in
    // reverse order, so the server goes before the rules it was given, and they before nothing
    // else that uses them.
    service::Rules rules(config, std::move(store));
    service::Server server(rules, options);
    service::addWebPages(server.http(), rules);
    if (!server.bind(host, static_cast<int>(port))) {
        service::logLine("cannot listen on %s", service::escapeForLog(listen).c_str());
        return 1;
    }
    server.stopOnSignals();
    // Writing to a connection the peer has closed would otherwise end the process by signal;
    // ignored, the write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);
    // The port comes from the server, not from the option: with port 0 the real one is known only
    // after bind().
    service::logLine("listening on http://%s:%d, database %s", service::escapeForLog(urlHost).c_str(), server.port(),
                     isUrl ? "(url)" : service::escapeForLog(db).c_str());
    std::fflush(stderr);
    server.run();
    service::logLine("stopped");
    return 0;
}
