// The service's HTTP/1.1 layer on Boost.Beast and Boost.Asio: a fixed pool of
// I/O threads, each running an event loop of its own, serves any number of
// connections (each stays on the loop it was accepted onto, with deadlines of
// its own: the head within a few seconds of its first byte, the body at a
// minimum rate, an idle keep-alive closed after a while). When the open connections
// reach the cap, the one idle the longest is closed to make room. The head
// and the body are parsed with limits that hold for Content-Length and
// chunked bodies alike, so an oversized body is refused (413) before it is
// buffered. Handlers that may block run on bounded worker pools, never on an
// I/O thread; a route may first try an answer that needs no waiting on the
// I/O thread itself. Each answer goes out in one write.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "http/message.h"

namespace service::http {

struct Limits {
    int ioThreads = 0;                 // 0: one per usable core
    size_t maxConnections = 20'000;    // open at once; the oldest idle go first
    size_t maxHead = 16 * 1024;        // request line and headers
    size_t maxBody = 256 * 1024;
    std::chrono::milliseconds headTimeout{5'000};   // from the first byte of a request
    std::chrono::milliseconds idleTimeout{5'000};   // a kept-alive connection between requests
    std::chrono::milliseconds bodyGrace{5'000};     // the body's time before the rate counts
    size_t minBodyRate = 16 * 1024;    // bytes a second, on average, after the grace
    std::chrono::milliseconds writeTimeout{10'000};
    std::chrono::milliseconds stopGrace{10'000};    // requests in flight get this long on stop()
    // Worker pools: threads, queue length, and how long a job may wait.
    int workers = 16;
    size_t workerQueue = 4096;
    std::chrono::milliseconds workerWait{10'000};
    int hashWorkers = 1;
    size_t hashQueue = 256;
    std::chrono::milliseconds hashWait{2'000};
};

// Where a handler runs: on the I/O thread (it must not block), on the
// general workers, or on the few that may hash passwords.
enum class Lane { io, worker, hash };

using Handler = std::function<Response(const Request&)>;
// Runs on the I/O thread and must not block: the answer, or none when the
// request needs its lane's handler.
using NowHandler = std::function<std::optional<Response>(const Request&)>;
// The answer to a request the transport refuses (a status and a sentence):
// the service gives it the shape of its other errors.
using ErrorAnswer = std::function<Response(int status, std::string_view message)>;

class HttpServer {
public:
    HttpServer(Limits limits, ErrorAnswer errorAnswer);
    ~HttpServer();

    // Before run(). A path answers only the methods routed to it; anything
    // unrouted is the error answer's 404.
    void route(std::string method, std::string path, Lane lane, Handler handler, NowHandler now = {});
    // Called once per answer (for the access log).
    void onAnswer(std::function<void(const Request&, int status)> log);

    // Binds and listens (port 0 picks a free one); false when the address cannot be used.
    bool bind(const std::string& host, int port);
    int port() const { return m_port; }
    // Serves on the I/O threads until stop() has drained the connections.
    void run();
    // Stops accepting, closes idle connections, lets requests in flight
    // answer (at most stopGrace), then run() returns. Safe from any thread.
    void stop();
    // SIGTERM and SIGINT call stop().
    void stopOnSignals();

    size_t openConnections() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
    int m_port = 0;
};

// The cores this process may run on (its affinity mask, so taskset counts).
int usableCores();

}  // namespace service::http
