// Calls from the native game into the Java host class com.qn.nw.FSAds.
//
// Every wrapper looks its host method up afresh (environment, class, method
// id), calls it, and frees what it created. When the call cannot be made (no
// Java VM, class or method) it logs to the Android log (tag "JavaInvoke") and
// returns its fallback: the empty text, false, or nothing. A Java exception
// thrown by a host method is cleared and logged, so later calls still work.
// While a host start is under way (host::JavaHost::begin) a call waits for it.
//
// jni.h stays out of this header: the JNI types are only forward-declared.
#pragma once

#include <string>

struct JNIEnv_;
class _jclass;
struct _jmethodID;

// Filled by javaInvoke::getStaticMethodInfo. The class reference is a local
// reference owned by the caller: hand the record to releaseMethodInfo.
struct JniMethodInfo {
    JNIEnv_* env = nullptr;
    _jclass* classID = nullptr;
    _jmethodID* methodID = nullptr;
};

class javaInvoke {
public:
    javaInvoke() = delete;

    // The host class, in JNI's slash form.
    static constexpr const char* kHostClass = "com/qn/nw/FSAds";

    // --- helpers ---
    static JNIEnv_* getJNIEnv();
    static _jclass* getClassID(JNIEnv_* env);
    static bool getStaticMethodInfo(JniMethodInfo& info, const char* methodName, const char* signature);
    // Replaces every `from` (not empty) left to right; the search resumes after
    // each inserted `to`, so a `to` containing `from` still terminates.
    static void replaceAll(std::string& text, const std::string& from, const std::string& to);

    // For callers that looked a "(II)V" method up themselves without JNI in
    // sight (the cross-promotion screen); both do nothing on an empty record.
    static void callStaticVoidMethod(const JniMethodInfo& info, int first, int second);
    static void releaseMethodInfo(JniMethodInfo& info);

    // The VM used when no director has one registered (tests, tools). Not owned.
    static void registerJavaVM(void* vm);

    // --- host operations (host method name in brackets where it differs) ---
    static std::string QueryConsent();
    static void ShowConsent();
    static void showPrivacy();
    static void bingoCommand(int command, const std::string& text);
    static std::string Encrypt(const std::string& text, const std::string& key1, const std::string& key2);
    static std::string Decrypt(const std::string& text, const std::string& key1, const std::string& key2);
    static void showCrossAd(int first, int second);
    static void showLogin();
    static void updateTopScore(const std::string& text, int value);  // host gets game, device key first
    static void showAppDownload(const std::string& packageId, int market);
    static std::string getFileDir();
    static void startStopBannerAds(bool start);
    static int getHeight();  // 0 when the host has the method, 1 when not; the method is not called
    static void scheduleNotification(int value);                        // [scheduledNotification]
    static void scheduledNotification1(int first, int second);
    static void upadteDownloadCount(const std::string& first, const std::string& second, int value);  // [updateDownloadCount]
    static void showBonusGames(const std::string& text, bool flag);
    static void addChallengeScore(int first, int second);
    static void showGames(int value);
    static void showFB();
    static void showLeaderBoard(const std::string& text, int value);  // [showLearboard]
    static std::string getDBData();
    static void setScreenOrientation(int orientation);
    static void showRatingPage(const std::string& title, const std::string& packageId, int market);
    static void showAppSharing(const std::string& title, const std::string& packageId, int market);
    static void showAppRating(const std::string& title, const std::string& packageId, int market);
    static bool getNetworkStatus();  // true when the host method was called
    // Hands (path, body without line feeds, tag) to "ExecuteRequest"; the answer
    // comes back later as the "httpresponse" notification.
    static void executeHTTPRequest(const std::string& tag, const std::string& path, const std::string& body);
    static void showAds(int show);
    static void showAd();                 // [showAds], no arguments
    static bool isVideoAdAvailable();     // [isVideoAd]
    static void showVideoAd(int value);
    static void showExitAd();             // [showPauseAds]
    static void updateNotification(int value);  // [setBonusNotification]

    // --- raw HTTP framing (no length limit) ---
    // The whole HTTP/1.1 POST text for the service host and credential of the
    // settings. Line feeds and spaces are removed outside JSON string values.
    static std::string getHTTPRequestData(const std::string& path, const std::string& body);
    // The body of a raw response, taken from its end by the Content-Length
    // count; empty when the header is missing or the count does not fit.
    static std::string parseHTTPData(const std::string& response);
};
