// Each instance answers ranks and lists from memory: a score acknowledged by
// one is in the next answer of the other, also when a log id taken early
// commits late, when the log was trimmed past an instance, and for an
// instance started on a database it never saw written.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <future>
#include <regex>
#include <thread>

#include "service_process.h"

namespace {

using pgtest::member;

class LiveRanks : public pgtest::TwoInstancesFixture {
protected:
    std::string newDevice() { return member(post(0, "/Score.svc/Rest/devid", R"({"game":"gridora"})"), "devid"); }
    std::string score(int i, const std::string& did, int scr, const std::string& name) {
        return member(post(i, "/Score.svc/Rest/score",
                           R"({"game":"gridora","did":")" + did + R"(","name":")" + name +
                               R"(","city":"Oslo","cont":"NO","scr":)" + std::to_string(scr) + "}"),
                      "status");
    }
    std::string top(int i, const std::string& did = "", const char* report = "all", int cat = 1, int asc = 0) {
        return post(i, "/Score.svc/Rest/topscores",
                    R"({"game":"gridora","report":")" + std::string(report) + R"(","did":")" + did +
                        R"(","count":100,"asc":)" + std::to_string(asc) + R"(,"cat":)" + std::to_string(cat) + "}");
    }
};

// A session of the test's own on the scratch database.
class Session {
public:
    explicit Session(const std::string& url) : m_conn(PQconnectdb(url.c_str())) {}
    ~Session() { PQfinish(m_conn); }
    bool run(const std::string& sql) {
        PGresult* r = PQexec(m_conn, sql.c_str());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
        return ok;
    }

private:
    PGconn* m_conn;
};

TEST_F(LiveRanks, AScoreWhoseLogIdCommitsLateIsNotSkipped) {
    const std::string late = newDevice(), early = newDevice();
    ASSERT_EQ(score(0, late, 10, "late"), "success");
    EXPECT_NE(top(1).find(R"("name":"late")"), std::string::npos);  // instance 1 has loaded the board

    // Hold the late device's best row: its next write takes a log id, then
    // waits on the row with its transaction open.
    Session holder(m_db.url());
    ASSERT_TRUE(holder.run("BEGIN"));
    ASSERT_TRUE(holder.run("SELECT scr FROM best WHERE did = '" + late + "' AND period = 'all' FOR UPDATE"));
    auto held = std::async(std::launch::async, [&] { return score(0, late, 90, "late"); });
    const std::string waiting =
        "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND wait_event_type = 'Lock'";
    for (int i = 0; i < 500 && m_db.scalar(waiting) == "0"; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(m_db.scalar(waiting), "1");
    // A higher id commits first and is read through the other instance.
    ASSERT_EQ(score(0, early, 50, "early"), "success");
    const std::string before = top(1);
    EXPECT_NE(before.find(R"("name":"early")"), std::string::npos) << before;
    EXPECT_EQ(before.find(R"("scr":"90")"), std::string::npos) << before;

    ASSERT_TRUE(holder.run("COMMIT"));
    ASSERT_EQ(held.get(), "success");
    const std::string after = top(1);
    EXPECT_LT(after.find(R"("scr":"90")"), after.find(R"("scr":"50")")) << after;
    EXPECT_EQ(member(post(1, "/Score.svc/Rest/myrank", R"({"game":"gridora","report":"all","did":")" + late + "\"}"),
                     "rank"),
              "1");
}

TEST_F(LiveRanks, AnInstanceTheTrimPassedReloads) {
    const std::string a = newDevice(), b = newDevice();
    ASSERT_EQ(score(0, a, 10, "a"), "success");
    EXPECT_NE(top(1).find(R"("name":"a")"), std::string::npos);
    ASSERT_EQ(score(0, b, 20, "b"), "success");
    // What a trim does, at once for every entry: instance 1 never read b's.
    Session trim(m_db.url());
    ASSERT_TRUE(trim.run("BEGIN; UPDATE score_log_trim SET upto = (SELECT MAX(writer) FROM score_log);"
                         " DELETE FROM score_log; COMMIT"));
    const std::string list = top(1);
    EXPECT_LT(list.find(R"("name":"b")"), list.find(R"("name":"a")")) << list;
}

TEST_F(LiveRanks, AnInstanceStartedLaterAnswersAsOneThatSawEveryWrite) {
    std::vector<std::string> dids;
    for (int i = 0; i < 20; ++i) dids.push_back(newDevice());
    for (const char* report : {"all", "weekly", "daily"}) top(0, "", report);  // instance 0 loads before the writes
    const int scores[] = {40, 10, 40, 70, 10, 90, 40, 30, 70, 60};
    for (int step = 0; step < 40; ++step)
        ASSERT_EQ(score(step, dids[(step * 7) % 20], scores[step % 10] + step % 3, "p" + std::to_string(step)),
                  "success");
    // Renamed through the other instance, with a link to an account.
    const std::string pid = member(post(1, "/users.svc/Rest/account1",
                                        R"({"name":"L","uid":")" + sealed("later") + R"(","pass":")" + sealed("pw") +
                                            R"(","email":")" + sealed("later@example.org") + R"(","type":1})"),
                                   "pid");
    ASSERT_EQ(member(post(1, "/Score.svc/Rest/activate",
                          R"({"game":"gridora","did":")" + dids[0] + R"(","pid":")" + pid + "\"}"),
                     "status"),
              "success");

    pgtest::ServiceProcess later(m_db.url(), m_settings.write(m_dir.path()), m_dir.path() / "later.log");
    ASSERT_TRUE(later.isRunning());
    for (const char* report : {"all", "weekly", "daily"})
        for (const std::string& did : {dids[0], dids[3], dids[19], std::string("nobody")})
            for (int cat : {1, 2})
                for (int asc : {0, 1}) {
                    const std::string seen = top(0, did, report, cat, asc);
                    EXPECT_EQ(later.post("/Score.svc/Rest/topscores",
                                         R"({"game":"gridora","report":")" + std::string(report) + R"(","did":")" + did +
                                             R"(","count":100,"asc":)" + std::to_string(asc) +
                                             R"(,"cat":)" + std::to_string(cat) + "}",
                                         m_settings.credential),
                              seen)
                        << report << " " << did << " cat " << cat << " asc " << asc;
                }
    EXPECT_TRUE(std::regex_search(top(0), std::regex(R"re("pid":"[0-9a-f]{16}")re")));
}

}  // namespace
