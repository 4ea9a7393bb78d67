// SQLite underneath the store: writes queued together share a transaction,
// yet each one commits or fails on its own; and a board loaded from the
// score tables (its scores and its devices read apart, on two connections
// for the all-time board) answers as the memory that saw every write.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "crypto.h"
#include "periods.h"
#include "scratch_folder.h"
#include "service/sql.h"
#include "service/store.h"

namespace service {
namespace {

class SqliteStore : public ::testing::Test {
protected:
    testing::ScratchFolder m_folder{"gridora-sqlite-"};
    std::string m_db = m_folder.db();
};

TEST_F(SqliteStore, QueuedWritesCommitOrFailEachOnItsOwn) {
    const auto db = sql::openDatabase(m_db);
    {
        auto c = db->connect();
        c->begin();
        c->exec("CREATE TABLE t (k TEXT PRIMARY KEY)", {});
        c->exec("INSERT INTO t (k) VALUES ('taken')", {});
        c->commit();
    }
    std::mutex mutex;
    std::set<std::string> committed, failed, lost;
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t) {
        writers.emplace_back([&, t] {
            auto c = db->connect();
            for (int i = 0; i < 150; ++i) {
                const std::string key = std::to_string(t) + "-" + std::to_string(i);
                const bool fails = i % 3 == 1;  // its second row breaks the key after its first went in
                c->begin();
                try {
                    c->exec("INSERT INTO t (k) VALUES ($1)", {key});
                    if (fails) c->exec("INSERT INTO t (k) VALUES ('taken')", {});
                    c->commit();
                    std::lock_guard lock(mutex);
                    committed.insert(key);
                } catch (const sql::ConstraintError&) {
                    c->rollback();
                    std::lock_guard lock(mutex);
                    failed.insert(key);
                } catch (const sql::Error&) {  // a batch that failed for another's sake
                    c->rollback();
                    std::lock_guard lock(mutex);
                    lost.insert(key);
                }
            }
        });
    }
    for (auto& w : writers) w.join();
    EXPECT_TRUE(lost.empty()) << lost.size() << " writes failed with their batch";
    ASSERT_EQ(committed.size(), 8u * 100u);
    ASSERT_EQ(failed.size(), 8u * 50u);
    std::set<std::string> present;
    for (const auto& row : db->connect()->exec("SELECT k FROM t WHERE k <> 'taken'", {})) present.insert(row.text(0));
    EXPECT_EQ(present, committed);  // every acknowledged write, and nothing of a failed one
}

TEST_F(SqliteStore, ABoardLoadedLaterAnswersAsTheMemoryThatSawEveryWrite) {
    const int64_t now = 1'766'500'000;  // a Tuesday
    auto seen = openStore(m_db);
    std::vector<std::string> dids;
    for (int i = 0; i < 40; ++i) {
        dids.push_back("dev" + std::to_string(i));
        seen->createDevice(dids.back(), "gridora", now);
    }
    // Devices with no score at all: the daily board is a small share of them.
    for (int i = 0; i < 1000; ++i) seen->createDevice("idle" + std::to_string(i), "gridora", now);
    const std::vector<std::string> periods = {"all", dayKey(now), weekKey(now)};
    auto list = [](Store& store, const std::string& period, const std::string& did, bool ascending, bool ahead) {
        return store.scoreList({.game = "gridora", .period = period, .did = did, .count = 100,
                                .ascending = ascending, .ahead = ahead});
    };
    for (const std::string& p : periods) list(*seen, p, "", false, false);  // loaded before the writes

    const int scores[] = {40, 10, 40, 70, 10, 90, 40, 30, 70, 60};
    for (int step = 0; step < 60; ++step) {
        // Earlier days count all-time only; the last ones today and this week too.
        const int64_t at = step < 30 ? now - 9 * 86400 + step : now + step;
        const std::string& did = dids[static_cast<size_t>(step * 7) % dids.size()];
        ASSERT_TRUE(seen->recordScore({.game = "gridora", .did = did, .name = "p" + std::to_string(step),
                                       .city = "Oslo", .cont = "NO", .scr = static_cast<double>(scores[step % 10] + step % 3),
                                       .now = at, .periods = periodsAt(at)}));
    }
    Account a;
    a.pid = randomHex(16);
    a.publicId = randomHex(8);
    a.uid = a.uidKey = "later";
    a.email = a.emailKey = "later@example.org";
    a.name = "L";
    ASSERT_EQ(seen->createAccount(a), AccountResult::ok);
    ASSERT_EQ(seen->linkDevice("gridora", dids[0], a.pid), AccountResult::ok);

    auto later = openStore(m_db);
    for (const std::string& p : periods)
        for (const std::string& did : {dids[0], dids[3], dids[39], std::string("idle7"), std::string("nobody")})
            for (bool ascending : {false, true})
                for (bool ahead : {false, true}) {
                    const ScoreList want = list(*seen, p, did, ascending, ahead);
                    const ScoreList got = list(*later, p, did, ascending, ahead);
                    EXPECT_EQ(got.rank, want.rank) << p << " " << did;
                    ASSERT_EQ(got.rows.size(), want.rows.size()) << p << " " << did;
                    for (size_t i = 0; i < want.rows.size(); ++i) {
                        const ScoreRow &g = got.rows[i], &w = want.rows[i];
                        EXPECT_EQ(std::tie(g.name, g.city, g.cont, g.publicId, g.scr),
                                  std::tie(w.name, w.city, w.cont, w.publicId, w.scr))
                            << p << " " << did << " row " << i;
                    }
                }
    EXPECT_EQ(list(*later, "all", dids[0], false, false).rows.empty(), false);
}

}  // namespace
}  // namespace service
