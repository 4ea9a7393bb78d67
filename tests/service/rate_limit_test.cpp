// The rate limits are rows of the database: every store on it counts the same
// failures, a window ends on the injected clock, and each scope keys on what
// it should (an address, a user name, an e-mail) without keeping names in the
// clear.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "rate_limit.h"
#include "service/sql.h"
#include "service_fixture.h"

namespace service::testing {
namespace {

std::vector<std::string> storedKeys(const std::string& dbUrl) {
    std::vector<std::string> keys;
    for (const auto& row : sql::openDatabase(dbUrl)->connect()->exec("SELECT limit_key FROM rate_limits", {}))
        keys.push_back(row.text(0));
    return keys;
}

TEST(RateLimits, StoresOnOneDatabaseShareTheCount) {
    TestService s;  // the database and its schema; its own store is not used here
    auto first = openStore(s.dbUrl), second = openStore(s.dbUrl);
    const std::string key = s.unique("10.1.1.1");
    RateLimit a(*first, "shared", 5, 60), b(*second, "shared", 5, 60);
    const int64_t t = s.clock;
    for (int i = 0; i < 3; ++i) a.fail(key, t + i);
    EXPECT_FALSE(b.blocked(key, t + 3));
    for (int i = 0; i < 2; ++i) b.fail(key, t + 3);
    EXPECT_TRUE(a.blocked(key, t + 4));  // five failures, through two instances
    EXPECT_TRUE(b.blocked(key, t + 4));
    RateLimit other(*first, "another scope", 5, 60);
    EXPECT_FALSE(other.blocked(key, t + 4));
    b.clear(key);
    EXPECT_FALSE(a.blocked(key, t + 4));
}

TEST(RateLimits, ConcurrentFailuresFromTwoStoresAreAllCounted) {
    TestService s;
    auto first = openStore(s.dbUrl), second = openStore(s.dbUrl);
    const std::string key = s.unique("10.2.2.2");
    const int64_t t = s.clock;
    constexpr int kThreads = 4, kEach = 25;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            Store& store = i % 2 ? *second : *first;
            for (int n = 0; n < kEach; ++n) store.countFailure("race", key, t, 60);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(first->failures("race", key, t), kThreads * kEach);
}

TEST(RateLimits, AWindowEndsOnTheClockAndTheNextStartsAtOne) {
    TestService s;
    const int64_t t = s.clock;
    struct Case {
        const char* name;
        std::vector<int64_t> failures;  // seconds after t
        int64_t at;
        bool blocked;
    };
    const Case cases[] = {
        {"below the limit", {0, 10}, 20, false},
        {"at the limit", {0, 10, 59}, 59, true},
        {"the last second of the window", {0, 1, 2}, 59, true},
        {"the window has ended", {0, 1, 2}, 60, false},
        {"a late failure opens a new window", {0, 1, 2, 60}, 61, false},
        {"the new window fills again", {0, 1, 2, 60, 70, 80}, 80, true},
        {"the new window ends in its turn", {0, 60, 70, 80}, 120, false},
    };
    for (const Case& c : cases) {
        RateLimit limit(s.rules->store(), s.unique(c.name), 3, 60);
        for (int64_t f : c.failures) limit.fail("k", t + f);
        EXPECT_EQ(limit.blocked("k", t + c.at), c.blocked) << c.name;
    }
}

TEST(RateLimits, EndedWindowsAreDeletedAsNewFailuresCome) {
    TestService s;
    Store& store = s.rules->store();
    const int64_t t = s.clock;
    for (int i = 0; i < 100; ++i) store.countFailure("prune", "old" + std::to_string(i), t, 60);
    for (int i = 0; i < 20; ++i) store.countFailure("prune", "new" + std::to_string(i), t + 60, 60);
    // Each failure deletes a batch of ended rows: the hundred are gone.
    for (const std::string& k : storedKeys(s.dbUrl)) EXPECT_FALSE(k.starts_with("old")) << k;
    EXPECT_EQ(store.failures("prune", "new0", t + 60), 1);
}

// Each scope through the rules, as a client at an address: `limit` refused
// attempts, then 429; the same attempt from elsewhere or for another name
// tells which of the two the scope keys on; the window's end lets it through.
TEST(RateLimits, EachScopeKeysOnItsOwnThingAndEnds) {
    struct Case {
        const char* name;
        const char* tag;
        int limit;
        int64_t window;
        bool perAddress;  // else per user name or e-mail address
        bool nameOnly;    // per name from every address (else per name and address)
    };
    const Case cases[] = {
        {"login per user name and address", "login", 10, 15 * 60, false, false},
        {"login per address", "login", 20, 15 * 60, true, false},
        {"reset mail per e-mail", "pwdreset", 3, 60 * 60, false, true},
        {"reset mail per address", "pwdreset", 10, 60 * 60, true, false},
        {"new devices per address", "devkey", 600, 60, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestService s;
        const std::string one = s.unique("dora"), two = s.unique("eve");
        s.newAccount(one, "right", one + "@example.com");
        s.newAccount(two, "right", two + "@example.com");
        // Per address, each attempt names another person; per person, every
        // attempt names the same one.
        auto body = [&](const std::string& who) {
            const std::string tag = c.tag;
            if (tag == "login")
                return R"({"uid":")" + s.seal(who) + R"(","pass":")" + s.seal("wrong") + R"("})";
            if (tag == "pwdreset") return R"({"email":")" + s.seal(who + "@example.com") + R"("})";
            return R"({"game":")" + s.game + R"("})";
        };
        auto subject = [&](int i) { return c.perAddress ? s.unique("nobody" + std::to_string(i)) : one; };
        for (int i = 0; i < c.limit; ++i) ASSERT_NE(s.rules->handle(c.tag, body(subject(i)), "10.0.0.1").status, 429) << i;
        EXPECT_EQ(s.rules->handle(c.tag, body(subject(c.limit)), "10.0.0.1").status, 429);
        if (c.perAddress) {
            EXPECT_EQ(s.rules->handle(c.tag, body(two), "10.0.0.1").status, 429);
            EXPECT_NE(s.rules->handle(c.tag, body(subject(c.limit)), "10.0.0.2").status, 429);
        } else {
            EXPECT_EQ(s.rules->handle(c.tag, body(one), "10.0.0.2").status == 429, c.nameOnly);
            EXPECT_NE(s.rules->handle(c.tag, body(two), "10.0.0.1").status, 429);
        }
        for (const std::string& k : storedKeys(s.dbUrl)) {
            EXPECT_EQ(k.find(one), std::string::npos) << k;  // names only as digests
            EXPECT_EQ(k.find("nobody"), std::string::npos) << k;
        }
        s.clock += c.window;
        EXPECT_NE(s.rules->handle(c.tag, body(subject(c.limit)), "10.0.0.1").status, 429);
    }
}

// Every request passes the authorisation limit, so it counts in the
// instance's memory and costs no database read.
TEST(RateLimits, FailedAuthorisationsAreLimitedWithoutTheDatabase) {
    TestService s;
    const std::string body = R"({"game":")" + s.game + R"("})";
    // "mallory:wrong" in Base64.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(s.post("/Score.svc/Rest/devid", body, "bWFsbG9yeTp3cm9uZw==").status, 401);
    EXPECT_EQ(s.post("/Score.svc/Rest/devid", body, "bWFsbG9yeTp3cm9uZw==").status, 429);
    EXPECT_TRUE(storedKeys(s.dbUrl).empty());
}

TEST(RateLimits, WithoutTheirTableALoginIsRefusedWithAnErrorNotACrash) {
    TestService s;
    auto c = sql::openDatabase(s.dbUrl)->connect();
    const std::string login =
        R"({"uid":")" + s.seal(s.unique("frank")) + R"(","pass":")" + s.seal("whatever") + R"("})";
    c->exec("ALTER TABLE rate_limits RENAME TO rate_limits_away", {});
    const Reply refused = s.post("/users.svc/Rest/valid1", login);
    c->exec("ALTER TABLE rate_limits_away RENAME TO rate_limits", {});
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.text("status"), "error");
    EXPECT_EQ(refused.text("valid"), "");
    // Back again, the same service answers as before.
    EXPECT_EQ(s.post("/users.svc/Rest/valid1", login).text("valid"), "no");
}

}  // namespace
}  // namespace service::testing
