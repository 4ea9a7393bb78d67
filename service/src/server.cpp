#include "service/server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>

#include "host/base64.h"
#include "crypto.h"
#include "log.h"
#include "local_rate_limit.h"

namespace service {
namespace {

constexpr const char* kJson = "application/json";

// The user name inside a Basic credential, for the per-name limit.
std::string userOf(std::string_view credential) {
    const std::string plain = base64::base64_decode(std::string(credential.substr(0, 256)));
    return plain.substr(0, plain.find(':'));
}

int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

Server::Server(Rules& rules, ServerOptions options)
    : m_rules(rules),
      m_options(options),
      m_authFailures(std::make_unique<LocalRateLimit>(20, 60)) {
    const int threads = std::max(1, m_options.threads);
    m_http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    // Small JSON exchanges wait 40 ms for delayed ACKs without TCP_NODELAY.
    m_http.set_tcp_nodelay(true);
    m_http.set_socket_options([this](socket_t fd) {
        int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        m_listenFd = fd;
    });
    m_http.set_keep_alive_max_count(10'000);
    m_http.set_keep_alive_timeout(5);
    m_http.set_read_timeout(10);
    m_http.set_write_timeout(10);
    m_http.set_payload_max_length(m_options.maxBody);

    for (const char* prefix : {"/users.svc/Rest/", "/Score.svc/Rest/"}) {
        m_http.Post(std::string(prefix) + "[A-Za-z0-9]+", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string_view tag = Rules::tagOf(req.path);
            if (tag.empty()) {
                const Answer a = Rules::error(404, "Unknown request");
                res.status = a.status;
                res.set_content(a.body, kJson);
                return;
            }
            authorised(req, res, tag);
        });
    }
    m_http.Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
        const bool ok = m_rules.store().healthy();
        res.status = ok ? 200 : 503;
        res.set_content(ok ? R"({"status":"success"})" : R"({"status":"error","error":"The database is unreachable"})",
                        kJson);
    });
    // Whatever httplib answers by itself (no route, a body too large, a bad
    // request line) still gets an error answer.
    m_http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        const char* message = res.status == 413 ? "The request is too large"
                              : res.status == 404 ? "Unknown request"
                                                  : "The request could not be read";
        res.set_content(Rules::error(res.status, message).body, kJson);
    });
    m_http.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown";
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        logLine("%s %s failed: %s", req.method.c_str(), escapeForLog(req.path).c_str(), escapeForLog(what).c_str());
        const Answer a = Rules::error(503, "The service is unavailable; try again later");
        res.status = a.status;
        res.set_content(a.body, kJson);
    });
    if (m_options.accessLog) {
        m_http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            logLine("%s %s %s %d", escapeForLog(req.remote_addr).c_str(), escapeForLog(req.method).c_str(),
                    escapeForLog(req.path).c_str(), res.status);
        });
    }
}

Server::~Server() { stop(); }

void Server::authorised(const httplib::Request& req, httplib::Response& res, std::string_view tag) {
    const int64_t t = nowSeconds();
    const std::string header = req.get_header_value("VelmorAuth");
    constexpr std::string_view kScheme = "Basic ";
    const std::string given = header.starts_with(kScheme) ? header.substr(kScheme.size()) : std::string();
    const std::string byAddress = "a:" + req.remote_addr, byUser = "u:" + userOf(given);
    Answer answer;
    if (m_authFailures->blocked(byAddress, t) || m_authFailures->blocked(byUser, t)) {
        answer = Rules::error(429, "Too many failed authorisations; try again later");
    } else if (given.empty() || !constantTimeEqual(given, m_rules.config().credential)) {
        m_authFailures->fail(byAddress, t);
        m_authFailures->fail(byUser, t);
        answer = Rules::error(401, "Not authorised");
    } else {
        answer = m_rules.handle(tag, req.body, req.remote_addr);
    }
    res.status = answer.status;
    res.set_content(std::move(answer.body), kJson);
}

bool Server::bind(const std::string& host, int port) {
    if (port == 0) {
        m_port = m_http.bind_to_any_port(host);
        if (m_port <= 0) return false;
    } else {
        if (!m_http.bind_to_port(host, port)) return false;
        m_port = port;
    }
    // httplib listens with a backlog of 5, which drops handshakes when many
    // clients connect at once; listen() again on the same socket deepens it.
    if (m_listenFd >= 0) ::listen(m_listenFd, SOMAXCONN);
    return true;
}

bool Server::run() { return m_http.listen_after_bind(); }

void Server::stop() {
    if (m_http.is_running()) m_http.stop();
}

}  // namespace service
