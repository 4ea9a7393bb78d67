// Limits that strangers cannot turn against players: whatever others send
// from their addresses, the owner of an account, from an address of their
// own, gets through at once.
#include <gtest/gtest.h>

#include <functional>

#include "common/base64.h"
#include "local_rate_limit.h"
#include "raw_http.h"
#include "service_fixture.h"

namespace service::testing {
namespace {

std::string devid(const TestService& s, const std::string& header) {
    const std::string body = R"({"game":")" + s.game + R"("})";
    return "POST /Score.svc/Rest/devid HTTP/1.1\r\nHost: x\r\n" + header + "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string address(int i) { return "127.0." + std::to_string(1 + i / 250) + "." + std::to_string(1 + i % 250); }

TEST(Lockout, NoFloodFromOtherAddressesLocksTheOwnerOut) {
    struct Case {
        const char* what;
        int addresses, attempts;  // attempts from each address
        // One stranger's attempt from an address; then the owner's, which must pass.
        std::function<void(TestService&, const std::string& from, int n)> attack;
        std::function<bool(TestService&, const std::string& from)> owner;
    };
    static const std::string user = "owner";  // suffixed per fixture
    auto login = [](TestService& s, const std::string& pass, const std::string& from) {
        return s.rules->handle("login",
                               R"({"uid":")" + s.seal(s.unique(user)) + R"(","pass":")" + s.seal(pass) + R"("})", from);
    };
    auto authorised = [](TestService& s, const std::string& from) {
        return statusOf(exchange(s.server->port(), devid(s, std::string("VelmorAuth: Basic ") + kCredential + "\r\n"),
                                 from.c_str())) == 200;
    };
    auto loginWorks = [login](TestService& s, const std::string& from) {
        return login(s, "right", from).body.find(R"("valid":"yes")") != std::string::npos;
    };
    const Case cases[] = {
        {"1,000 wrong credentials whose user part is the real one", 50, 20,
         [](TestService& s, const std::string& from, int n) {
             const std::string guess = base64::base64_encode("gp:guess" + std::to_string(n));
             exchange(s.server->port(), devid(s, "VelmorAuth: Basic " + guess + "\r\n"), from.c_str());
         },
         authorised},
        {"1,000 requests without the header", 50, 20,
         [](TestService& s, const std::string& from, int) { exchange(s.server->port(), devid(s, ""), from.c_str()); },
         authorised},
        {"1,000 wrong passwords for the owner's name", 100, 10,
         [&](TestService& s, const std::string& from, int n) { login(s, "guess" + std::to_string(n), from); },
         loginWorks},
        {"10 wrong passwords for the owner's name from one address", 1, 10,
         [&](TestService& s, const std::string&, int n) { login(s, "typo" + std::to_string(n), "127.0.200.1"); },
         loginWorks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestService s;
        s.newAccount(s.unique(user), "right", s.unique(user) + "@example.com");
        for (int a = 0; a < c.addresses; ++a)
            for (int n = 0; n < c.attempts; ++n) c.attack(s, address(a), a * c.attempts + n);
        EXPECT_TRUE(c.owner(s, "127.0.250.250"));
    }
}

// Past the name's ceiling, an address that failed for the name waits; one
// that has not may still try, so guessing slows without a lock-out.
TEST(Lockout, PastTheNameCeilingOnlyAddressesThatFailedWait) {
    TestService s;
    const std::string user = s.unique("cara");
    s.newAccount(user, "right", user + "@example.com");
    auto login = [&](const std::string& pass, const std::string& from) {
        return s.rules->handle("login", R"({"uid":")" + s.seal(user) + R"(","pass":")" + s.seal(pass) + R"("})", from);
    };
    for (int i = 0; i < 100; ++i) ASSERT_EQ(login("guess", "10.9.0." + std::to_string(i)).status, 200);
    EXPECT_EQ(login("right", "10.9.0.1").status, 429);  // failed for this name before
    EXPECT_NE(login("right", "10.9.1.1").body.find(R"("valid":"yes")"), std::string::npos);
    // A login clears the name's count.
    EXPECT_EQ(login("guess", "10.9.0.2").status, 200);
}

TEST(Lockout, ABlockStaysWhileFreshKeysFloodTheTable) {
    LocalRateLimit limit(3, 60, 100);
    for (int i = 0; i < 3; ++i) limit.fail("blocked", 1000);
    for (int i = 0; i < 10'000; ++i) limit.fail("fresh" + std::to_string(i), 1000 + i % 30);
    EXPECT_TRUE(limit.blocked("blocked", 1030));
    EXPECT_FALSE(limit.blocked("blocked", 1060));
}

}  // namespace
}  // namespace service::testing
