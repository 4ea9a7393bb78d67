// The native entry points, called the way the host calls them: through the
// JVM's binding of FSAds's native methods to the core's exported names.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "data/game_data.h"
#include "engine/notification_center.h"
#include "engine/user_default.h"
#include "host_test_support.h"

namespace {

// Calls static Java methods by name and signature and watches what the core does in response. The
// fixture starts the host and then records the notifications it observes, so a test goes from a
// Java call through the native method to a recorded post, and compares name, payload and order.
// Some tests also look at the stored game record and the captured log. The record of posts grows
// across calls within a test, so a test that counts per case has to clear it.
constexpr const char* kHost = "com/qn/nw/FSAds";

class EntryPoints : public hosttest::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        if (!startHost()) return;
        // Posts under other names are not recorded, so a count of m_posts covers these five alone.
        // An entry point that posts something new needs its name added here before a test can see
        // it.
        for (const char* name : {"httpresponse", "userloggedin", "networkconnection", "rankupdate", "challengestart"})
            m_director->notifications().addObserver(this, name, [this, name](const auto& payload) {
                m_posts.push_back({name, payload});
            });
    }

    // Meant for ASCII arguments such as ids and JSON texts.
    jvalue str(const std::string& ascii) const { return hosttest::objectArg(javaString(ascii)); }

    // A native method without a binding raises a Java error when called, so the exception flag
    // also shows whether the exported name was found.
    void call(const char* method, const char* signature, const std::vector<jvalue>& args = {}) {
        bool threw = false;
        callStaticVoid(kHost, method, signature, args, &threw);
        EXPECT_FALSE(threw) << method << " threw (not bound?)";
    }

    struct Post {
        std::string name;
        // An optional text: an event without a payload differs from one whose payload is empty.
        engine::NotificationCenter::Payload payload;
    };
    std::vector<Post> m_posts;
};

TEST_F(EntryPoints, LoginResultStoresTheRecordOnlyOnSuccess) {
    ASSERT_TRUE(m_host);
    struct Case {
        const char* name;
        std::string uid, pwd, pid;
        bool success;
        std::string payload;
        bool stored;
    };
    const Case cases[] = {
        {"success", "u-1", "pw-1", "p-1", true, "1", true},
        {"failure changes nothing", "u-2", "pw-2", "p-2", false, "0", false},
        {"success with empty texts", "", "", "", true, "1", true},
    };
    for (const auto& c : cases) {
        // Each case starts from known old values that are also saved, so a refused login can be
        // checked in memory and in both stores, and nothing from the case before can make it pass.
        gameData* record = gameData::getData();
        record->uid = "old-uid";
        record->pwd = "old-pwd";
        record->pid = "old-pid";
        record->save();
        m_posts.clear();

        call("ApiLoginResult", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Z)V",
             {str(c.uid), str(c.pwd), str(c.pid), hosttest::boolArg(c.success)});

        ASSERT_EQ(m_posts.size(), 1u) << c.name;
        EXPECT_EQ(m_posts[0].name, "userloggedin");
        EXPECT_EQ(m_posts[0].payload, c.payload) << c.name;
        // The expected value follows the stored flag: after the failed login of "u-2", "old-uid"
        // must still be there.
        const std::string uid = c.stored ? c.uid : "old-uid";
        const std::string pwd = c.stored ? c.pwd : "old-pwd";
        EXPECT_EQ(record->uid, uid) << c.name;
        EXPECT_EQ(record->pwd, pwd) << c.name;
        EXPECT_EQ(record->pid, c.stored ? c.pid : "old-pid") << c.name;
        // Saved: the plain store has the ids, the secret store the credential.
        EXPECT_EQ(m_director->userDefault().getString("uid", "?"), uid) << c.name;
        // The "?" default tells a missing entry from a stored empty one, which matters for the
        // case with empty texts: there "" must really have been written.
        EXPECT_EQ(m_director->secrets().get("pwd").value_or("?"), pwd) << c.name;
        // The credential must not show up in the plain store under its key, whether the login
        // succeeded or not.
        EXPECT_FALSE(m_director->userDefault().hasKey("pwd")) << c.name;
    }
}

TEST_F(EntryPoints, EventsArePostedWithTheirPayloads) {
    ASSERT_TRUE(m_host);
    gameData::getData()->bestscore = 77;  // saved by the challenge start
    call("ApiNetworkConnect", "(Z)V", {hosttest::boolArg(false)});
    call("ApiNetworkConnect", "(Z)V", {hosttest::boolArg(true)});
    call("ApiRankUpdate", "(Ljava/lang/String;)V", {str("rank 3 of 10")});
    call("ApiStartChallenge", "(Ljava/lang/String;)V", {str("ignored")});
    // These four post none of the observed events, which the count of 4 below confirms: two
    // network changes, one rank update and one challenge start.
    for (const char* quiet : {"ApiScoreRestore", "ApiScoreUpdate", "ApiCoinUpdate", "ApiMiniGameDisabled"})
        call(quiet, "()V");

    ASSERT_EQ(m_posts.size(), 4u);
    EXPECT_EQ(m_posts[0].name, "networkconnection");
    EXPECT_EQ(m_posts[0].payload, std::optional<std::string>("0"));
    EXPECT_EQ(m_posts[1].payload, std::optional<std::string>("1"));
    EXPECT_EQ(m_posts[2].name, "rankupdate");
    EXPECT_EQ(m_posts[2].payload, std::optional<std::string>("rank 3 of 10"));
    EXPECT_EQ(m_posts[3].name, "challengestart");
    // The argument "ignored" is not passed on; observers get the event with no payload at all.
    EXPECT_EQ(m_posts[3].payload, std::nullopt);
    EXPECT_EQ(m_director->userDefault().getInt("bestscore", 0), 77);

    // Starts as true, so the check below passes only if the helper really wrote false.
    bool threw = true;
    const std::string backup = callStaticString(kHost, "ApiOnBackup", "()Ljava/lang/String;", {}, &threw);
    EXPECT_FALSE(threw);
    EXPECT_EQ(backup, "");
}

TEST_F(EntryPoints, HttpResponseWrapsEveryBodyAndAnEmptyOneIsAFailure) {
    ASSERT_TRUE(m_host);
    const char* signature = "(Ljava/lang/String;Ljava/lang/String;)V";
    call("ApiHTTPResponse", signature, {str("login"), str(" ")});
    ASSERT_EQ(m_posts.size(), 1u);
    // A single blank counts as a body and is wrapped unchanged; just the empty and null bodies
    // below turn into an error answer.
    EXPECT_EQ(m_posts[0].payload, std::optional<std::string>(R"({"data":" ","command":"login"})"));
    // An empty body, or a null one from a careless host, still ends the wait.
    call("ApiHTTPResponse", signature, {str("login"), str("")});
    call("ApiHTTPResponse", signature, {str("login"), hosttest::objectArg(nullptr)});
    ASSERT_EQ(m_posts.size(), 3u);
    for (size_t i = 1; i < 3; ++i) {
        // The error answer is JSON carried as a string inside the envelope, so it takes two steps
        // to read: first the data member, then the status within it.
        const std::string data = hosttest::jsonMember(m_posts[i].payload.value_or(""), "data");
        EXPECT_EQ(hosttest::jsonMember(data, "status"), "error") << data;
        EXPECT_EQ(hosttest::jsonMember(m_posts[i].payload.value_or(""), "command"), "login");
    }
}

TEST_F(EntryPoints, LoggedAnswersHideIdsAndCredentials) {
    ASSERT_TRUE(m_host);
    // Drops the start-up lines, so the search below covers what this one call logs.
    m_log.clear();
    const std::string body = R"({"status":"success","uid":"U-123","pass":"enc-pass","email":"ann@example.com"})";
    call("ApiHTTPResponse", "(Ljava/lang/String;Ljava/lang/String;)V", {str("profile"), str(body)});
    ASSERT_EQ(m_posts.size(), 1u);
    EXPECT_EQ(hosttest::jsonMember(m_posts[0].payload.value_or(""), "data"), body) << "the data itself is whole";
    // Searching an empty log would find no secrets either. These flags require that both the
    // answer and the envelope were in fact logged.
    bool sawAnswer = false, sawEnvelope = false;
    for (const auto& line : m_log.lines()) {
        // rfind with position 0 is a starts-with test; it does not look further into the line.
        sawAnswer |= line.text.rfind("CPP call success: ", 0) == 0;
        sawEnvelope |= line.text.rfind("httpresponse: ", 0) == 0;
        for (const char* secret : {"U-123", "enc-pass", "ann@example.com"})
            EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
    }
    EXPECT_TRUE(sawAnswer);
    EXPECT_TRUE(sawEnvelope);
}

}  // namespace
