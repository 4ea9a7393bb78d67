// Host calls against the real desktop host in a JVM: every wrapper reaches its
// host method by name and signature with its arguments in the host's order.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "data/game_data.h"
#include "host/java_invoke.h"
#include "host_test_support.h"

namespace {

// Drives the javaInvoke wrappers against a started Java host and checks what arrives on the Java
// side. SetUp starts the host with a known consent setting; action calls are then compared with
// the text the Java class records for them, while queries are judged by what they return. The
// remaining tests cover a method looked up and called by hand, calls from a second thread, and
// texts sent into Java and back. Log lines show whether a lookup failed.
class HostCalls : public hosttest::HostFixture {
protected:
    void SetUp() override {
        // The base goes first because it clears the registered VM and makes the director; run
        // after startHost, it would replace both under a started host.
        HostFixture::SetUp();
        // The result is not needed here: a skip keeps gtest from running the body, but a failed
        // start records only a non-fatal failure, so each test opens with ASSERT_TRUE(m_host).
        startHost(hosttest::Jars::Host, "consent = 2\n");
    }
};

TEST_F(HostCalls, ActionCallsArriveWithTheirHostNamesAndArguments) {
    ASSERT_TRUE(m_host);
    // updateTopScore("t", 120) takes no device id, yet "dev-9" must appear in its recorded call,
    // so the wrapper has to fetch it from here.
    gameData::getData()->devid = "dev-9";
    struct Case {
        const char* recorded;
        std::function<void()> call;
    };
    // The expected text carries the host's method name, which can differ from the wrapper's:
    // showExitAd must arrive as showPauseAds(). The pair showAds(1) and showAds() also shows that
    // the signature picks the right overload.
    const Case cases[] = {
        {R"(showRatingPage("Gridora Game", "com.qn.gridora", 1))",
         [] { javaInvoke::showRatingPage("Gridora Game", gameData::packageID, gameData::DownloadMarket); }},
        {R"(showAppSharing("Gridora Game", "com.qn.gridora", 1))",
         [] { javaInvoke::showAppSharing("Gridora Game", gameData::packageID, gameData::DownloadMarket); }},
        {R"(showAppRating("t", "p", 2))", [] { javaInvoke::showAppRating("t", "p", 2); }},
        {"showAds(1)", [] { javaInvoke::showAds(1); }},
        {"showAds()", [] { javaInvoke::showAd(); }},
        {"ShowConsent()", [] { javaInvoke::ShowConsent(); }},
        {"showPrivacy()", [] { javaInvoke::showPrivacy(); }},
        {R"(bingoCommand(5, "b"))", [] { javaInvoke::bingoCommand(5, "b"); }},
        {"showCrossAd(3, 4)", [] { javaInvoke::showCrossAd(3, 4); }},
        {"showLogin()", [] { javaInvoke::showLogin(); }},
        {R"(updateTopScore("gridora", "dev-9", "t", 120))", [] { javaInvoke::updateTopScore("t", 120); }},
        {R"(showAppDownload("com.qn.other", 1))", [] { javaInvoke::showAppDownload("com.qn.other", 1); }},
        {"startStopBannerAds(true)", [] { javaInvoke::startStopBannerAds(true); }},
        {"scheduledNotification(3)", [] { javaInvoke::scheduleNotification(3); }},
        {"scheduledNotification1(1, 2)", [] { javaInvoke::scheduledNotification1(1, 2); }},
        {R"(updateDownloadCount("a", "b", 9))", [] { javaInvoke::upadteDownloadCount("a", "b", 9); }},
        {R"(showBonusGames("g", false))", [] { javaInvoke::showBonusGames("g", false); }},
        {"addChallengeScore(10, 20)", [] { javaInvoke::addChallengeScore(10, 20); }},
        {"showGames(2)", [] { javaInvoke::showGames(2); }},
        {"showFB()", [] { javaInvoke::showFB(); }},
        {R"(showLearboard("week", 3))", [] { javaInvoke::showLeaderBoard("week", 3); }},
        {"setScreenOrientation(1)", [] { javaInvoke::setScreenOrientation(1); }},
        {"showVideoAd(4)", [] { javaInvoke::showVideoAd(4); }},
        {"showPauseAds()", [] { javaInvoke::showExitAd(); }},
        {"setBonusNotification(6)", [] { javaInvoke::updateNotification(6); }},
        {"getNetworkStatus()", [] { EXPECT_TRUE(javaInvoke::getNetworkStatus()); }},
    };
    for (const auto& c : cases) {
        // Clearing before each case makes the comparison exact: a wrapper that made a second host
        // call would fail too.
        callStaticVoid("com/qn/nw/FSAds", "clearRecordedCalls");
        c.call();
        EXPECT_EQ(recordedCalls(), c.recorded);
    }
    EXPECT_FALSE(m_log.contains("Failed to find")) << "every host method was found";
}

TEST_F(HostCalls, QueriesAnswerFromTheSettingsAndTheDataFolder) {
    ASSERT_TRUE(m_host);
    EXPECT_EQ(javaInvoke::QueryConsent(), "2");
    const std::string dir = javaInvoke::getFileDir();
    EXPECT_EQ(dir, std::filesystem::absolute(m_dir.path() + "/host").string());
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_EQ(javaInvoke::getDBData(), "");
    EXPECT_FALSE(javaInvoke::isVideoAdAvailable());
    EXPECT_EQ(javaInvoke::getHeight(), 0);
}

TEST_F(HostCalls, MethodInfoLetsACallerMakeTheCallItself) {
    ASSERT_TRUE(m_host);
    callStaticVoid("com/qn/nw/FSAds", "clearRecordedCalls");
    JniMethodInfo info;
    ASSERT_TRUE(javaInvoke::getStaticMethodInfo(info, "showCrossAd", "(II)V"));
    EXPECT_NE(info.env, nullptr);
    EXPECT_NE(info.classID, nullptr);
    EXPECT_NE(info.methodID, nullptr);
    javaInvoke::callStaticVoidMethod(info, 7, 8);
    javaInvoke::releaseMethodInfo(info);
    EXPECT_EQ(info.classID, nullptr);
    EXPECT_EQ(recordedCalls(), "showCrossAd(7, 8)");

    // A failed lookup must leave the struct as it was, so env is still null afterwards. The name
    // exists here; only the one-int signature does not match.
    JniMethodInfo untouched;
    EXPECT_FALSE(javaInvoke::getStaticMethodInfo(untouched, "showCrossAd", "(I)V"));  // wrong signature
    EXPECT_EQ(untouched.env, nullptr);
    EXPECT_TRUE(m_log.contains("Failed to find static method id of showCrossAd"));
}

TEST_F(HostCalls, AnotherThreadIsAttachedForItsCallsAndDetachedAtItsEnd) {
    ASSERT_TRUE(m_host);
    std::string fromThread;
    std::thread worker([&fromThread] {
        fromThread = javaInvoke::QueryConsent();
        fromThread += javaInvoke::QueryConsent();  // the second call finds the thread attached
    });
    worker.join();
    // Each query adds "2", so a call that fell back to an empty answer would shorten the text.
    EXPECT_EQ(fromThread, "22");
    EXPECT_EQ(javaInvoke::QueryConsent(), "2");
}

TEST_F(HostCalls, TextsCrossTheBridgeUnchanged) {
    ASSERT_TRUE(m_host);
    // Encrypt takes the text into Java and Decrypt brings it back: both
    // directions of the conversion, with characters JNI's own UTF-8 breaks.
    const std::string k1 = "test-key-one", k2 = "test-key-two";
    // The explicit length 10 (3 + 1 + 6) keeps the nul inside the string. JNI's modified UTF-8
    // writes a nul as two bytes and the die as six instead of four, which is what these texts
    // would expose.
    const std::string texts[] = {"plain", "Zürich 東京 🎲", std::string("nul\0inside", 10), ""};
    for (const auto& text : texts) {
        const std::string sealed = javaInvoke::Encrypt(text, k1, k2);
        // This holds for the empty text as well, and stops the test before Decrypt is given a
        // failed result.
        ASSERT_FALSE(sealed.empty());
        EXPECT_EQ(javaInvoke::Decrypt(sealed, k1, k2), text);
    }
}

}  // namespace
