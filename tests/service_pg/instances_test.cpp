// Several stores on one database, as several service instances would run:
// they open an empty database together, and whatever one writes the other
// reads at once: ranks, lists, coin balances and backups.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

#include "scratch_db.h"
#include "sql_store.h"
#include "service/store.h"

namespace {

using service::Store;

// The vector has its full size before the threads start and each thread writes only its own slot,
// so no lock is needed. A store that fails to open leaves a null slot, which callers must check
// before use.
std::vector<std::unique_ptr<Store>> openTogether(const std::string& url, int n) {
    std::vector<std::unique_ptr<Store>> stores(static_cast<size_t>(n));
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&, i] {
            // An exception that left the thread function would terminate the whole test program,
            // so it is turned into a test failure here.
            try {
                stores[static_cast<size_t>(i)] = service::openStore(url);
            } catch (const std::exception& e) {
                ++failures;
                ADD_FAILURE() << "instance " << i << ": " << e.what();
            }
        });
    // The threads refer to locals of this function, so they must all have ended before it returns.
    for (auto& t : threads) t.join();
    // ASSERT macros work only in functions that return void, hence the non-fatal check.
    EXPECT_EQ(failures.load(), 0);
    return stores;
}

// Name and backup are derived from the device id, so a list row can be traced to its device:
// "dev3" appears as "ndev3".
service::ScoreWrite scoreOf(const std::string& did, double scr, int64_t now) {
    return {.game = "gridora", .did = did, .name = "n" + did, .city = "c", .cont = "x", .scr = scr,
            .backup = "YmFja3Vw" + did, .now = now, .periods = {"all"}};
}

// The unique fields all derive from the id, so different ids do not collide. The tests spell out
// the resulting pid themselves, such as "pid-rich" for "rich".
service::Account accountOf(const std::string& id) {
    return {.pid = "pid-" + id, .publicId = "pub-" + id, .uid = id, .uidKey = id, .email = id + "@example.org",
            .emailKey = id + "@example.org", .name = id, .city = "c", .cont = "x", .passHash = "h", .coins = 0,
            .created = 1};
}

TEST(Instances, StartTogetherOnAnEmptyDatabase) {
    pgtest::ScratchDb db;
    auto stores = openTogether(db.url(), 6);
    for (auto& s : stores) ASSERT_TRUE(s && s->healthy());
    // Each migration ran once: one version row each.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM schema_version"), std::to_string(service::SqlStore::schemaVersion()));
    // The schema exists once: a device made through one is seen by all.
    stores[0]->createDevice("d1", "gridora", 1);
    // Each store records the same score for the one device, so the rank read further down must be
    // 1 however often it was written.
    for (auto& s : stores) EXPECT_TRUE(s->recordScore(scoreOf("d1", 5, 2)));
    // Opening again on the migrated database changes nothing.
    auto again = service::openStore(db.url());
    EXPECT_EQ(again->rank("gridora", "all", "d1"), 1);
}

// Keeps its own model of the best score per device and compares each rank with it. Writer and
// reader swap at every step, so an answer is always read from the store that did not make the
// latest write.
TEST(Instances, RanksAndListsAgreeWhileWritesAlternate) {
    pgtest::ScratchDb db;
    auto stores = openTogether(db.url(), 2);
    ASSERT_TRUE(stores[0] && stores[1]);
    // A fixed seed gives the same sequence on each run, so a failing step can be repeated.
    std::mt19937 rng(11);
    std::vector<std::pair<double, std::string>> best;  // expected best score per device
    const int devices = 40;
    for (int i = 0; i < devices; ++i) {
        std::string did = "dev" + std::to_string(i);
        stores[i % 2]->createDevice(did, "gridora", 1);
        // The value -1 marks a device without a score. It lies below every possible score, so such
        // a device never counts as better than another.
        best.emplace_back(-1, did);
    }
    for (int step = 0; step < 160; ++step) {
        const int i = static_cast<int>(rng() % devices);
        const double scr = static_cast<double>(rng() % 50);  // few values: many ties
        Store& writer = *stores[step % 2];
        Store& reader = *stores[(step + 1) % 2];
        ASSERT_TRUE(writer.recordScore(scoreOf(best[i].second, scr, 10 + step)));
        // A lower score than before leaves the expected value as it is.
        best[i].first = std::max(best[i].first, scr);
        const double mine = best[i].first;
        // A rank is one more than the number of strictly better devices, so ties share it: with
        // 30, 20 and 20, both devices at 20 have rank 2.
        const auto better = std::count_if(best.begin(), best.end(), [&](auto& b) { return b.first > mine; });
        ASSERT_EQ(reader.rank("gridora", "all", best[i].second), better + 1) << "step " << step;
    }
    // The limit of 100 exceeds the 40 devices, so the list is complete and its length can be
    // compared with the number of devices that scored.
    const service::ListQuery top{.game = "gridora", .period = "all", .count = 100};
    auto a = stores[0]->scoreList(top).rows;
    auto b = stores[1]->scoreList(top).rows;
    const auto scored = std::count_if(best.begin(), best.end(), [](auto& x) { return x.first >= 0; });
    ASSERT_EQ(a.size(), static_cast<size_t>(scored));
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) {
        // Comparing names by position also requires both stores to put tied rows in the same
        // order.
        EXPECT_EQ(a[k].name, b[k].name);
        EXPECT_EQ(a[k].scr, b[k].scr);
        if (k > 0) {
            EXPECT_GE(a[k - 1].scr, a[k].scr);
        }
    }
}

// Eight threads try 48 removals of 7 from a balance of 100, alternating between the stores.
// Nothing adds coins meanwhile, so the totals are the same in whatever order the threads run: 14
// succeed, 34 are refused and 2 coins remain. Fewer successes would mean a wrong refusal or error,
// more would mean an overdrawn account.
TEST(Instances, ConcurrentCoinRemovalsNeverOverdraw) {
    pgtest::ScratchDb db;
    auto stores = openTogether(db.url(), 2);
    ASSERT_TRUE(stores[0] && stores[1]);
    ASSERT_EQ(stores[0]->createAccount(accountOf("rich")), service::AccountResult::ok);
    int64_t balance = 0;
    ASSERT_EQ(stores[1]->changeCoins("pid-rich", 100, balance), service::CoinResult::ok);
    ASSERT_EQ(balance, 100);

    std::atomic<int> removed{0}, refused{0}, failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 6; ++k) {
                // Each attempt has its own variable for the resulting balance, so the threads
                // share only the counters and the stores.
                int64_t left = 0;
                try {
                    switch (stores[static_cast<size_t>((t + k) % 2)]->changeCoins("pid-rich", -7, left)) {
                        case service::CoinResult::ok: ++removed; EXPECT_GE(left, 0); break;
                        case service::CoinResult::insufficient: ++refused; break;
                        case service::CoinResult::unknown: ++failed; break;
                    }
                } catch (const std::exception& e) {
                    ++failed;
                    ADD_FAILURE() << e.what();
                }
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(removed.load(), 14);  // 14 × 7 = 98 of 100
    EXPECT_EQ(refused.load(), 48 - 14);
    EXPECT_EQ(stores[0]->coins("pid-rich"), 2);
    EXPECT_EQ(stores[1]->coins("pid-rich"), 2);
}

TEST(Instances, BackupWrittenThroughOneIsRestoredThroughTheOther) {
    pgtest::ScratchDb db;
    auto stores = openTogether(db.url(), 2);
    ASSERT_TRUE(stores[0] && stores[1]);
    ASSERT_EQ(stores[0]->createAccount(accountOf("p")), service::AccountResult::ok);
    stores[1]->createDevice("d", "gridora", 1);
    // The backup is later asked for by account and not by device, so the device must be linked
    // before the loop.
    ASSERT_EQ(stores[0]->linkDevice("gridora", "d", "pid-p"), service::AccountResult::ok);
    for (int i = 0; i < 4; ++i) {
        // Score and time both rise with each round, so the newest backup also belongs to the best
        // score.
        auto write = scoreOf("d", i, 100 + i);
        write.backup = "v" + std::to_string(i);
        ASSERT_TRUE(stores[static_cast<size_t>(i % 2)]->recordScore(write));
        // Reads through the store that did not write, right after each write, so an answer left
        // over from the previous round would fail.
        EXPECT_EQ(stores[static_cast<size_t>((i + 1) % 2)]->latestBackup("gridora", "pid-p"), write.backup);
    }
}

}  // namespace
