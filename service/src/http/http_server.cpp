#include "http/http_server.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "http/worker_pool.h"

namespace service::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

namespace {

struct Route {
    Lane lane;
    Handler handler;
    NowHandler now;
};

class Connection;
using IdleList = std::list<std::weak_ptr<Connection>>;

}  // namespace

struct HttpServer::Impl {
    Impl(Limits l, ErrorAnswer e)
        : limits(l),
          errorAnswer(std::move(e)),
          threads(l.ioThreads > 0 ? l.ioThreads : usableCores()),
          contexts(makeContexts(threads)),
          io(*contexts.front()),
          acceptor(io),
          signals(io),
          drainTimer(io),
          workers(l.workers, l.workerQueue, l.workerWait),
          hashers(l.hashWorkers, l.hashQueue, l.hashWait) {
        for (auto& c : contexts) busy.push_back(asio::make_work_guard(*c));
    }

    // One loop per I/O thread, each connection on one of them: no strand, no
    // lock shared by the threads, and a connection's handlers stay on one core.
    static std::vector<std::unique_ptr<asio::io_context>> makeContexts(int n) {
        std::vector<std::unique_ptr<asio::io_context>> list;
        for (int i = 0; i < n; ++i) list.push_back(std::make_unique<asio::io_context>(1));
        return list;
    }
    asio::io_context& nextContext() { return *contexts[nextIndex++ % contexts.size()]; }
    void stopLoops() {
        for (auto& c : contexts) c->stop();
    }

    void accept();
    void onAccepted(beast::error_code ec, tcp::socket socket);
    bool makeRoom();
    void beginStop();
    void drainTick();
    void markIdle(const std::shared_ptr<Connection>& c);
    void unmarkIdle(Connection& c);

    // Declared first, so it outlives the io_context and the connections its
    // handlers still hold when it is destroyed.
    std::atomic<size_t> open{0};
    std::atomic<bool> stopping{false};
    std::mutex idleMutex;
    IdleList idle;  // the idle connections, the longest idle first

    Limits limits;
    ErrorAnswer errorAnswer;
    int threads;
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    asio::io_context& io;  // the first: the listener, signals and the stop
    size_t nextIndex = 0;  // on the listener's loop only
    // Each loop runs until the stop has drained the connections; released
    // (before the loops go) when it has.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> busy;
    tcp::acceptor acceptor;
    asio::signal_set signals;
    asio::steady_timer drainTimer;
    Clock::time_point stopDeadline;
    std::map<std::pair<std::string, std::string>, Route> routes;  // (method, path)
    std::function<void(const Request&, int)> log;
    WorkerPool workers, hashers;
};

namespace {

// The head only: the body goes out beside it in the same write, uncopied.
void writeHead(std::string& out, const Response& r, bool keepAlive) {
    const auto reason = bhttp::obsolete_reason(bhttp::int_to_status(static_cast<unsigned>(r.status)));
    char number[24];
    out.clear();
    out.append("HTTP/1.1 ");
    out.append(number, static_cast<size_t>(std::snprintf(number, sizeof number, "%d ", r.status)));
    out.append(reason.data(), reason.size());
    out.append("\r\nContent-Type: ").append(r.contentType.data(), r.contentType.size()).append("\r\nContent-Length: ");
    out.append(number, static_cast<size_t>(std::snprintf(number, sizeof number, "%zu\r\n", r.body.size())));
    for (const auto& [name, value] : r.headers) out.append(name).append(": ").append(value).append("\r\n");
    out.append(keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n");
}

bool peerWentAway(const beast::error_code& ec) {
    return ec == beast::error::timeout || ec == asio::error::eof || ec == asio::error::connection_reset ||
           ec == asio::error::operation_aborted || ec == bhttp::error::end_of_stream ||
           ec == bhttp::error::partial_message;
}

class Connection : public std::enable_shared_from_this<Connection> {
public:
    // The buffer is bounded too: Beast limits the head, but neither a chunk's
    // size line (its extensions) nor the trailers, which would otherwise
    // grow it for as long as the body deadline lets them come.
    Connection(HttpServer::Impl& server, tcp::socket socket)
        : m_server(server), m_stream(std::move(socket)), m_buffer(2 * server.limits.maxHead) {
        beast::error_code ec;
        const auto peer = m_stream.socket().remote_endpoint(ec);
        if (!ec) m_remote = peer.address().to_string();
        m_stream.socket().set_option(tcp::no_delay(true), ec);
        ++m_server.open;
    }
    ~Connection() { --m_server.open; }

    void start() {
        asio::post(m_stream.get_executor(),
                   [self = shared_from_this()] { self->waitForRequest(self->m_server.limits.headTimeout); });
    }

    // From any thread: closes the connection if it is still idle.
    void closeIfIdle() {
        asio::post(m_stream.get_executor(), [self = shared_from_this()] {
            if (self->m_idle) {
                beast::error_code ec;
                self->m_stream.socket().close(ec);
            }
        });
    }

    // Guarded by the server's idleMutex.
    bool listed = false;
    IdleList::iterator entry;

private:
    // Idle until a first byte comes (or the buffer holds a pipelined request).
    void waitForRequest(std::chrono::milliseconds timeout) {
        if (m_buffer.size() > 0) return readHead();
        if (m_server.stopping) return close();
        m_idle = true;
        m_server.markIdle(shared_from_this());
        m_stream.expires_after(timeout);
        m_stream.async_read_some(m_buffer.prepare(4096), [self = shared_from_this()](beast::error_code ec, size_t n) {
            self->m_idle = false;
            self->m_server.unmarkIdle(*self);
            if (ec) return self->close();
            self->m_buffer.commit(n);
            self->readHead();
        });
    }

    void readHead() {
        const Limits& l = m_server.limits;
        m_parser.emplace();
        m_parser->header_limit(static_cast<std::uint32_t>(l.maxHead));
        m_parser->body_limit(l.maxBody);
        m_stream.expires_after(l.headTimeout);
        bhttp::async_read_header(m_stream, m_buffer, *m_parser,
                                 [self = shared_from_this()](beast::error_code ec, size_t) { self->onHead(ec); });
    }

    void onHead(beast::error_code ec) {
        if (ec == bhttp::error::body_limit) return fail(413, "The request is too large");
        if (ec == bhttp::error::header_limit) return fail(431, "The request head is too large");
        if (ec == bhttp::error::bad_content_length || ec == bhttp::error::bad_transfer_encoding)
            return fail(400, "The request has conflicting lengths");
        if (peerWentAway(ec)) return close();
        if (ec) return fail(400, "The request could not be read");
        const auto& head = m_parser->get();
        // A request body is framed by one of the two, never both, and a
        // coding other than chunked cannot be framed at all.
        const bool hasLength = head.find(bhttp::field::content_length) != head.end();
        const bool hasCoding = head.find(bhttp::field::transfer_encoding) != head.end();
        if (hasCoding && (hasLength || !m_parser->chunked())) return fail(400, "The request has conflicting lengths");
        if (beast::iequals(head[bhttp::field::expect], "100-continue") && !m_parser->is_done()) {
            m_out = "HTTP/1.1 100 Continue\r\n\r\n";
            m_stream.expires_after(m_server.limits.writeTimeout);
            asio::async_write(m_stream, asio::buffer(m_out), [self = shared_from_this()](beast::error_code e, size_t) {
                if (e) return self->close();
                self->startBody();
            });
            return;
        }
        startBody();
    }

    void startBody() {
        m_bodyStart = Clock::now();
        m_received = 0;
        readBody();
    }

    // The body's deadline moves with what has come: the grace, plus the time
    // the bytes so far are worth at the minimum rate.
    void readBody() {
        if (m_parser->is_done()) return dispatch();
        const Limits& l = m_server.limits;
        const auto earned = std::chrono::milliseconds(m_received * 1000 / std::max<size_t>(1, l.minBodyRate));
        m_stream.expires_at(m_bodyStart + l.bodyGrace + earned);
        bhttp::async_read_some(m_stream, m_buffer, *m_parser, [self = shared_from_this()](beast::error_code ec, size_t n) {
            if (ec == bhttp::error::body_limit) return self->fail(413, "The request is too large");
            if (peerWentAway(ec)) return self->close();
            if (ec) return self->fail(400, "The request could not be read");
            self->m_received += n;
            self->readBody();
        });
    }

    void dispatch() {
        m_stream.expires_never();
        auto message = m_parser->release();
        m_parser.reset();
        // The last request's object, once nothing else holds it: its texts keep their room.
        if (!m_spare || m_spare.use_count() != 1) m_spare = std::make_shared<Request>();
        const std::shared_ptr<Request> request = m_spare;
        request->method.assign(message.method_string().data(), message.method_string().size());
        const std::string_view target(message.target().data(), message.target().size());
        const size_t q = target.find('?');
        request->path.assign(target.substr(0, q));
        if (q != std::string_view::npos) request->query.assign(target.substr(q + 1));
        else request->query.clear();
        request->remote = m_remote;
        size_t fields = 0;
        for (const auto& f : message) {
            if (fields == request->headers.size()) request->headers.emplace_back();
            request->headers[fields].first.assign(f.name_string().data(), f.name_string().size());
            request->headers[fields].second.assign(f.value().data(), f.value().size());
            ++fields;
        }
        request->headers.resize(fields);
        request->body = std::move(message.body());
        request->arrived = Clock::now();
        m_keepAlive = message.keep_alive();
        m_request = request;

        const auto it = m_server.routes.find({request->method, request->path});
        if (it == m_server.routes.end()) return answer(m_server.errorAnswer(404, "Unknown request"));
        const Route& route = it->second;
        if (route.now) {
            // Later in this turn of the loop, after the requests read with
            // this one: they can share what it looks up.
            asio::post(m_stream.get_executor(), [self = shared_from_this(), request, route = &route] {
                std::optional<Response> r;
                try {
                    r = route->now(*request);
                } catch (...) {
                    // Its lane's handler answers, or fails, properly.
                }
                if (r) return self->answer(std::move(*r));
                self->toLane(*route, request);
            });
            return;
        }
        toLane(route, request);
    }

    void toLane(const Route& route, const std::shared_ptr<Request>& request) {
        if (route.lane == Lane::io) return answer(runHandler(route.handler, *request));
        WorkerPool& pool = route.lane == Lane::hash ? m_server.hashers : m_server.workers;
        // The guard keeps run() going while a job is away from the I/O threads.
        auto job = [self = shared_from_this(), request, handler = &route.handler,
                    work = asio::make_work_guard(m_stream.get_executor())](bool run) mutable {
            Response r = run ? self->runHandler(*handler, *request)
                             : self->m_server.errorAnswer(503, "The service is busy; try again later");
            asio::post(self->m_stream.get_executor(), [self, r = std::move(r)]() mutable { self->answer(std::move(r)); });
            work.reset();
        };
        if (!pool.submit(std::move(job))) answer(m_server.errorAnswer(503, "The service is busy; try again later"));
    }

    Response runHandler(const Handler& handler, const Request& request) {
        try {
            return handler(request);
        } catch (...) {
            return m_server.errorAnswer(503, "The service is unavailable; try again later");
        }
    }

    // A request that cannot be read: the answer, then the connection closes.
    void fail(int status, std::string_view message) {
        m_keepAlive = false;
        m_lingering = true;
        if (m_parser) {
            auto& head = m_parser->get();
            m_request = std::make_shared<Request>();
            m_request->method = std::string(head.method_string());
            m_request->path = std::string(head.target().substr(0, head.target().find('?')));
        }
        m_parser.reset();
        m_buffer.clear();
        if (!m_request) m_request = std::make_shared<Request>();
        m_request->remote = m_remote;
        answer(m_server.errorAnswer(status, message));
    }

    void answer(Response response) {
        if (m_server.log && m_request) m_server.log(*m_request, response.status);
        m_request.reset();
        const bool keep = m_keepAlive && !m_server.stopping;
        writeHead(m_out, response, keep);
        m_body = std::move(response.body);
        m_stream.expires_after(m_server.limits.writeTimeout);
        const std::array<asio::const_buffer, 2> parts{asio::buffer(m_out), asio::buffer(m_body)};
        asio::async_write(m_stream, parts, [self = shared_from_this(), keep](beast::error_code ec, size_t) {
            self->m_body.clear();
            if (ec) return self->close();
            if (!keep) return self->m_lingering ? self->linger() : self->close();
            self->waitForRequest(self->m_server.limits.idleTimeout);
        });
    }

    // After an error answer the client may still be sending: what comes is
    // read and dropped for a moment, so the answer is not lost to a reset.
    void linger() {
        beast::error_code ec;
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        m_stream.expires_after(std::chrono::seconds(2));
        m_drained = 0;
        drain();
    }
    void drain() {
        m_buffer.clear();
        const auto space = m_buffer.prepare(m_buffer.max_size());
        m_stream.async_read_some(space, [self = shared_from_this()](beast::error_code ec, size_t n) {
            self->m_drained += n;
            if (ec || self->m_drained > 4 * 1024 * 1024) return self->close();
            self->drain();
        });
    }

    void close() {
        beast::error_code ec;
        m_stream.socket().shutdown(tcp::socket::shutdown_both, ec);
        m_stream.socket().close(ec);
    }

    HttpServer::Impl& m_server;
    beast::tcp_stream m_stream;
    beast::flat_buffer m_buffer;
    std::optional<bhttp::request_parser<bhttp::string_body>> m_parser;
    std::shared_ptr<Request> m_request, m_spare;
    std::string m_remote, m_out, m_body;  // m_out: a head, kept for its capacity
    bool m_keepAlive = false, m_idle = false, m_lingering = false;
    Clock::time_point m_bodyStart;
    size_t m_received = 0, m_drained = 0;
};

}  // namespace

void HttpServer::Impl::markIdle(const std::shared_ptr<Connection>& c) {
    std::lock_guard lock(idleMutex);
    c->entry = idle.insert(idle.end(), c);
    c->listed = true;
}

void HttpServer::Impl::unmarkIdle(Connection& c) {
    std::lock_guard lock(idleMutex);
    if (c.listed) idle.erase(c.entry);
    c.listed = false;
}

void HttpServer::Impl::accept() {
    acceptor.async_accept(nextContext(),
                          [this](beast::error_code ec, tcp::socket s) { onAccepted(ec, std::move(s)); });
}

void HttpServer::Impl::onAccepted(beast::error_code ec, tcp::socket socket) {
    if (stopping || !acceptor.is_open()) return;
    if (ec) {
        // Out of descriptors: make room and try again shortly.
        makeRoom();
        auto timer = std::make_shared<asio::steady_timer>(acceptor.get_executor(), std::chrono::milliseconds(20));
        timer->async_wait([this, timer](beast::error_code) {
            if (!stopping) accept();
        });
        return;
    }
    if (open < limits.maxConnections || makeRoom()) {
        std::make_shared<Connection>(*this, std::move(socket))->start();
    } else {
        beast::error_code ignored;
        socket.close(ignored);  // none idle to close: every connection is busy
    }
    accept();
}

// Closes the connection idle the longest; false when none is idle.
bool HttpServer::Impl::makeRoom() {
    std::shared_ptr<Connection> oldest;
    {
        std::lock_guard lock(idleMutex);
        while (!idle.empty() && !oldest) {
            oldest = idle.front().lock();
            if (oldest) oldest->listed = false;
            idle.pop_front();
        }
    }
    if (oldest) oldest->closeIfIdle();
    return oldest != nullptr;
}

void HttpServer::Impl::beginStop() {
    if (stopping.exchange(true)) return;
    asio::post(acceptor.get_executor(), [this] {
        beast::error_code e;
        acceptor.close(e);
    });
    beast::error_code ec;
    signals.cancel(ec);
    std::vector<std::shared_ptr<Connection>> idleNow;
    {
        std::lock_guard lock(idleMutex);
        for (auto& w : idle)
            if (auto c = w.lock()) idleNow.push_back(std::move(c));
    }
    for (auto& c : idleNow) c->closeIfIdle();
    stopDeadline = Clock::now() + limits.stopGrace;
    drainTick();
}

// Until the connections have gone, or the grace is over: then what is still
// in flight is cut.
void HttpServer::Impl::drainTick() {
    if (open == 0) {
        for (auto& b : busy) b.reset();
        return;
    }
    if (Clock::now() >= stopDeadline) return stopLoops();
    drainTimer.expires_after(std::chrono::milliseconds(50));
    drainTimer.async_wait([this](beast::error_code ec) {
        if (!ec) drainTick();
    });
}

HttpServer::HttpServer(Limits limits, ErrorAnswer errorAnswer)
    : m_impl(std::make_unique<Impl>(limits, std::move(errorAnswer))) {}

HttpServer::~HttpServer() {
    stop();
    m_impl->workers.stop();
    m_impl->hashers.stop();
}

void HttpServer::route(std::string method, std::string path, Lane lane, Handler handler, NowHandler now) {
    m_impl->routes[{std::move(method), std::move(path)}] = Route{lane, std::move(handler), std::move(now)};
}

void HttpServer::onAnswer(std::function<void(const Request&, int)> log) { m_impl->log = std::move(log); }

bool HttpServer::bind(const std::string& host, int port) {
    beast::error_code ec;
    tcp::resolver resolver(m_impl->io);
    const auto results = resolver.resolve(host, std::to_string(port), tcp::resolver::passive, ec);
    if (ec || results.empty()) return false;
    const tcp::endpoint endpoint = *results.begin();
    auto& a = m_impl->acceptor;
    a.open(endpoint.protocol(), ec);
    if (ec) return false;
    a.set_option(asio::socket_base::reuse_address(true), ec);
    a.bind(endpoint, ec);
    if (ec) return false;
    a.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return false;
    m_port = a.local_endpoint(ec).port();
    m_impl->accept();
    return true;
}

void HttpServer::run() {
    std::vector<std::thread> extra;
    for (size_t i = 1; i < m_impl->contexts.size(); ++i)
        extra.emplace_back([this, i] { m_impl->contexts[i]->run(); });
    m_impl->io.run();
    for (auto& t : extra) t.join();
}

void HttpServer::stop() {
    asio::post(m_impl->io, [impl = m_impl.get()] { impl->beginStop(); });
}

void HttpServer::stopOnSignals() {
    m_impl->signals.add(SIGTERM);
    m_impl->signals.add(SIGINT);
    m_impl->signals.async_wait([impl = m_impl.get()](beast::error_code ec, int) {
        if (!ec) impl->beginStop();
    });
}

size_t HttpServer::openConnections() const { return m_impl->open; }

}  // namespace service::http
