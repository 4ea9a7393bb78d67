// The HTTP layer of the real binary against what strangers on the internet
// send: thousands of idle and trickling connections, bodies over the limit
// in either framing, conflicting lengths, deep nesting. A normal client is
// served throughout, every bad request gets a clean JSON error, and the
// process stays up.
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>

#include <vector>

#include "raw_http.h"
#include "scratch_folder.h"
#include "service_process.h"

namespace service::testing {
namespace {

std::string head(const std::string& framing) {
    return std::string("POST /Score.svc/Rest/devid HTTP/1.1\r\nHost: x\r\nVelmorAuth: Basic ") + kCredential + "\r\n" +
           framing + "\r\n";
}

std::string chunked(const std::string& body) {
    std::string out;
    for (size_t at = 0; at < body.size(); at += 16 * 1024) {
        const std::string piece = body.substr(at, 16 * 1024);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        out += size + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

TEST(HttpLayer, BadFramingAndHostileBodiesGetCleanErrorsAndTheProcessStays) {
    ScratchFolder folder("gridora-http-");
    Process service(folder.path, folder.db());
    ASSERT_GT(service.port, 0);
    const std::string game = R"({"game":"gridora"})";
    const struct {
        const char* what;
        std::string request;
        int status;
    } cases[] = {
        {"a good request", head("Content-Length: 18\r\n") + game, 200},
        {"chunked, a good request", head("Transfer-Encoding: chunked\r\n") + chunked(game), 200},
        {"Content-Length over the limit, refused before the body",
         head("Content-Length: 1073741824\r\n"), 413},
        {"chunked over the limit", head("Transfer-Encoding: chunked\r\n") + chunked(std::string(600 * 1024, '[')), 413},
        {"two different Content-Length headers", head("Content-Length: 18\r\nContent-Length: 19\r\n") + game, 400},
        {"Content-Length and Transfer-Encoding", head("Content-Length: 18\r\nTransfer-Encoding: chunked\r\n") + game,
         400},
        {"Transfer-Encoding and Content-Length", head("Transfer-Encoding: chunked\r\nContent-Length: 18\r\n") + game,
         400},
        {"a coding that frames nothing", head("Transfer-Encoding: gzip\r\n") + game, 400},
        {"a chunk size line whose extension never ends",
         head("Transfer-Encoding: chunked\r\n") + "1;a=" + std::string(1024 * 1024, 'b'), 400},
        {"trailers of a megabyte", head("Transfer-Encoding: chunked\r\n") + "12\r\n" + game + "\r\n0\r\n" + [] {
             std::string t;
             while (t.size() < 1024 * 1024) t += "X-T: " + std::string(1000, 'c') + "\r\n";
             return t + "\r\n";
         }(),
         400},
        {"a head over the limit", head("X-Filler: " + std::string(64 * 1024, 'a') + "\r\n"), 431},
        {"arrays nested 200,000 deep", head("Content-Length: 200000\r\n") + std::string(200'000, '['), 400},
        {"objects nested 40,000 deep",
         [] {
             std::string b;
             for (int i = 0; i < 40'000; ++i) b += R"({"a":)";
             return head("Content-Length: " + std::to_string(b.size()) + "\r\n") + b;
         }(),
         400},
        {"chunked nesting 250,000 deep", head("Transfer-Encoding: chunked\r\n") + chunked(std::string(250'000, '[')),
         400},
        {"not HTTP", "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 400},
    };
    for (const auto& c : cases) {
        const std::string answer = exchange(service.port, c.request);
        EXPECT_EQ(statusOf(answer), c.status) << c.what << ": " << answer.substr(0, 200);
        rapidjson::Document d;
        d.Parse(bodyOf(answer).c_str());
        ASSERT_TRUE(d.IsObject() && d.HasMember("status")) << c.what << ": " << answer.substr(0, 200);
        EXPECT_STREQ(d["status"].GetString(), c.status == 200 ? "success" : "error") << c.what;
        ASSERT_TRUE(service.alive()) << c.what;
    }
    EXPECT_EQ(statusOf(exchange(service.port, "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")), 200);
}

// Idle connections and ones that send a header line now and then hold no
// thread: the normal client gets every answer meanwhile, and the service
// closes the tricklers once their head is overdue (5 s).
TEST(HttpLayer, IdleAndTricklingConnectionsDoNotStopANormalClient) {
    ScratchFolder folder("gridora-http-");
    Process service(folder.path, folder.db());
    ASSERT_GT(service.port, 0);
    constexpr int kIdle = 2000, kTrickling = 200;
    std::vector<int> idle, trickling;
    for (int i = 0; i < kIdle; ++i)
        if (const int fd = connectTo(service.port); fd >= 0) idle.push_back(fd);
    for (int i = 0; i < kTrickling; ++i)
        if (const int fd = connectTo(service.port); fd >= 0) {
            ::send(fd, "POST /Score.svc/Rest/devid HTTP/1.1\r\n", 37, MSG_NOSIGNAL);
            trickling.push_back(fd);
        }
    ASSERT_EQ(idle.size(), size_t{kIdle});
    ASSERT_EQ(trickling.size(), size_t{kTrickling});

    std::atomic<bool> done{false};
    std::thread trickle([&] {
        // A header line from each, every half second, for at most 8 s.
        for (int round = 0; round < 16 && !done; ++round) {
            for (int fd : trickling) ::send(fd, "X-A: b\r\n", 8, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });
    httplib::Client client("127.0.0.1", service.port);
    client.set_read_timeout(5);
    const httplib::Headers auth{{"VelmorAuth", std::string("Basic ") + kCredential}};
    int answered = 0;
    constexpr int kRequests = 60;
    for (int i = 0; i < kRequests; ++i) {
        const auto res = client.Post("/Score.svc/Rest/devid", auth, R"({"game":"gridora"})", "application/json");
        if (res && res->status == 200) ++answered;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(answered, kRequests);

    // By now (over 3 s in), wait for the head deadline to pass: every trickler is closed.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    done = true;
    trickle.join();
    int closed = 0;
    for (int fd : trickling) {
        pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
        char c;
        if (::poll(&p, 1, 2000) == 1 && ::recv(fd, &c, 1, MSG_DONTWAIT) <= 0) ++closed;
    }
    EXPECT_EQ(closed, kTrickling);
    for (int fd : idle) ::close(fd);
    for (int fd : trickling) ::close(fd);
    EXPECT_TRUE(service.alive());
}

// SIGTERM stops new connections at once, while a request already on its way
// is still answered; then the process exits by itself, with status 0.
TEST(HttpLayer, SigtermLetsTheRequestInFlightFinish) {
    ScratchFolder folder("gridora-http-");
    Process service(folder.path, folder.db());
    ASSERT_GT(service.port, 0);
    const int fd = connectTo(service.port);
    ASSERT_GE(fd, 0);
    const std::string body = R"({"game":"gridora"})";
    const std::string request = head("Content-Length: " + std::to_string(body.size()) + "\r\n") + body;
    const size_t split = request.size() - 5;
    ASSERT_EQ(::send(fd, request.data(), split, MSG_NOSIGNAL), static_cast<ssize_t>(split));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::thread stop([&] { EXPECT_EQ(service.kill(SIGTERM), 0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LT(connectTo(service.port), 0);  // no longer accepting
    ASSERT_EQ(::send(fd, request.data() + split, 5, MSG_NOSIGNAL), 5);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    stop.join();
    EXPECT_EQ(statusOf(answer), 200) << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos);
}

// Another process holds the database file locked: the health probe hangs
// behind it, and /healthz says so instead of repeating the last good result;
// once the lock goes, it is healthy again.
TEST(HttpLayer, HealthzReportsADatabaseThatDoesNotAnswer) {
    ScratchFolder folder("gridora-http-");
    const std::string db = folder.db();
    Process service(folder.path, db);
    ASSERT_GT(service.port, 0);
    const std::string probe = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_EQ(statusOf(exchange(service.port, probe)), 200);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto statusWithin = [&](int seconds, int wanted) {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while ((status = statusOf(exchange(service.port, probe))) != wanted && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return status;
    };
    EXPECT_EQ(statusWithin(15, 503), 503);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(statusWithin(30, 200), 200);
}

// With the one hash worker stuck behind a lock another process holds, a
// request queued behind it gets its 503 when its wait (2 s) is up, not when
// the lock goes.
TEST(HttpLayer, AQueuedRequestIsRefusedOnTimeWhileTheWorkersAreStuck) {
    ScratchFolder folder("gridora-http-");
    const std::string db = folder.db();
    Process service(folder.path, db, "hash_workers = 1\n");
    ASSERT_GT(service.port, 0);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string form = "token=abcdef&password=x&confirm=x";
    const std::string reset = "POST /reset HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                              "Content-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form;
    std::atomic<bool> released{false};
    int stuckStatus = 0, queuedStatus = 0;
    bool queuedBeforeRelease = false;
    std::thread stuck([&] { stuckStatus = statusOf(exchange(service.port, reset)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::thread queued([&] {
        queuedStatus = statusOf(exchange(service.port, reset));
        queuedBeforeRelease = !released;
    });
    std::this_thread::sleep_for(std::chrono::seconds(7));
    released = true;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    queued.join();
    stuck.join();
    EXPECT_EQ(queuedStatus, 503);
    EXPECT_TRUE(queuedBeforeRelease);
    EXPECT_EQ(stuckStatus, 400);  // it ran once the lock went: the link is unknown
    EXPECT_TRUE(service.alive());
}

// The IPv6 loopback, written in brackets as in a URL.
TEST(HttpLayer, ListensOnTheIpv6Loopback) {
    const int probe = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    const bool ipv6 = probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (probe >= 0) ::close(probe);
    if (!ipv6) GTEST_SKIP() << "this machine has no IPv6 loopback";
    ScratchFolder folder("gridora-http-");
    Process service(folder.path, folder.db(), {}, "[::1]:0");
    ASSERT_GT(service.port, 0);
    httplib::Client client("::1", service.port);
    const auto res = client.Get("/healthz");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

}  // namespace
}  // namespace service::testing
