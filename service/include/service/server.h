// The service on HTTP: the protocol's POST paths behind the authorisation
// header, GET /healthz, and whatever pages are routed on http() before run().
// The transport (deadlines, limits, connection cap, worker pools) is
// src/http/http_server.h.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "service/rules.h"

namespace service {

namespace http {
class HttpServer;
struct Request;
struct Response;
}  // namespace http

class LocalRateLimit;

struct ServerOptions {
    int threads = 0;              // I/O threads; 0: one per core
    bool accessLog = false;       // a line per request on stderr
    size_t maxBody = 256 * 1024;
    size_t maxConnections = 20'000;
    int workers = 16;             // threads for requests that read or write the database
    int hashWorkers = 0;          // password hashes at once; 0: half the cores
};

class Server {
public:
    Server(Rules& rules, ServerOptions options = {});
    ~Server();

    http::HttpServer& http() { return *m_http; }

    // Binds and listens (port 0 picks a free one); false when the address cannot be used.
    bool bind(const std::string& host, int port);
    int port() const;
    // Serves until stop() (or SIGTERM after stopOnSignals()) has let the
    // requests in flight finish.
    bool run();
    void stop();
    void stopOnSignals();

private:
    http::Response authorised(const http::Request& req, std::string_view tag);
    // On the I/O thread: the answer when it needs no waiting, else none.
    std::optional<http::Response> authorisedNow(const http::Request& req, std::string_view tag);
    // The refusal of a request whose authorisation fails (counted), else none.
    std::optional<http::Response> refused(const http::Request& req);
    bool probe();
    void probeLoop();

    Rules& m_rules;
    ServerOptions m_options;
    std::string m_credentialDigest;  // of the configured credential, taken once
    std::unique_ptr<LocalRateLimit> m_authFailures;  // per client address
    std::unique_ptr<http::HttpServer> m_http;
    // /healthz answers from the last probe, so it never waits for the database.
    std::atomic<bool> m_healthy{false};
    std::atomic<int64_t> m_lastWriteFailure{0}, m_lastWriteSuccess{0};  // steady ms
    std::atomic<int64_t> m_probeSince{0};  // steady ms the running probe began; 0 between probes
    std::mutex m_probeMutex;
    std::condition_variable m_probeWake;
    bool m_probeStop = false;
    std::thread m_prober;
};

}  // namespace service
