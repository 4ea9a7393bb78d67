// The in-memory leaderboards against a plain sorted list: random scores from
// several writers, applied by several instances each in an order of its own
// (with repeats, and boards loaded part way), across day and week boundaries
// on an injected clock, give the same ranks, lists and ties as sorting every
// score of each period by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <random>

#include "periods.h"
#include "rank_index.h"
#include "rank_memory.h"

namespace service {
namespace {

struct Kept {
    double scr;
    int64_t order;
};

// The plain model: every entry's periods, each device's maximum of
// (score, -order), sorted best first with ties in the order reached.
class SortedModel {
public:
    void add(const LogEntry& e) {
        if (e.scr)
            for (const std::string& p : periodsAt(e.at)) {
                auto& kept = m_best[p];
                const auto it = kept.find(e.did);
                if (it == kept.end() || *e.scr > it->second.scr ||
                    (*e.scr == it->second.scr && e.order < it->second.order))
                    kept[e.did] = {*e.scr, e.order};
            }
        auto& shown = m_shown[e.did];
        if (e.ver > shown.first) shown = {e.ver, e.name};
    }
    // Devices of a period, best first.
    std::vector<std::string> sorted(const std::string& period) const {
        std::vector<std::pair<Kept, std::string>> rows;
        if (const auto it = m_best.find(period); it != m_best.end())
            for (const auto& [did, k] : it->second) rows.push_back({k, did});
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return a.first.scr != b.first.scr ? a.first.scr > b.first.scr : a.first.order < b.first.order;
        });
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.second);
        return out;
    }
    std::optional<int64_t> rank(const std::string& period, const std::string& did) const {
        const auto it = m_best.find(period);
        if (it == m_best.end() || !it->second.count(did)) return std::nullopt;
        const double mine = it->second.at(did).scr;
        int64_t better = 0;
        for (const auto& [other, k] : it->second) better += k.scr > mine;
        return 1 + better;
    }
    double score(const std::string& period, const std::string& did) const { return m_best.at(period).at(did).scr; }
    std::string name(const std::string& did) const { return m_shown.at(did).second; }
    // The rows a database would load for one board.
    std::vector<BoardRow> board(const std::string& period) const {
        std::vector<BoardRow> rows;
        if (const auto it = m_best.find(period); it != m_best.end())
            for (const auto& [did, k] : it->second)
                rows.push_back(BoardRow{.did = did, .scr = k.scr, .order = k.order, .ver = m_shown.at(did).first,
                                        .name = m_shown.at(did).second});
        return rows;
    }

private:
    std::map<std::string, std::map<std::string, Kept>> m_best;
    std::map<std::string, std::pair<int64_t, std::string>> m_shown;
};

// Small blocks split and empty often; the default ones hold everything in a
// few. Members numbered 0, 1, 2, ... keep their best in an array, members far
// apart (a small board of a large game) in a map, and a member numbered past
// the array may join either.
TEST(RankIndex, MatchesASortedListWithTies) {
    for (const size_t blockSize : {size_t{3}, size_t{512}})
    for (const RankIndex::Member spread : {1u, 7u, 100003u}) {
        SCOPED_TRACE(::testing::Message() << "blocks of " << blockSize << ", members " << spread << " apart");
        std::mt19937 rng(5);
        RankIndex index(blockSize);
        std::map<RankIndex::Member, Kept> best;
        // Half the members arrive in one load, the rest one by one.
        std::vector<RankIndex::Score> load;
        for (int64_t order = 1; order <= 600; ++order) {
            const auto m = static_cast<RankIndex::Member>(rng() % 400) * spread;
            const double scr = static_cast<double>(rng() % 60);
            load.push_back({m, scr, order});
            if (!best.count(m) || scr > best[m].scr) best[m] = {scr, order};
        }
        // A score that is no number has no place in the order: it is left out.
        load.push_back({7777777, std::numeric_limits<double>::quiet_NaN(), 0});
        index.offerAll(load);
        EXPECT_FALSE(index.offer(7777777, std::numeric_limits<double>::infinity(), 1));
        EXPECT_EQ(index.rank(7777777), std::nullopt);
        for (int64_t order = 601; order <= 4000; ++order) {
            const auto m = static_cast<RankIndex::Member>(rng() % 700) * spread;
            const double scr = static_cast<double>(rng() % 60);  // few values: many ties
            const bool better = !best.count(m) || scr > best[m].scr;
            EXPECT_EQ(index.offer(m, scr, order), better);
            if (better) best[m] = {scr, order};
            EXPECT_FALSE(index.offer(m, scr, order));  // the same entry again changes nothing
        }
        std::vector<RankIndex::Member> sorted;
        for (const auto& [m, k] : best) sorted.push_back(m);
        std::sort(sorted.begin(), sorted.end(), [&](auto a, auto b) {
            return best[a].scr != best[b].scr ? best[a].scr > best[b].scr : best[a].order < best[b].order;
        });
        ASSERT_EQ(index.size(), sorted.size());
        for (size_t n : {size_t{0}, size_t{1}, size_t{10}, size_t{100}, sorted.size(), sorted.size() + 5}) {
            const size_t take = std::min(n, sorted.size());
            EXPECT_EQ(index.top(n, false), std::vector(sorted.begin(), sorted.begin() + static_cast<long>(take)));
            EXPECT_EQ(index.top(n, true), std::vector(sorted.rbegin(), sorted.rbegin() + static_cast<long>(take)));
            // The scored form the lists use: the same members, each with its best.
            for (bool asc : {false, true}) {
                const auto scored = index.topScored(n, asc);
                const auto members = index.top(n, asc);
                ASSERT_EQ(scored.size(), members.size());
                for (size_t k = 0; k < scored.size(); ++k) {
                    EXPECT_EQ(scored[k].member, members[k]);
                    EXPECT_EQ(scored[k].scr, best[members[k]].scr);
                }
            }
        }
        for (size_t i = 0; i < sorted.size(); ++i) {
            const RankIndex::Member m = sorted[i];
            const auto better =
                std::count_if(sorted.begin(), sorted.end(), [&](auto o) { return best[o].scr > best[m].scr; });
            EXPECT_EQ(index.rank(m), better + 1);
            const auto ahead = index.ahead(m, 7);
            const auto from = static_cast<long>(better - std::min<long>(better, 7));
            EXPECT_EQ(ahead, std::vector(sorted.begin() + from, sorted.begin() + better)) << i;
            const auto aheadScored = index.aheadScored(m, 7);
            ASSERT_EQ(aheadScored.size(), ahead.size());
            for (size_t k = 0; k < ahead.size(); ++k)
                EXPECT_TRUE(aheadScored[k].member == ahead[k] && aheadScored[k].scr == best[ahead[k]].scr) << i;
        }
        // Without a score: no rank, and the lowest rows, best first.
        EXPECT_EQ(index.rank(9999), std::nullopt);
        EXPECT_EQ(index.ahead(9999, 3), std::vector(sorted.end() - 3, sorted.end()));
    }
}

// A log of scores over four days around a week's end, with renames.
std::vector<LogEntry> randomLog(std::mt19937& rng, int entries) {
    const int64_t sunday = 1798372800;  // Sun 2026-12-27 12:00:00 UTC; the week ends at midnight
    std::vector<LogEntry> log;
    std::map<std::string, int64_t> versions;
    for (int i = 1; i <= entries; ++i) {
        LogEntry e;
        e.order = i;
        e.game = "g";
        e.did = "dev" + std::to_string(rng() % 60);
        e.ver = ++versions[e.did];
        e.at = sunday - 86400 + static_cast<int64_t>(i) * 3 * 86400 / entries;
        e.name = e.did + "v" + std::to_string(e.ver);
        if (rng() % 8 != 0) e.scr = static_cast<double>(rng() % 40);  // else only new details
        log.push_back(std::move(e));
    }
    return log;
}

TEST(RankMemory, InstancesApplyingTheLogInAnyOrderAgreeWithTheSortedList) {
    std::mt19937 rng(17);
    const std::vector<LogEntry> log = randomLog(rng, 1500);
    SortedModel model;
    for (const LogEntry& e : log) model.add(e);

    std::vector<std::string> periods;
    for (int64_t at : {log.front().at, log[log.size() / 2].at, log.back().at})
        for (const std::string& p : periodsAt(at))
            if (std::find(periods.begin(), periods.end(), p) == periods.end()) periods.push_back(p);
    ASSERT_EQ(periods.size(), 1u + 3 + 2);  // all time, three days, two weeks

    for (int instance = 0; instance < 4; ++instance) {
        // Entries arrive out of order and some twice; each board loads once a
        // random prefix of the log is in the table, and sees every entry after.
        std::vector<LogEntry> arrivals = log;
        for (int i = 0; i < 300; ++i) arrivals.push_back(log[rng() % log.size()]);
        std::shuffle(arrivals.begin(), arrivals.end(), rng);
        std::map<std::string, size_t> loadAt;
        for (const std::string& p : periods) loadAt[p] = rng() % arrivals.size();
        RankMemory memory;
        SortedModel applied;
        for (size_t i = 0; i < arrivals.size(); ++i) {
            for (const std::string& p : periods)
                if (loadAt[p] == i && !memory.has("g", p)) memory.install("g", p, applied.board(p));
            memory.apply(arrivals[i]);
            applied.add(arrivals[i]);
        }
        for (const std::string& p : periods) {
            // A board dropped when a newer day or week loaded loads again, as when asked for.
            if (!memory.has("g", p)) memory.install("g", p, applied.board(p));
            const auto expected = model.sorted(p);
            ListQuery all{.game = "g", .period = p, .count = 100};
            const ScoreList list = memory.list(all);
            ASSERT_EQ(list.rows.size(), std::min<size_t>(100, expected.size())) << p;
            for (size_t i = 0; i < list.rows.size(); ++i) {
                EXPECT_EQ(list.rows[i].name, model.name(expected[i])) << p << " row " << i;
                EXPECT_EQ(list.rows[i].scr, model.score(p, expected[i])) << p << " row " << i;
            }
            for (int d = 0; d < 60; ++d) {
                const std::string did = "dev" + std::to_string(d);
                EXPECT_EQ(memory.rank("g", p, did), model.rank(p, did)) << p << " " << did;
                ListQuery ahead{.game = "g", .period = p, .did = did, .count = 3, .ahead = true};
                const auto rows = memory.list(ahead).rows;
                const auto mine = std::find(expected.begin(), expected.end(), did);
                // The rows with the next better scores: just above the first row of the device's score.
                auto first = mine == expected.end() ? expected.end()
                                                    : std::find_if(expected.begin(), expected.end(), [&](auto& o) {
                                                          return model.score(p, o) == model.score(p, did);
                                                      });
                const long above = first - expected.begin();
                std::vector<std::string> names;
                for (long i = std::max(0L, above - 3); i < above; ++i) names.push_back(model.name(expected[i]));
                std::vector<std::string> got;
                for (const auto& r : rows) got.push_back(r.name);
                EXPECT_EQ(got, names) << p << " " << did;
            }
        }
    }
}

// A large board's load: its scores first (numbering the devices as read),
// then the board built while the devices are indexed and their details,
// read apart and in any order, joined in batches. Rows that repeat a device
// (a damaged table) count once, with the better score.
TEST(RankMemory, ABoardBuiltApartFromItsDetailsEqualsOneInstalledRowByRow) {
    std::mt19937 rng(23);
    struct Row {
        std::string did;
        double scr;
        int64_t order;
    };
    std::vector<Row> rows;
    for (int i = 0; i < 3000; ++i)
        rows.push_back({"d" + std::to_string(i), static_cast<double>(rng() % 50), static_cast<int64_t>(i) * 7 % 3001});
    rows.push_back({"d5", rows[5].scr + 10, 5000});    // repeated, better
    rows.push_back({"d9", rows[9].scr - 1, 5001});     // repeated, worse
    rows.push_back({"d11", rows[11].scr, 5002});       // repeated, level but reached later
    std::shuffle(rows.begin(), rows.end(), rng);

    std::map<std::string, Kept> best;
    for (const Row& r : rows) {
        const auto it = best.find(r.did);
        if (it == best.end() || r.scr > it->second.scr || (r.scr == it->second.scr && r.order < it->second.order))
            best[r.did] = {r.scr, r.order};
    }
    auto nameOf = [](const std::string& did) { return "n-" + did; };
    std::vector<BoardRow> once;
    for (const auto& [did, k] : best)
        once.push_back({.did = did, .scr = k.scr, .order = k.order, .ver = 3, .name = nameOf(did), .city = "C",
                        .cont = "K", .publicId = did.size() % 2 ? "p" + did : ""});
    RankMemory installed;
    installed.install("g", "all", once);

    RankMemory::Load load(RankMemory::Load::For::newGame);
    for (const Row& r : rows) load.score(r.did, r.scr, r.order);
    load.build();
    load.index();
    // Every device, some not on the board, one row older than the device's
    // newest, in batches of a few hundred.
    std::vector<BoardRow> details = once;
    for (int i = 0; i < 500; ++i) details.push_back({.did = "idle" + std::to_string(i), .ver = 1, .name = "idle"});
    details.push_back({.did = "d42", .ver = 2, .name = "old name"});
    std::shuffle(details.begin(), details.end(), rng);
    for (size_t from = 0; from < details.size(); from += 300) {
        RankMemory::Details batch;
        for (size_t i = from; i < std::min(details.size(), from + 300); ++i) {
            const BoardRow& d = details[i];
            batch.add(d.did, d.ver, d.name, d.city, d.cont, d.publicId);
        }
        load.describe(batch);
    }
    load.finish();
    RankMemory built;
    built.install("g", "all", std::move(load));

    auto same = [](const ScoreList& got, const ScoreList& want, const std::string& what) {
        EXPECT_EQ(got.rank, want.rank) << what;
        ASSERT_EQ(got.rows.size(), want.rows.size()) << what;
        for (size_t i = 0; i < want.rows.size(); ++i) {
            const ScoreRow &g = got.rows[i], &w = want.rows[i];
            EXPECT_EQ(std::tie(g.name, g.city, g.cont, g.publicId, g.scr),
                      std::tie(w.name, w.city, w.cont, w.publicId, w.scr))
                << what << " row " << i;
        }
    };
    for (const std::string did : {"d5", "d9", "d11", "d42", "d0", "d2999", "idle3", "nobody"})
        for (bool ascending : {false, true})
            for (bool ahead : {false, true}) {
                const ListQuery q{.game = "g", .period = "all", .did = did, .count = 100,
                                  .ascending = ascending, .ahead = ahead};
                same(built.list(q), installed.list(q), did + (ascending ? " ascending" : "") + (ahead ? " ahead" : ""));
            }
    for (const auto& [did, k] : best) EXPECT_EQ(built.rank("g", "all", did), installed.rank("g", "all", did)) << did;
    // Still one device each: a later score of a repeated one moves its one row.
    for (RankMemory* m : {&built, &installed})
        m->apply({.order = 9000, .game = "g", .did = "d9", .ver = 4, .scr = 1000, .at = 1, .name = "top"});
    same(built.list({.game = "g", .period = "all", .count = 3}), installed.list({.game = "g", .period = "all", .count = 3}),
         "after a new best");
}

TEST(RankMemory, PeriodsRollOverAtTheUtcBoundary) {
    RankMemory memory;
    const int64_t lastSecond = 1798415999;  // Sun 2026-12-27 23:59:59 UTC
    for (int64_t at : {lastSecond, lastSecond + 1})
        for (const std::string& p : periodsAt(at)) memory.install("g", p, std::vector<BoardRow>{});
    LogEntry before{.order = 1, .game = "g", .did = "a", .ver = 1, .scr = 50, .at = lastSecond, .name = "a"};
    LogEntry after{.order = 2, .game = "g", .did = "b", .ver = 1, .scr = 10, .at = lastSecond + 1, .name = "b"};
    memory.apply(before);
    memory.apply(after);
    EXPECT_EQ(memory.rank("g", "all", "b"), 2);
    EXPECT_EQ(memory.rank("g", dayKey(lastSecond + 1), "b"), 1);
    EXPECT_EQ(memory.rank("g", weekKey(lastSecond + 1), "b"), 1);
    EXPECT_EQ(memory.rank("g", dayKey(lastSecond + 1), "a"), std::nullopt);
    EXPECT_EQ(memory.rank("g", weekKey(lastSecond + 1), "a"), std::nullopt);
    // The new day's board replaced the old day's.
    EXPECT_FALSE(memory.has("g", dayKey(lastSecond)));
}

}  // namespace
}  // namespace service
