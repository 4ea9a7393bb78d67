// SQLite underneath the store: writes queued together share a transaction,
// yet each one commits or fails on its own; and a board loaded from the
// score tables (its scores and its devices read apart, on two connections
// for the all-time board) answers as the memory that saw every write.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <numeric>
#include <random>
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

// Enough devices that their details are read in several batches, most of
// them after the (fewer) scores are in, so that batches are joined both
// before and during the devices' read: written straight into the tables,
// then loaded by a new store.
TEST_F(SqliteStore, ALargeBoardLoadsAsItsRowsSay) {
    openStore(m_db);  // the schema
    const auto db = sql::openDatabase(m_db);
    auto c = db->connect();
    constexpr int kScored = 20'000, kIdle = 280'000;
    std::mt19937 rng(11);
    struct Kept {
        double scr;
        int64_t seq;
        std::string did;
    };
    std::vector<Kept> kept;
    // Ids in no order of the rows' numbers.
    auto didNumber = [](int i) { return std::to_string(int64_t{i} * 7919 % 1'000'003); };
    std::vector<int64_t> seqs(kScored);
    std::iota(seqs.begin(), seqs.end(), int64_t{1});
    std::shuffle(seqs.begin(), seqs.end(), rng);
    c->begin();
    for (int i = 0; i < 40; ++i)
        c->exec("INSERT INTO accounts (pid, public_id, uid, uid_key, email, email_key, name, city, cont, pass_hash, created)"
                " VALUES ($1, $2, $1, $1, $1, $1, '', '', '', '', 0)",
                {"acct" + std::to_string(i), "pub" + std::to_string(i)});
    // Devices in no order of their ids, as real ones come.
    std::vector<int> order(kScored + kIdle);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), rng);
    for (const int i : order) {
        const std::string did = "dev" + didNumber(i);
        const sql::Value pid = i % 4001 == 0 ? sql::Value("acct" + std::to_string(i % 40)) : sql::Value(nullptr);
        c->exec("INSERT INTO devices (did, game, pid, name, city, cont, created, ver) VALUES ($1, 'gridora', $2, $3, 'City', 'NO', 0, $4)",
                {did, pid, "name" + std::to_string(i), int64_t{i % 5}});
        if (i >= kScored) continue;
        // Many ties; the linked devices lead, so the lists show their public ids.
        const double scr = i % 4001 == 0 ? 3000.0 + i / 4001 : static_cast<double>(rng() % 2000);
        const int64_t seq = seqs[static_cast<size_t>(i)];
        c->exec("INSERT INTO best (game, period, did, scr, at, seq) VALUES ('gridora', 'all', $1, $2, 0, $3)", {did, scr, seq});
        kept.push_back({scr, seq, did});
    }
    c->commit();
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.scr != b.scr ? a.scr > b.scr : a.seq < b.seq; });
    std::map<std::string, int> nameOf;
    for (const int i : order) nameOf["dev" + didNumber(i)] = i;
    auto shownFor = [&](const std::string& did) {
        const int i = nameOf.at(did);
        return std::make_pair("name" + std::to_string(i), i % 4001 == 0 ? "pub" + std::to_string(i % 40) : std::string());
    };

    auto store = openStore(m_db);
    for (bool ascending : {false, true}) {
        const ScoreList list = store->scoreList({.game = "gridora", .period = "all", .count = 100, .ascending = ascending});
        ASSERT_EQ(list.rows.size(), 100u);
        for (size_t r = 0; r < 100; ++r) {
            const Kept& k = ascending ? kept[kept.size() - 1 - r] : kept[r];
            const auto [name, publicId] = shownFor(k.did);
            EXPECT_EQ(std::tie(list.rows[r].name, list.rows[r].publicId, list.rows[r].scr), std::tie(name, publicId, k.scr))
                << (ascending ? "ascending" : "descending") << " row " << r;
        }
    }
    std::vector<double> scores;  // best first
    for (const Kept& k : kept) scores.push_back(k.scr);
    for (size_t at = 0; at < kept.size(); at += 997) {
        const Kept& k = kept[at];
        const auto first = std::lower_bound(scores.begin(), scores.end(), k.scr, std::greater<>()) - scores.begin();
        const ScoreList ahead = store->scoreList({.game = "gridora", .period = "all", .did = k.did, .count = 3, .ahead = true});
        EXPECT_EQ(ahead.rank, first + 1) << k.did;
        ASSERT_EQ(ahead.rows.size(), static_cast<size_t>(std::min<long>(first, 3))) << k.did;
        for (size_t r = 0; r < ahead.rows.size(); ++r)
            EXPECT_EQ(ahead.rows[r].name, shownFor(kept[static_cast<size_t>(first) - ahead.rows.size() + r].did).first)
                << k.did << " row " << r;
    }
    // A device without a score has no rank.
    EXPECT_EQ(store->rank("gridora", "all", "dev" + didNumber(kScored + 1)), std::nullopt);
}

}  // namespace
}  // namespace service
