// Score lists and ranks: periods and their boundaries, ties, the players just
// ahead, and the bucket counts against a plain count of better scores.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "periods.h"
#include "request.h"
#include "service_fixture.h"

namespace service::testing {
namespace {

std::vector<std::string> names(const Reply& r) {
    std::vector<std::string> out;
    if (!r.json.IsObject() || !r.json.HasMember("list")) return out;
    for (const auto& row : r.json["list"].GetArray()) out.emplace_back(row["name"].GetString());
    return out;
}

TEST(Periods, DaysAndIsoWeeksInUtc) {
    const struct {
        int64_t at;
        const char* day;
        const char* week;
    } cases[] = {
        {1797811200, "d2026-12-21", "w2026-W52"},       // Monday 00:00
        {1798415999, "d2026-12-27", "w2026-W52"},       // Sunday 23:59:59
        {1798416000, "d2026-12-28", "w2026-W53"},       // the next Monday
        {1798761600, "d2027-01-01", "w2026-W53"},       // a Friday in the last week of 2026
        {1799020800, "d2027-01-04", "w2027-W01"},       // first Monday of week 1
        {1609632000, "d2021-01-03", "w2020-W53"},
        {1772323200, "d2026-03-01", "w2026-W09"},
        {-1, "d1969-12-31", "w1970-W01"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dayKey(c.at), c.day) << c.at;
        EXPECT_EQ(weekKey(c.at), c.week) << c.at;
    }
}

TEST(Lists, DailyAndWeeklyListsStartAfresh) {
    TestService s;
    s.clock = 1798415999;  // Sunday 2026-12-27 23:59:59 UTC
    const std::string early = s.newDevice(), late = s.newDevice();
    ASSERT_TRUE(s.score(early, 50, "early").ok());
    s.clock += 1;  // Monday 00:00:00: a new day and a new week
    ASSERT_TRUE(s.score(late, 10, "late").ok());

    EXPECT_EQ(names(s.list(late, "daily", 1)), std::vector<std::string>{"late"});
    EXPECT_EQ(names(s.list(late, "weekly", 1)), std::vector<std::string>{"late"});
    EXPECT_EQ(names(s.list(late, "all", 1)), (std::vector<std::string>{"early", "late"}));
    EXPECT_EQ(s.list(early, "daily", 1).text("rank"), "");  // no score today
    EXPECT_EQ(s.list(early, "all", 1).text("rank"), "1");

    // A lower score later the same week changes nothing; a better one counts.
    ASSERT_TRUE(s.score(late, 5, "late").ok());
    EXPECT_STREQ(s.list(late, "weekly", 1).json["list"][0]["scr"].GetString(), "10");
    s.clock += 6 * 86400 + 86399;  // Sunday 23:59:59 of the same week
    ASSERT_TRUE(s.score(late, 70, "late").ok());
    EXPECT_EQ(names(s.list(late, "all", 1)), (std::vector<std::string>{"late", "early"}));
    EXPECT_STREQ(s.list(late, "weekly", 1).json["list"][0]["scr"].GetString(), "70");
}

TEST(Lists, TiesShareARankAndKeepTheOrderOfArrival) {
    TestService s;
    struct Player {
        const char* name;
        double scr;
        const char* rank;
    };
    const Player players[] = {{"a", 100, "1"}, {"b", 90, "2"}, {"c", 90, "2"}, {"d", 80, "4"}, {"e", 0, "5"}};
    std::vector<std::string> devices;
    for (const Player& p : players) {
        devices.push_back(s.newDevice());
        ASSERT_TRUE(s.score(devices.back(), p.scr, p.name).ok());
        s.clock += 1;
    }
    for (size_t i = 0; i < devices.size(); ++i) EXPECT_EQ(s.list(devices[i], "all", 1).text("rank"), players[i].rank);
    EXPECT_EQ(names(s.list(devices[0], "all", 1)), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(names(s.list(devices[0], "all", 1, 10, 1)), (std::vector<std::string>{"e", "d", "c", "b", "a"}));
    EXPECT_EQ(names(s.list(devices[0], "all", 1, 2)), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(s.list("unknown-device", "all", 1).text("rank"), "");
}

// Another instance on the same database file (its own store, as another
// process would have): each score it acknowledges is in this instance's next
// list and rank, which are answered on the I/O thread while nothing changed.
TEST(Lists, AScoreAnotherInstanceAcknowledgedIsInTheNextAnswer) {
    TestService s;
    Rules other(s.rules->config(), openStore(s.dbUrl));
    auto call = [&](std::string_view tag, const std::string& body) {
        const Answer a = other.handle(tag, body, "127.0.0.1");
        rapidjson::Document d;
        d.Parse(a.body.c_str());
        return d;
    };
    const std::string first = s.newDevice();
    ASSERT_TRUE(s.score(first, 50, "here").ok());
    for (int i = 0; i < 3; ++i) ASSERT_EQ(names(s.list(first, "all", 1)), std::vector<std::string>{"here"});

    for (int round = 1; round <= 5; ++round) {
        const rapidjson::Document key = call("devkey", R"({"game":")" + s.game + R"("})");
        ASSERT_TRUE(key.HasMember("devid"));
        const std::string did = key["devid"].GetString(), name = "there" + std::to_string(round);
        const rapidjson::Document posted =
            call("postscore", R"({"game":")" + s.game + R"(","did":")" + did + R"(","name":")" + name +
                                  R"(","city":"c","cont":"k","scr":)" + std::to_string(50 + round) + "}");
        ASSERT_STREQ(posted["status"].GetString(), "success");
        const std::vector<std::string> shown = names(s.list(first, "all", 1, 1));
        EXPECT_EQ(shown, std::vector<std::string>{name}) << "round " << round;
        EXPECT_EQ(s.post("/Score.svc/Rest/myrank", R"({"game":")" + s.game + R"(","report":"all","did":")" + first + "\"}")
                      .text("rank"),
                  std::to_string(round + 1));
    }
}

// A list asked again is answered from the rows kept since the last time,
// while nothing changed. Whatever changed in between (a score, a name, a
// public id, another instance's write, the end of a day and a week) must be
// in the next answer of every period, count and order, as the memory of an
// instance that just started holds it.
TEST(Lists, AListAskedAgainShowsWhatChangedSinceTheLastTime) {
    TestService s;
    const int64_t sunday = 1798415990;  // 2026-12-27 23:59:50 UTC: a day and a week about to end
    std::vector<std::string> d;
    // The week before, the day before, today: each period holds other rows.
    for (const int64_t at : {sunday - 7 * 86400, sunday - 86400, sunday, sunday}) {
        s.clock = at;
        d.push_back(s.newDevice());
        ASSERT_TRUE(s.score(d.back(), 10.0 * static_cast<double>(d.size()), "p" + std::to_string(d.size())).ok());
    }
    Rules other(s.rules->config(), openStore(s.dbUrl));
    const std::string pid = s.newAccount(s.unique("cached"), "pw", s.unique("cached") + "@example.com");
    const std::string posted = R"({"game":")" + s.game + R"(","did":")" + d[2] +
                               R"(","name":"there","city":"c","cont":"k","scr":55})";
    const std::string linked = R"({"game":")" + s.game + R"(","did":")" + d[1] + R"(","pid":")" + pid + R"("})";
    std::string late;
    const struct {
        const char* change;
        std::function<bool()> make;
    } cases[] = {
        {"a better score", [&] { return s.score(d[0], 45, "p1").ok(); }},
        {"a lower score, which changes nothing", [&] { return s.score(d[3], 1, "p4").ok(); }},
        {"a new name with a lower score", [&] { return s.score(d[3], 2, "renamed").ok(); }},
        {"a score level with another", [&] { return s.score(d[1], 40, "p2").ok(); }},
        {"a score through another instance", [&] { return other.handle("postscore", posted, "127.0.0.1").status == 200; }},
        {"a device linked to an account", [&] { return s.post("/Score.svc/Rest/activate", linked).ok(); }},
        {"the day and the week end", [&] { return (s.clock += 10) > 0; }},
        {"the new day's first score", [&] { return s.score(late = s.newDevice(), 5, "late").ok(); }},
    };
    struct Ask {
        const char* report;
        int count, asc, cat;
    };
    std::vector<Ask> asks;
    for (const char* report : {"all", "daily", "weekly"})
        for (const Ask a : {Ask{report, 3, 0, 1}, {report, 10, 0, 1}, {report, 3, 1, 1}, {report, 2, 0, 2}})
            asks.push_back(a);
    auto body = [&](const Ask& a) {
        return R"({"game":")" + s.game + R"(","report":")" + a.report + R"(","did":")" + d[1] + R"(","count":)" +
               std::to_string(a.count) + R"(,"asc":)" + std::to_string(a.asc) + R"(,"cat":)" + std::to_string(a.cat) +
               "}";
    };
    for (const auto& c : cases) {
        for (int twice = 0; twice < 2; ++twice)
            for (const Ask& a : asks) ASSERT_TRUE(s.post("/Score.svc/Rest/topscores", body(a)).ok());
        ASSERT_TRUE(c.make()) << c.change;
        const auto started = openStore(s.dbUrl);
        for (const Ask& a : asks) {
            const ScoreList plain = started->scoreList({.game = s.game,
                                                        .period = *periodFor(a.report, s.clock),
                                                        .did = d[1],
                                                        .count = a.count,
                                                        .ascending = a.asc == 1,
                                                        .ahead = a.cat == 2});
            EXPECT_EQ(s.post("/Score.svc/Rest/topscores", body(a)).body, listBody(plain.rank, rowsText(plain.rows)))
                << "after " << c.change << ": " << body(a);
        }
    }
    EXPECT_EQ(names(s.list(late, "daily", 1)), std::vector<std::string>{"late"});
}

// "scr" is a text: whole scores, the largest too, without decimals, others
// with at most two and no trailing zeros.
TEST(Lists, ScoresShowAsTextsWithoutNeedlessDecimals) {
    TestService s;
    const std::pair<double, const char*> cases[] = {
        {2147483647, "2147483647"}, {1520, "1520"}, {100000.75, "100000.75"}, {15.5, "15.5"}, {0.25, "0.25"}, {0, "0"}};
    for (const auto& [scr, shown] : cases) ASSERT_TRUE(s.score(s.newDevice(), scr, shown).ok());
    const Reply top = s.list("", "all", 1);
    ASSERT_TRUE(top.json["list"].IsArray());
    ASSERT_EQ(top.json["list"].Size(), std::size(cases));
    for (const auto& row : top.json["list"].GetArray()) EXPECT_STREQ(row["scr"].GetString(), row["name"].GetString());
}

// Row texts that JSON must escape come back exactly as they were posted.
TEST(Lists, RowTextsNeedingEscapesComeBackAsPosted) {
    TestService s;
    const std::vector<std::string> texts = {R"(quote " in it)", R"(back\slash)", "Zo\xc3\xab \xe6\x9d\x8e", R"("\)", "plain"};
    for (size_t i = 0; i < texts.size(); ++i) {
        std::string escaped;
        for (char c : texts[i]) {
            if (c == '"' || c == '\\') escaped += '\\';
            escaped += c;
        }
        ASSERT_TRUE(s.score(s.newDevice(), 40 - static_cast<double>(i), escaped).ok()) << texts[i];
    }
    const Reply r = s.list("", "all", 1);
    EXPECT_EQ(names(r), texts) << r.body;
}

TEST(Lists, PlayersJustAheadOfTheAskingDevice) {
    TestService s;
    std::vector<std::string> devices;
    for (int i = 1; i <= 6; ++i) {
        devices.push_back(s.newDevice());
        ASSERT_TRUE(s.score(devices.back(), i * 10, "p" + std::to_string(i * 10)).ok());
    }
    const std::string twin = s.newDevice();
    ASSERT_TRUE(s.score(twin, 30, "twin").ok());  // level with p30: not ahead of it
    const std::string fresh = s.newDevice();

    const struct {
        std::string did;
        int count;
        std::vector<std::string> expected;
    } cases[] = {
        {devices[2], 2, {"p50", "p40"}},
        {devices[2], 10, {"p60", "p50", "p40"}},
        {devices[5], 3, {}},                          // the leader has nobody ahead
        {fresh, 2, {"p20", "p10"}},  // no score yet: everyone with one is ahead
        {twin, 1, {"p40"}},         // level with p30, so p30 is not ahead
    };
    for (const auto& c : cases) {
        const Reply r = s.list(c.did, "all", 2, c.count);
        EXPECT_EQ(names(r), c.expected) << c.count;
    }
    EXPECT_EQ(s.list(devices[2], "all", 2).text("rank"), "4");
}

TEST(Lists, RowsShowThePublicIdNeverTheAccountId) {
    TestService s;
    const std::string did = s.newDevice();
    const std::string pid = s.newAccount(s.unique("pub"), "pw", s.unique("pub") + "@example.com");
    ASSERT_TRUE(s.score(did, 9).ok());
    ASSERT_TRUE(s.post("/Score.svc/Rest/activate",
                       R"({"game":")" + s.game + R"(","did":")" + did + R"(","pid":")" + pid + R"("})")
                    .ok());
    ASSERT_TRUE(s.post("/users.svc/Rest/credits", R"({"pid":")" + pid + R"(","crd":"7","op":1})").ok());
    const Reply top = s.list(did, "all", 1);
    const Reply rich = s.post("/users.svc/Rest/richest", R"({"pid":")" + pid + R"("})");
    for (const Reply* r : {&top, &rich}) {
        EXPECT_EQ(r->body.find(pid), std::string::npos) << r->body;
        ASSERT_GE(r->json["list"].Size(), 1u);
    }
    const std::string publicId = top.json["list"][0]["pid"].GetString();
    EXPECT_EQ(publicId.size(), 16u);
    bool found = false;
    for (const auto& row : rich.json["list"].GetArray()) found |= publicId == row["pid"].GetString();
    EXPECT_TRUE(found);
    EXPECT_FALSE(rich.text("rank").empty());
}

// Scores at powers of 64, halves and the top of the range, and random ones,
// improved in random order through the service: every rank must equal 1 + the
// plain count of better scores.
TEST(Ranks, ServiceRanksAgreeWithAPlainCount) {
    TestService s;
    std::mt19937 rng(42);
    std::vector<double> pool = {0, 0.5, 1, 63, 63.75, 64, 65, 4095, 4095.5, 4096, 262143, 262144, 16777216,
                                2147483647, 2147483646.5};
    std::uniform_real_distribution<double> any(0, 300000);
    for (int i = 0; i < 40; ++i) pool.push_back(std::floor(any(rng) * 4) / 4);

    constexpr int kDevices = 30;
    std::vector<std::string> devices;
    std::vector<double> best(kDevices, -1);
    for (int i = 0; i < kDevices; ++i) devices.push_back(s.newDevice());
    for (int round = 0; round < 90; ++round) {
        const int i = static_cast<int>(rng() % kDevices);
        const double scr = pool[rng() % pool.size()];
        ASSERT_TRUE(s.score(devices[i], scr).ok());
        best[i] = std::max(best[i], scr);
    }
    for (int i = 0; i < kDevices; ++i) {
        const std::string rank = s.list(devices[i], "all", 1).text("rank");
        if (best[i] < 0) {
            EXPECT_EQ(rank, "");
            continue;
        }
        const auto better = std::count_if(best.begin(), best.end(), [&](double b) { return b > best[i]; });
        EXPECT_EQ(rank, std::to_string(better + 1)) << "score " << best[i];
    }
}

}  // namespace
}  // namespace service::testing
