#include "service/server.h"

#include <algorithm>
#include <chrono>

#include "crypto.h"
#include "http/http_server.h"
#include "local_rate_limit.h"
#include "log.h"

namespace service {
namespace {

constexpr auto kProbeEvery = std::chrono::seconds(2);
constexpr int64_t kProbeStall = 4'000;  // ms a probe may run before the database counts as not answering
constexpr int64_t kWriteMemory = 10'000;  // ms a failed write keeps /healthz at 503

int64_t nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The paths whose success means the database took a write.
bool writes(std::string_view tag) {
    for (std::string_view t : {"devkey", "postscore", "backup", "activate", "account", "updateprofile", "coinsupdate",
                               "pwdreset"})
        if (t == tag) return true;
    return false;
}

// The paths whose handlers may hash a password: they queue for the few hash workers.
bool hashes(std::string_view tag) { return tag == "login" || tag == "account" || tag == "updateprofile"; }

// The paths answered from the instance's memory: tried on the I/O thread first.
bool readsMemory(std::string_view tag) { return tag == "topscores" || tag == "myrank"; }

http::Limits limitsOf(const ServerOptions& o) {
    http::Limits l;
    const int cores = http::usableCores();
    l.ioThreads = o.threads;
    l.maxBody = o.maxBody;
    l.maxConnections = std::max<size_t>(16, o.maxConnections);
    l.workers = std::max(1, o.workers);
    l.hashWorkers = o.hashWorkers > 0 ? o.hashWorkers : std::max(1, cores / 2);
    return l;
}

http::Response toResponse(Answer a) { return {.status = a.status, .body = std::move(a.body)}; }

}  // namespace

Server::Server(Rules& rules, ServerOptions options)
    : m_rules(rules),
      m_options(options),
      m_credentialDigest(sha256Hex(rules.config().credential)),
      m_authFailures(std::make_unique<LocalRateLimit>(20, 60)),
      m_http(std::make_unique<http::HttpServer>(limitsOf(options), [](int status, std::string_view message) {
          return toResponse(Rules::error(status, message));
      })) {
    for (std::string_view path : Rules::paths()) {
        const std::string_view tag = Rules::tagOf(path);
        http::NowHandler now;
        if (readsMemory(tag) && rules.store().answersNow()) now = [this, tag](const http::Request& req) { return authorisedNow(req, tag); };
        m_http->route("POST", std::string(path), hashes(tag) ? http::Lane::hash : http::Lane::worker,
                      [this, tag](const http::Request& req) { return authorised(req, tag); }, std::move(now));
    }
    m_http->route("GET", "/healthz", http::Lane::io, [this](const http::Request&) {
        // A write that failed lately, with none that worked since, counts
        // too: a probe row can fit where a new device no longer does.
        const int64_t failed = m_lastWriteFailure, worked = m_lastWriteSuccess;
        const bool writesFail = failed > worked && nowMillis() - failed < kWriteMemory;
        // A probe that hangs (a lock held elsewhere, writers queued behind
        // it) leaves the last result standing: the hang is the answer.
        const int64_t probing = m_probeSince;
        if (probing != 0 && nowMillis() - probing > kProbeStall)
            return toResponse(Rules::error(503, "The database does not answer"));
        if (!m_healthy) return toResponse(Rules::error(503, "The database is unreachable"));
        if (writesFail) return toResponse(Rules::error(503, "The database refuses writes"));
        return toResponse(Answer{200, R"({"status":"success"})"});
    });
    if (m_options.accessLog) {
        m_http->onAnswer([](const http::Request& req, int status) {
            logLine("%s %s %s %d", escapeForLog(req.remote).c_str(), escapeForLog(req.method).c_str(),
                    escapeForLog(req.path).c_str(), status);
        });
    }
    m_healthy = probe();
    m_prober = std::thread([this] { probeLoop(); });
}

Server::~Server() {
    {
        std::lock_guard lock(m_probeMutex);
        m_probeStop = true;
    }
    m_probeWake.notify_all();
    m_prober.join();
    stop();
    // Now, while the members its handlers touch are still here: the worker
    // pools run what is queued when they stop.
    m_http.reset();
}

// The database answers and takes a write: a full disk or a read-only
// database is unhealthy too.
bool Server::probe() {
    m_probeSince = nowMillis();
    bool healthy = false;
    try {
        Store& store = m_rules.store();
        healthy = store.healthy() && store.takesWrites();
    } catch (const std::exception& e) {
        logLine("health probe: %s", escapeForLog(e.what()).c_str());
    }
    m_probeSince = 0;
    return healthy;
}

void Server::probeLoop() {
    std::unique_lock lock(m_probeMutex);
    while (!m_probeWake.wait_for(lock, kProbeEvery, [this] { return m_probeStop; })) {
        lock.unlock();
        m_healthy = probe();
        lock.lock();
    }
}

std::optional<http::Response> Server::refused(const http::Request& req) {
    const int64_t t = nowSeconds();
    std::string_view header = req.header("VelmorAuth");
    while (!header.empty() && (header.back() == ' ' || header.back() == '\t')) header.remove_suffix(1);
    constexpr std::string_view kScheme = "Basic ";
    const std::string_view given = header.starts_with(kScheme) ? header.substr(kScheme.size()) : std::string_view();
    // Only the address counts failures: a user part read from an unverified
    // header would let anyone block the one every game sends.
    const std::string byAddress = "a:" + req.remote;
    if (m_authFailures->blocked(byAddress, t))
        return toResponse(Rules::error(429, "Too many failed authorisations; try again later"));
    if (given.empty() || !matchesDigest(given, m_credentialDigest)) {
        m_authFailures->fail(byAddress, t);
        return toResponse(Rules::error(401, "Not authorised"));
    }
    return std::nullopt;
}

std::optional<http::Response> Server::authorisedNow(const http::Request& req, std::string_view tag) {
    if (auto refusal = refused(req)) return refusal;
    auto a = m_rules.handleNow(tag, req.body, req.arrived);
    if (!a) return std::nullopt;
    return toResponse(std::move(*a));
}

http::Response Server::authorised(const http::Request& req, std::string_view tag) {
    if (auto refusal = refused(req)) return std::move(*refusal);
    try {
        Answer a = m_rules.handle(tag, req.body, req.remote);
        if (a.status == 200 && writes(tag)) m_lastWriteSuccess = nowMillis();
        return toResponse(std::move(a));
    } catch (const std::exception& e) {
        if (writes(tag)) m_lastWriteFailure = nowMillis();
        logLine("%s %s failed: %s", escapeForLog(req.method).c_str(), escapeForLog(req.path).c_str(),
                escapeForLog(e.what()).c_str());
        return toResponse(Rules::error(503, "The service is unavailable; try again later"));
    }
}

bool Server::bind(const std::string& host, int port) { return m_http->bind(host, port); }

int Server::port() const { return m_http->port(); }

bool Server::run() {
    m_http->run();
    return true;
}

void Server::stop() { m_http->stop(); }

void Server::stopOnSignals() { m_http->stopOnSignals(); }

}  // namespace service
