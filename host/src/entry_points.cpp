// The native methods of com.qn.nw.FSAds, found by the JVM under their JNI names.
// The host calls them on the engine's main thread (the desktop host queues its
// answers and the frame hook drains them), and they post their notifications
// synchronously there.
//
// No C++ exception leaves an entry point: each body runs inside guard(), which
// logs and swallows whatever escapes.
#include <jni.h>

#include <exception>
#include <string>

#include "data/game_data.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/notification_center.h"
#include "common/log_mask.h"
#include "host/response_envelope.h"
#include "jni_support.h"

namespace {

template <class Body>
void guard(const char* entry, Body&& body) noexcept {
    try {
        body();
    } catch (const std::exception& e) {
        engine::logAndroid(engine::LogPriority::Error, "JavaInvoke", "%s failed: %s", entry, e.what());
    } catch (...) {
        engine::logAndroid(engine::LogPriority::Error, "JavaInvoke", "%s failed", entry);
    }
}

// Entry points may run before the application has made a director (a host
// racing start-up): the record and the notification centre need one, so the
// call is dropped with a log line.
bool hasEngine(const char* entry) {
    if (engine::Director::exists()) return true;
    engine::logAndroid(engine::LogPriority::Debug, "JavaInvoke", "%s: no engine yet, dropped", entry);
    return false;
}

constexpr const char* kNoAnswer = R"({"status":"error","error":"the host delivered an empty answer","http":0})";

void post(const std::string& name, engine::NotificationCenter::Payload payload) {
    engine::Director::get().notifications().post(name, std::move(payload));
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_qn_nw_FSAds_ApiHTTPResponse(JNIEnv* env, jclass, jstring tag, jstring body) {
    guard("ApiHTTPResponse", [&] {
        const std::string answer = host::jni::toNative(env, body);
        const std::string command = host::jni::toNative(env, tag);
        engine::logDebug("CPP call success: %s", host::logExcerpt(answer).c_str());
        if (!hasEngine("ApiHTTPResponse")) return;
        // Every request ends in one answer: an empty one is a failure, so the
        // screen that waits shows its error instead of waiting for ever.
        std::string envelope = host::makeResponseEnvelope(answer.empty() ? kNoAnswer : answer, command);
        engine::logDebug("httpresponse: %s", host::logExcerpt(envelope).c_str());
        post("httpresponse", std::move(envelope));
    });
}

JNIEXPORT void JNICALL Java_com_qn_nw_FSAds_ApiLoginResult(JNIEnv* env, jclass, jstring uid, jstring pwd,
                                                           jstring pid, jboolean success) {
    guard("ApiLoginResult", [&] {
        if (!hasEngine("ApiLoginResult")) return;
        if (success) {
            gameData* record = gameData::getData();
            record->uid = host::jni::toNative(env, uid);
            record->pwd = host::jni::toNative(env, pwd);  // save() puts it in the secret store
            record->pid = host::jni::toNative(env, pid);
            record->save();
        }
        post("userloggedin", success ? "1" : "0");
    });
}

JNIEXPORT void JNICALL Java_com_qn_nw_FSAds_ApiNetworkConnect(JNIEnv*, jclass, jboolean connected) {
    guard("ApiNetworkConnect", [&] {
        if (hasEngine("ApiNetworkConnect")) post("networkconnection", connected ? "1" : "0");
    });
}

JNIEXPORT void JNICALL Java_com_qn_nw_FSAds_ApiRankUpdate(JNIEnv* env, jclass, jstring rank) {
    guard("ApiRankUpdate", [&] {
        if (hasEngine("ApiRankUpdate")) post("rankupdate", host::jni::toNative(env, rank));
    });
}

JNIEXPORT void JNICALL Java_com_qn_nw_FSAds_ApiStartChallenge(JNIEnv*, jclass, jstring) {
    guard("ApiStartChallenge", [&] {
        if (!hasEngine("ApiStartChallenge")) return;
        gameData::getData()->save();
        post("challengestart", std::nullopt);
    });
}

JNIEXPORT jstring JNICALL Java_com_qn_nw_FSAds_ApiOnBackup(JNIEnv* env, jclass) {
    jstring result = nullptr;
    guard("ApiOnBackup", [&] { result = host::jni::toJava(env, ""); });
    return result;
}

JNIEXPORT void JNICALL Java_com_qn_nw_FSAds_ApiScoreRestore(JNIEnv*, jclass) {}
JNIEXPORT void JNICALL Java_com_qn_nw_FSAds_ApiScoreUpdate(JNIEnv*, jclass) {}
JNIEXPORT void JNICALL Java_com_qn_nw_FSAds_ApiCoinUpdate(JNIEnv*, jclass) {}
JNIEXPORT void JNICALL Java_com_qn_nw_FSAds_ApiMiniGameDisabled(JNIEnv*, jclass) {}

}  // extern "C"
