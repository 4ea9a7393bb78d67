// When the host cannot be reached — no Java VM, or a host class without the
// method — every wrapper logs why and returns its fallback; the game goes on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/director.h"
#include "host/java_host.h"
#include "host/java_invoke.h"
#include "host_test_support.h"

namespace {

// Runs a table of javaInvoke wrappers under two failures, no Java VM and a host class lacking the
// methods, and compares each result and log line with what the table expects. An entry holds the
// Java method name that the log uses, a call that turns the result into text, and the expected
// fallback in the same form. Further tests cover a Java exception, which must not linger into the
// next call, and the error texts of a host that cannot start.
struct Wrapper {
    const char* hostName;
    std::function<std::string()> call;  // the result as text
    std::string fallback;
};

// Lets wrappers without a result share the table. Their text is "" by construction, so for them
// the log line is what shows that the failure was noticed.
std::string none(const std::function<void()>& f) {
    f();
    return "";
}

std::string flag(bool b) { return b ? "true" : "false"; }

// The first field is the name looked up in Java and can differ from the C++ one:
// scheduleNotification looks up "scheduledNotification", and showAds and showAd both look up
// "showAds". A name changed on one side makes the log check of the second test fail. getHeight
// falls back to 1, not 0.
std::vector<Wrapper> wrappers() {
    return {
        {"QueryConsent", [] { return javaInvoke::QueryConsent(); }, ""},
        {"ShowConsent", [] { return none(javaInvoke::ShowConsent); }, ""},
        {"showPrivacy", [] { return none(javaInvoke::showPrivacy); }, ""},
        {"bingoCommand", [] { return none([] { javaInvoke::bingoCommand(1, "x"); }); }, ""},
        {"Encrypt", [] { return javaInvoke::Encrypt("t", "k1", "k2"); }, ""},
        {"Decrypt", [] { return javaInvoke::Decrypt("t", "k1", "k2"); }, ""},
        {"showCrossAd", [] { return none([] { javaInvoke::showCrossAd(1, 2); }); }, ""},
        {"showLogin", [] { return none(javaInvoke::showLogin); }, ""},
        {"updateTopScore", [] { return none([] { javaInvoke::updateTopScore("t", 1); }); }, ""},
        {"showAppDownload", [] { return none([] { javaInvoke::showAppDownload("p", 1); }); }, ""},
        {"getFileDir", [] { return javaInvoke::getFileDir(); }, ""},
        {"startStopBannerAds", [] { return none([] { javaInvoke::startStopBannerAds(true); }); }, ""},
        {"getHeight", [] { return std::to_string(javaInvoke::getHeight()); }, "1"},
        {"scheduledNotification", [] { return none([] { javaInvoke::scheduleNotification(1); }); }, ""},
        {"scheduledNotification1", [] { return none([] { javaInvoke::scheduledNotification1(1, 2); }); }, ""},
        {"updateDownloadCount", [] { return none([] { javaInvoke::upadteDownloadCount("a", "b", 1); }); }, ""},
        {"showBonusGames", [] { return none([] { javaInvoke::showBonusGames("g", true); }); }, ""},
        {"addChallengeScore", [] { return none([] { javaInvoke::addChallengeScore(1, 2); }); }, ""},
        {"showGames", [] { return none([] { javaInvoke::showGames(1); }); }, ""},
        {"showFB", [] { return none(javaInvoke::showFB); }, ""},
        {"showLearboard", [] { return none([] { javaInvoke::showLeaderBoard("t", 1); }); }, ""},
        {"getDBData", [] { return javaInvoke::getDBData(); }, ""},
        {"setScreenOrientation", [] { return none([] { javaInvoke::setScreenOrientation(1); }); }, ""},
        {"showRatingPage", [] { return none([] { javaInvoke::showRatingPage("t", "p", 1); }); }, ""},
        {"showAppSharing", [] { return none([] { javaInvoke::showAppSharing("t", "p", 1); }); }, ""},
        {"showAppRating", [] { return none([] { javaInvoke::showAppRating("t", "p", 1); }); }, ""},
        {"getNetworkStatus", [] { return flag(javaInvoke::getNetworkStatus()); }, "false"},
        {"ExecuteRequest", [] { return none([] { javaInvoke::executeHTTPRequest("login", "/p", "{}"); }); }, ""},
        {"showAds", [] { return none([] { javaInvoke::showAds(1); }); }, ""},
        {"showAds", [] { return none(javaInvoke::showAd); }, ""},
        {"isVideoAd", [] { return flag(javaInvoke::isVideoAdAvailable()); }, "false"},
        {"showVideoAd", [] { return none([] { javaInvoke::showVideoAd(1); }); }, ""},
        {"showPauseAds", [] { return none(javaInvoke::showExitAd); }, ""},
        {"setBonusNotification", [] { return none([] { javaInvoke::updateNotification(1); }); }, ""},
    };
}

using Fallbacks = hosttest::HostFixture;

TEST_F(Fallbacks, WithoutAJavaVmEveryWrapperReturnsItsFallback) {
    // Precondition of the test: with a VM registered, the wrappers would fail for another reason
    // and log another text.
    ASSERT_EQ(m_director->javaVM(), nullptr);
    for (const auto& w : wrappers()) {
        // Cleared for each wrapper; otherwise the line logged by the first one would satisfy the
        // check for all the others.
        m_log.clear();
        EXPECT_EQ(w.call(), w.fallback) << w.hostName;
        EXPECT_TRUE(m_log.contains("JNI environment unavailable: no Java VM is registered")) << w.hostName;
    }
    EXPECT_FALSE(m_log.contains("executeHTTPRequest"));
    JniMethodInfo info;
    // The lookup helper must report the failure itself and leave env null, so a caller has no
    // half-filled info to work with.
    EXPECT_FALSE(javaInvoke::getStaticMethodInfo(info, "showCrossAd", "(II)V"));
    EXPECT_EQ(info.env, nullptr);
    EXPECT_EQ(javaInvoke::getJNIEnv(), nullptr);
}

TEST_F(Fallbacks, AHostClassWithoutTheMethodsLogsEachHostName) {
    if (!startHost(hosttest::Jars::Stub)) return;
    EXPECT_FALSE(m_host->drainsCallbacks());
    for (const auto& w : wrappers()) {
        // Its lookup succeeds here, so it would log an exception instead of a missing method. The
        // next test covers that path.
        if (std::string(w.hostName) == "QueryConsent") continue;  // the stand-in has it, throwing
        m_log.clear();
        EXPECT_EQ(w.call(), w.fallback) << w.hostName;
        // Getting as far as the method lookup also shows that the VM and the class were found,
        // unlike in the test above.
        EXPECT_TRUE(m_log.contains(std::string("Failed to find static method id of ") + w.hostName)) << w.hostName;
    }
    EXPECT_FALSE(m_log.contains("executeHTTPRequest")) << "logged only after a successful lookup";
}

// The order matters: the throwing call comes first, and the lookup after it shows whether the
// exception was cleared.
TEST_F(Fallbacks, AJavaExceptionIsClearedAndLaterCallsStillWork) {
    if (!startHost(hosttest::Jars::Stub)) return;
    m_log.clear();
    EXPECT_EQ(javaInvoke::QueryConsent(), "");
    EXPECT_TRUE(m_log.contains("Java exception in QueryConsent: java.lang.IllegalStateException: stand-in host refuses"));
    // With the exception left pending, this lookup would fail inside the JVM.
    m_log.clear();
    EXPECT_EQ(javaInvoke::getFileDir(), "");
    EXPECT_TRUE(m_log.contains("Failed to find static method id of getFileDir"));
    // Checked through JNI directly, as the failed lookup raises a Java exception of its own that
    // must be cleared as well.
    EXPECT_FALSE(env()->ExceptionCheck());
}

}  // namespace

namespace {

// Uses no fixture, because the fixture brings a director and the first start must happen while
// none exists.
TEST(JavaHostStart, SaysWhyWhenItCannotStart) {
    // Without a director there is nothing to register the VM with.
    auto noDirector = host::JavaHost::start({});
    EXPECT_FALSE(noDirector.host);
    EXPECT_NE(noDirector.error.find("director"), std::string::npos) << noDirector.error;

    // Declared before the director, so it is destroyed after it and the data directory outlives
    // its user.
    hosttest::TempDir dir;
    engine::Director director({.headless = true, .dataDir = dir.path()});
    // The director is not passed in, yet the error is now about the jar: the start finds the
    // existing director by itself and gets one check further.
    auto noJar = host::JavaHost::start({.jarPath = dir.path() + "/missing.jar"});
    EXPECT_FALSE(noJar.host);
    EXPECT_EQ(noJar.error, "host jar not found: " + dir.path() + "/missing.jar");
    // A refused start must leave no VM registered, or wrappers would try to use it.
    EXPECT_EQ(director.javaVM(), nullptr);
}

}  // namespace
