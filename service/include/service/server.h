// The HTTP side: cpp-httplib with TCP_NODELAY, a deep listen queue, keep-alive,
// the authorisation header on every POST, body limits, JSON answers, and
// GET /healthz. Other pages are added on http() before run().
#pragma once

#include <httplib.h>

#include <atomic>
#include <memory>
#include <string>

#include "service/rules.h"

namespace service {

class LocalRateLimit;

struct ServerOptions {
    int threads = 64;          // one per open connection at most
    bool accessLog = false;    // a line per request on stderr
    size_t maxBody = 256 * 1024;
};

class Server {
public:
    Server(Rules& rules, ServerOptions options = {});
    ~Server();

    httplib::Server& http() { return m_http; }

    // Binds (port 0 picks a free one); false when the address cannot be used.
    bool bind(const std::string& host, int port);
    int port() const { return m_port; }
    // Serves until stop().
    bool run();
    void stop();

private:
    void authorised(const httplib::Request& req, httplib::Response& res, std::string_view tag);

    Rules& m_rules;
    ServerOptions m_options;
    httplib::Server m_http;
    int m_port = 0;
    std::atomic<int> m_listenFd{-1};
    std::unique_ptr<LocalRateLimit> m_authFailures;  // per client address and per user name
};

}  // namespace service
