// Two gridora-service processes on one PostgreSQL, as behind a load balancer:
// every answer through one reflects every write through the other, and one
// killed in the middle of a write load loses nothing it acknowledged.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "service_process.h"

namespace {

using pgtest::member;

class TwoInstances : public pgtest::TwoInstancesFixture {
protected:
    // Registers a device through instance i % 2 and returns its id, or "" when the call failed.
    std::string newDevice(int i) {
        return member(post(i, "/Score.svc/Rest/devid", R"({"game":"gridora"})"), "devid");
    }
};

// The name is "p" and the first six characters of the id. `data` is left out when empty, so score
// and backup requests can share this builder.
std::string scoreBody(const std::string& did, int scr, const std::string& data = {}) {
    std::string body = R"({"game":"gridora","did":")" + did + R"(","name":"p)" + did.substr(0, 6) +
                       R"(","city":"Oslo","cont":"NO","scr":)" + std::to_string(scr);
    if (!data.empty()) body += R"(,"data":")" + data + "\"";
    return body + "}";
}

std::string rankQuery(const std::string& did, const char* report = "all") {
    return R"({"game":"gridora","report":")" + std::string(report) + R"(","did":")" + did +
           R"(","count":100,"asc":0,"cat":1})";
}

TEST_F(TwoInstances, RanksAndListsWrittenThroughOneAreReadThroughTheOther) {
    std::vector<std::string> dids;
    std::vector<int> best;
    for (int i = 0; i < 12; ++i) {
        dids.push_back(newDevice(i));
        ASSERT_FALSE(dids.back().empty());
        // -1 stands for "no score yet"; it is below every score used, so such a device never
        // counts as better.
        best.push_back(-1);
    }
    const int scores[] = {50, 20, 50, 70, 10, 20, 90, 50, 30, 70, 60, 20, 95, 5, 50, 80};
    for (int step = 0; step < 16; ++step) {
        // 5 and 12 have no common factor, so the first 12 steps reach each device once. Steps 12
        // to 15 return to devices 0, 5, 10 and 3 with a higher (95 after 50), a lower (5 after
        // 20), an equal (50) and a higher score (80 after 70).
        const int d = (step * 5) % 12;
        ASSERT_EQ(member(post(step, "/Score.svc/Rest/score", scoreBody(dids[d], scores[step])), "status"), "success");
        // A lower score must not replace the best: after step 13 device 5 still stands at 20.
        best[d] = std::max(best[d], scores[step]);
        // Only strictly better devices count, so ties share a rank: at step 2 device 10 scores 50
        // like device 0, nobody is above, and its rank is 1. The question goes to instance step +
        // 1, the one that did not take the write.
        const auto better = std::count_if(best.begin(), best.end(), [&](int b) { return b > best[d]; });
        for (const char* report : {"all", "weekly", "daily"})
            EXPECT_EQ(member(post(step + 1, "/Score.svc/Rest/myrank", rankQuery(dids[d], report)), "rank"),
                      std::to_string(better + 1))
                << "step " << step << " " << report;
    }
    // The whole list, without "rank" (asked by different devices), is the same text from both.
    std::string a = post(0, "/Score.svc/Rest/topscores", rankQuery(""));
    std::string b = post(1, "/Score.svc/Rest/topscores", rankQuery(""));
    EXPECT_EQ(a, b);
    // 95 is the highest score sent, so equal but empty lists cannot pass.
    EXPECT_NE(a.find(R"("scr":"95")"), std::string::npos);
}

TEST_F(TwoInstances, ConcurrentCoinRemovalsAgreeAndNeverGoNegative) {
    const std::string account = R"({"name":"Rich","uid":")" + sealed("rich") + R"(","pass":")" + sealed("pw") +
                                R"(","email":")" + sealed("rich@example.org") + R"(","type":1})";
    const std::string pid = member(post(0, "/users.svc/Rest/account1", account), "pid");
    ASSERT_FALSE(pid.empty());
    ASSERT_EQ(member(post(1, "/users.svc/Rest/credits", R"({"pid":")" + pid + R"(","crd":100,"op":1})"), "crd"), "100");

    // Eight threads try five removals of 9 coins each, 40 in all, and t + k makes each thread
    // switch instance with every try.
    std::atomic<int> removed{0}, refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 5; ++k) {
                const std::string answer =
                    post(t + k, "/users.svc/Rest/credits", R"({"pid":")" + pid + R"(","crd":9,"op":2})");
                if (member(answer, "status") == "success") {
                    ++removed;
                    // A balance below zero would mean that two removals had both relied on the
                    // same coins.
                    EXPECT_GE(std::stoll(member(answer, "crd")), 0);
                } else {
                    // Lack of coins is the only accepted reason for a refusal; a conflict between
                    // the instances must not reach the caller as an error.
                    EXPECT_EQ(member(answer, "error"), "Not enough coins");
                    ++refused;
                }
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(removed.load(), 11);  // 11 × 9 = 99 of 100
    // After 11 removals one coin is left, too few for another 9, so the other 29 tries must be
    // refused.
    EXPECT_EQ(refused.load(), 40 - 11);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(member(post(i, "/users.svc/Rest/coins", R"({"pid":")" + pid + R"("})"), "crd"), "1");
}

// Writers post backups through both instances; one instance is killed with
// SIGKILL halfway. Every write that was answered "success" is in the database,
// and the other instance serves throughout.
TEST_F(TwoInstances, KillingOneUnderWriteLoadLosesNoAcknowledgedWrite) {
    // Each writer has three devices to itself, so the sequence numbers sent for one device only
    // rise, one request at a time.
    constexpr int kWriters = 4, kDevicesEach = 3;
    std::vector<std::string> dids;
    for (int i = 0; i < kWriters * kDevicesEach; ++i) dids.push_back(newDevice(i));
    std::mutex mutex;
    std::map<std::string, int> acked;  // device -> highest acknowledged sequence
    std::atomic<bool> stop{false}, killed{false};
    std::atomic<int> survivorFailures{0}, written{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int seq = 1; !stop; ++seq) {
                // Writer 2 with sequence 4 uses device 2 × 3 + 4 % 3 = 7. As three is odd, each
                // device's writes alternate between the instances: for writer 0, sequences 1, 4
                // and 7 go to instances 1, 0 and 1.
                const std::string& did = dids[static_cast<size_t>(w * kDevicesEach + seq % kDevicesEach)];
                const int target = (w + seq) % 2;  // 0 is the one that dies
                // The sequence still moves on, so the writer's next request goes to the survivor.
                if (target == 0 && killed) continue;
                const std::string data = "c2Vx" + std::to_string(seq);  // Base64 alphabet only
                // The sequence number is sent both as the score and inside the backup, so both
                // stored values can be compared with it later.
                const std::string answer = post(target, "/Score.svc/Rest/backup", scoreBody(did, seq, data));
                if (member(answer, "status") == "success") {
                    ++written;
                    // The map is shared by all writers. An entry is made only after "success" has
                    // arrived, so it holds nothing but acknowledged writes.
                    std::lock_guard lock(mutex);
                    acked[did] = std::max(acked[did], seq);
                } else if (target == 1) {
                    // Failures at instance 0 are not counted, since requests under way when it is
                    // killed may go unanswered.
                    ++survivorFailures;
                }
            }
        });
    while (written < 200) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    m_a->kill9();
    killed = true;
    // A further 200 acknowledged writes have to follow the kill, so the survivor is tested under
    // load and not just once.
    const int atKill = written;
    while (written < atKill + 200) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    for (auto& t : writers) t.join();

    EXPECT_EQ(survivorFailures.load(), 0);
    for (const auto& [did, seq] : acked) {
        const std::string stored = m_db.scalar("SELECT scr FROM best WHERE period = 'all' AND did = '" + did + "'");
        // The stored value may be higher than the acknowledged one: the killed instance can have
        // committed a write whose answer never arrived.
        EXPECT_GE(std::stoi(stored), seq) << did;
        const std::string backup = m_db.scalar("SELECT backup FROM devices WHERE did = '" + did + "'");
        // The prefix is four characters long, so "c2Vx57" yields 57. It is asserted first because
        // stoi throws on a text without a number.
        ASSERT_EQ(backup.rfind("c2Vx", 0), 0u) << did;
        EXPECT_GE(std::stoi(backup.substr(4)), seq) << did;
    }
    EXPECT_EQ(member(post(1, "/Score.svc/Rest/myrank", rankQuery(dids[0])), "status"), "success");
}

TEST_F(TwoInstances, FailedLoginsThroughEitherCountTowardsOneLimit) {
    const std::string account = R"({"name":"Lock","uid":")" + sealed("locked") + R"(","pass":")" + sealed("right") +
                                R"(","email":")" + sealed("locked@example.org") + R"(","type":1})";
    ASSERT_FALSE(member(post(0, "/users.svc/Rest/account1", account), "pid").empty());
    auto login = [&](int i, const char* pass) {
        return post(i, "/users.svc/Rest/valid1",
                    R"({"uid":")" + sealed("locked") + R"(","pass":")" + sealed(pass) + R"("})");
    };
    // Ten failures for the name, five through each: counted apart, each
    // instance would still let the right password in.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(member(login(i, "wrong"), "valid"), "no") << i;
    // The right password must now be refused by both instances, though each saw only five of the
    // failures.
    for (int i = 0; i < 2; ++i) {
        const std::string refused = login(i, "right");
        EXPECT_EQ(member(refused, "status"), "error") << refused;
        // An empty "valid" sets this refusal apart from a wrong password, which is answered with
        // "no".
        EXPECT_EQ(member(refused, "valid"), "") << refused;
    }
    // The name is kept only as its digest.
    EXPECT_EQ(m_db.scalar("SELECT COUNT(*) FROM rate_limits WHERE limit_key LIKE '%locked%'"), "0");
    // Five failures through each instance add up to 10 in one counter, and the two refused logins
    // after them have not raised it.
    EXPECT_EQ(m_db.scalar("SELECT n FROM rate_limits WHERE scope = 'login-user'"), "10");
}

}  // namespace
