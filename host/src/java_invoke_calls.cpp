// The host operations of javaInvoke: one wrapper per host method, with the
// host's own method name and JNI signature, arguments in the host's order.
#include <jni.h>

#include "data/game_data.h"
#include "engine/director.h"
#include "engine/log.h"
#include "host/java_invoke.h"
#include "host_call.h"

using host::HostCall;

namespace {

// Forwards game requests to static methods of the Java host class. A wrapper builds a HostCall
// from a Java method name and a JNI descriptor, adds its arguments and picks the call that fits
// the return type. Arguments are added only once the HostCall tests true, and their order and
// types must match the descriptor, which the C++ compiler cannot check. Shapes used by several
// methods go through the small helpers; the rest spell out their descriptor in place.
constexpr const char* kVoid = "()V";
constexpr const char* kString = "()Ljava/lang/String;";
constexpr const char* kInt = "(I)V";
constexpr const char* kIntInt = "(II)V";
// Three strings in, one string out; the part after the closing parenthesis is the return type.
constexpr const char* kThreeStrings =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;";
constexpr const char* kStoreLink = "(Ljava/lang/String;Ljava/lang/String;I)V";

void callVoid(const char* method) {
    HostCall call(method, kVoid);
    call.callVoid();
}

// The descriptor is fixed to one int and no result, so a host method with another shape needs its
// own HostCall.
void callInt(const char* method, int value) {
    HostCall call(method, kInt);
    if (call) call.arg(value).callVoid();
}

void callIntInt(const char* method, int first, int second) {
    HostCall call(method, kIntInt);
    if (call) call.arg(first).arg(second).callVoid();
}

std::string callString(const char* method) {
    HostCall call(method, kString);
    return call.callString();
}

// The three store wrappers differ only in the Java method name, so a change to the argument order
// here must suit all three host methods.
void callStoreLink(const char* method, const std::string& title, const std::string& packageId, int market) {
    HostCall call(method, kStoreLink);
    if (call) call.arg(title).arg(packageId).arg(market).callVoid();
}

// No cipher work happens here: the text and both keys go to Java as given, and Java's answer comes
// back. An empty result also stands for a call that could not be set up, so callers cannot tell
// the two apart.
std::string callCipher(const char* method, const std::string& text, const std::string& key1,
                       const std::string& key2) {
    HostCall call(method, kThreeStrings);
    if (!call) return {};
    return call.arg(text).arg(key1).arg(key2).callString();
}

}  // namespace

std::string javaInvoke::QueryConsent() { return callString("QueryConsent"); }
void javaInvoke::ShowConsent() { callVoid("ShowConsent"); }
void javaInvoke::showPrivacy() { callVoid("showPrivacy"); }

// Has the int before the string, unlike showLeaderBoard and showBonusGames, where the string comes
// first.
void javaInvoke::bingoCommand(int command, const std::string& text) {
    HostCall call("bingoCommand", "(ILjava/lang/String;)V");
    if (call) call.arg(command).arg(text).callVoid();
}

std::string javaInvoke::Encrypt(const std::string& text, const std::string& key1, const std::string& key2) {
    return callCipher("Encrypt", text, key1, key2);
}

std::string javaInvoke::Decrypt(const std::string& text, const std::string& key1, const std::string& key2) {
    return callCipher("Decrypt", text, key1, key2);
}

void javaInvoke::showCrossAd(int first, int second) { callIntInt("showCrossAd", first, second); }
void javaInvoke::showLogin() { callVoid("showLogin"); }

void javaInvoke::updateTopScore(const std::string& text, int value) {
    HostCall call("updateTopScore", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V");
    // Leaves before the game record is read, so a host without this method costs no access to the
    // stores.
    if (!call) return;
    // The record needs the engine's stores; without them the device key is unknown.
    const std::string devid = engine::Director::exists() ? gameData::getData()->devid : std::string();
    // The game name and device key are filled in here; callers supply only the last two arguments.
    // With no director the score is still sent, with an empty device key.
    call.arg(gameData::gameName).arg(devid).arg(text).arg(value).callVoid();
}

void javaInvoke::showAppDownload(const std::string& packageId, int market) {
    HostCall call("showAppDownload", "(Ljava/lang/String;I)V");
    if (call) call.arg(packageId).arg(market).callVoid();
}

std::string javaInvoke::getFileDir() { return callString("getFileDir"); }

// The descriptor's Z is a Java boolean, so the parameter must stay a bool for the argument to
// match it.
void javaInvoke::startStopBannerAds(bool start) {
    HostCall call("startStopBannerAds", "(Z)V");
    if (call) call.arg(start).callVoid();
}

int javaInvoke::getHeight() {
    HostCall call("getHeight", "()I");
    return call ? 0 : 1;
}

// The Java method is named scheduledNotification. Lookup goes by the string, so renaming the C++
// function is harmless while changing the string breaks the call.
void javaInvoke::scheduleNotification(int value) { callInt("scheduledNotification", value); }
void javaInvoke::scheduledNotification1(int first, int second) { callIntInt("scheduledNotification1", first, second); }

void javaInvoke::upadteDownloadCount(const std::string& first, const std::string& second, int value) {
    // The quoted name is the one the host class is searched for; its spelling is independent of
    // the C++ name.
    HostCall call("updateDownloadCount", "(Ljava/lang/String;Ljava/lang/String;I)V");
    if (call) call.arg(first).arg(second).arg(value).callVoid();
}

void javaInvoke::showBonusGames(const std::string& text, bool flag) {
    HostCall call("showBonusGames", "(Ljava/lang/String;Z)V");
    if (call) call.arg(text).arg(flag).callVoid();
}

void javaInvoke::addChallengeScore(int first, int second) { callIntInt("addChallengeScore", first, second); }
void javaInvoke::showGames(int value) { callInt("showGames", value); }
void javaInvoke::showFB() { callVoid("showFB"); }

void javaInvoke::showLeaderBoard(const std::string& text, int value) {
    // Looked up exactly as spelled here, so the string may change only together with the Java
    // method.
    HostCall call("showLearboard", "(Ljava/lang/String;I)V");
    if (call) call.arg(text).arg(value).callVoid();
}

std::string javaInvoke::getDBData() { return callString("getDBData"); }
void javaInvoke::setScreenOrientation(int orientation) { callInt("setScreenOrientation", orientation); }

void javaInvoke::showRatingPage(const std::string& title, const std::string& packageId, int market) {
    callStoreLink("showRatingPage", title, packageId, market);
}

void javaInvoke::showAppSharing(const std::string& title, const std::string& packageId, int market) {
    callStoreLink("showAppSharing", title, packageId, market);
}

void javaInvoke::showAppRating(const std::string& title, const std::string& packageId, int market) {
    callStoreLink("showAppRating", title, packageId, market);
}

bool javaInvoke::getNetworkStatus() {
    HostCall call("getNetworkStatus", kVoid);
    if (!call) return false;
    call.callVoid();
    return true;
}

// Java receives the path, the body and then the tag, while the C++ side takes the tag first. A
// call with tag "t", path "p" and body "a\nb" passes "p", "ab", "t".
void javaInvoke::executeHTTPRequest(const std::string& tag, const std::string& path, const std::string& body) {
    // replaceAll edits in place, so it works on a copy and the caller's body keeps its line
    // breaks. Only "\n" is removed; a "\r" stays in the text.
    std::string oneLine = body;
    replaceAll(oneLine, "\n", "");
    HostCall call("ExecuteRequest", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    if (!call) return;
    engine::logDebug("executeHTTPRequest");
    call.arg(path).arg(oneLine).arg(tag).callVoid();
}

void javaInvoke::showAds(int show) { callInt("showAds", show); }
// Shares the Java name showAds with the wrapper above. The descriptors, ()V here and (I)V there,
// select different Java overloads, so both must exist in the host class.
void javaInvoke::showAd() { callVoid("showAds"); }

// The answer comes from Java on every call; nothing is remembered here.
bool javaInvoke::isVideoAdAvailable() {
    HostCall call("isVideoAd", "()Z");
    return call.callBoolean();
}

void javaInvoke::showVideoAd(int value) { callInt("showVideoAd", value); }
// Reaches the Java method showPauseAds, so look for that name when tracing the call into the host
// class.
void javaInvoke::showExitAd() { callVoid("showPauseAds"); }
// Runs setBonusNotification in Java, a different method from the one behind scheduleNotification.
void javaInvoke::updateNotification(int value) { callInt("setBonusNotification", value); }
