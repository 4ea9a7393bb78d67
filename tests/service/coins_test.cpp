// Coins: adding, removing only what the account holds, and concurrent
// removals that never take a balance below zero.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "service_fixture.h"

namespace service::testing {
namespace {

TEST(Coins, RemovalNeedsEnoughCoins) {
    TestService s;
    const std::string pid = s.newAccount(s.unique("hal"), "pw", s.unique("hal") + "@example.com");
    // Sends one credits request, in which op 1 adds and op 2 removes. The amount travels as a JSON
    // string and op as a bare number.
    auto change = [&](const std::string& crd, int op) {
        return s.post("/users.svc/Rest/credits", R"({"pid":")" + pid + R"(","crd":")" + crd + R"(","op":)" +
                                                     std::to_string(op) + "}");
    };
    EXPECT_EQ(s.post("/users.svc/Rest/coins", R"({"pid":")" + pid + R"("})").text("crd"), "0");
    EXPECT_EQ(change("1", 2).status, 409);
    EXPECT_EQ(change("3", 1).text("crd"), "3");
    EXPECT_EQ(change("4", 2).status, 409);
    // Reaching 0 here shows that the refused removal of 4 took nothing: the 3 coins were still
    // whole.
    EXPECT_EQ(change("3", 2).text("crd"), "0");
    EXPECT_EQ(s.post("/users.svc/Rest/coins", R"({"pid":")" + pid + R"("})").text("crd"), "0");
}

// A named exchange sent again (its answer was lost) is applied once and
// answered as the first time, with the balance of now.
TEST(Coins, ExchangeSentAgainAppliesOnce) {
    TestService s;
    const std::string pid = s.newAccount(s.unique("kim"), "pw", s.unique("kim") + "@example.com");
    auto change = [&](const std::string& xid, const std::string& crd, int op) {
        return s.post("/users.svc/Rest/credits", R"({"pid":")" + pid + R"(","crd":")" + crd + R"(","op":)" +
                                                     std::to_string(op) + R"(,"xid":")" + xid + R"("})");
    };
    const Reply first = change("x1", "3", 1);
    EXPECT_EQ(first.text("crd"), "3");
    EXPECT_EQ(first.text("xid"), "x1");
    EXPECT_EQ(change("x1", "3", 1).text("crd"), "3");
    EXPECT_EQ(change("x2", "2", 2).text("crd"), "1");
    // The balance is 3 - 2 = 1 by now. Adding again would give 4, and replaying the stored first
    // answer would give 3.
    EXPECT_EQ(change("x1", "3", 1).text("crd"), "1") << "a repeat answers the balance of now";
    EXPECT_EQ(change("x3", "5", 2).status, 409);
    // One coin is left, so this removal would fit. The 409 comes from x3 having been refused
    // before, even though the amount now differs; the same removal under the new id x4 goes
    // through.
    EXPECT_EQ(change("x3", "1", 2).status, 409) << "a refused exchange stays refused";
    EXPECT_EQ(change("x4", "1", 2).text("crd"), "0");
    EXPECT_EQ(change("bad xid", "1", 1).status, 400);
    EXPECT_EQ(s.post("/users.svc/Rest/credits", R"({"pid":"nobody","crd":"1","op":1,"xid":"x5"})").status, 404);
    // 3 - 2 - 1 = 0, so neither the malformed id nor the unknown account added a coin.
    EXPECT_EQ(s.post("/users.svc/Rest/coins", R"({"pid":")" + pid + R"("})").text("crd"), "0");

    // Two at once with one id: one of them applies.
    std::vector<std::thread> threads;
    // Four threads send the same id and their answers are ignored; only the balance counts. It
    // starts at 0, so 1 means a single add took effect, while 4 would mean each did.
    for (int t = 0; t < 4; ++t) threads.emplace_back([&] { change("x6", "1", 1); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(s.post("/users.svc/Rest/coins", R"({"pid":")" + pid + R"("})").text("crd"), "1");
}

TEST(Coins, ConcurrentRemovalsNeverGoNegative) {
    TestService s;
    const std::string pid = s.newAccount(s.unique("ivy"), "pw", s.unique("ivy") + "@example.com");
    // The totals below rest on these 10 coins, so the test ends here if they can't be added.
    ASSERT_TRUE(s.post("/users.svc/Rest/credits", R"({"pid":")" + pid + R"(","crd":"10","op":1})").ok());
    std::atomic<int> removed{0}, refused{0}, other{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 4; ++i) {
                const Reply r = s.post("/users.svc/Rest/credits", R"({"pid":")" + pid + R"(","crd":"1","op":2})");
                (r.ok() ? removed : r.status == 409 ? refused : other)++;
            }
        });
    }
    for (auto& t : threads) t.join();
    // 8 threads with 4 removals each make 32 attempts on 10 coins: 10 succeed and 32 - 10 = 22 get
    // a 409. Any other failure lands in other, so it can't pass for a refusal.
    EXPECT_EQ(removed, 10);
    EXPECT_EQ(refused, 22);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(s.post("/users.svc/Rest/coins", R"({"pid":")" + pid + R"("})").text("crd"), "0");
}

}  // namespace
}  // namespace service::testing
