// javaInvoke's helpers: the calling thread's JNI environment, the host class,
// method lookup, and text replacement. Nothing is cached between calls.
#include "host/java_invoke.h"

#include <jni.h>

#include "engine/log.h"
#include "jni_support.h"

namespace {

// Gets from the calling thread to a callable static method of the host class. getStaticMethodInfo
// chains the steps: getJNIEnv finds the VM and attaches the thread if needed, getClassID loads the
// class, and the method ID completes the JniMethodInfo. A caller then invokes the method and hands
// the info to releaseMethodInfo, all on one thread, because the environment and the class
// reference are valid only there.
constexpr jint kJniVersion = 0x00010004;  // JNI 1.4
constexpr const char* kTag = "JavaInvoke";

// A thread we attached is detached when it ends: a thread that exits while
// attached leaves a dead Java thread behind in the VM.
struct AttachedThread {
    JavaVM* vm = nullptr;
    ~AttachedThread() {
        if (vm) vm->DetachCurrentThread();
    }
};
// Stays null on a thread that was already attached when it came here, so such a thread is not
// detached behind its owner's back.
thread_local AttachedThread t_attached;

}  // namespace

JNIEnv_* javaInvoke::getJNIEnv() {
    // May block: while a host start is under way, registeredVM() waits for its outcome.
    JavaVM* vm = host::jni::registeredVM();
    if (!vm) {
        engine::logAndroid(engine::LogPriority::Debug, kTag,
                           "JNI environment unavailable: no Java VM is registered");
        return nullptr;
    }
    JNIEnv* env = nullptr;
    const jint result = vm->GetEnv(reinterpret_cast<void**>(&env), kJniVersion);
    switch (result) {
        case JNI_OK:
            return env;
        case JNI_EDETACHED:
            if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) < 0) {
                engine::logAndroid(engine::LogPriority::Debug, kTag,
                                   "Failed to get the environment using AttachCurrentThread()");
                return nullptr;
            }
            // Set only after a successful attach; this arms the detach at thread exit.
            t_attached.vm = vm;
            return env;
        case JNI_EVERSION:
            engine::logAndroid(engine::LogPriority::Debug, kTag, "JNI interface version 1.4 not supported");
            [[fallthrough]];
        default:
            engine::logAndroid(engine::LogPriority::Debug, kTag, "Failed to get the environment using GetEnv()");
            return nullptr;
    }
}

_jclass* javaInvoke::getClassID(JNIEnv_* env) {
    if (!env) return nullptr;
    // With no Java caller on the stack, FindClass searches the system class loader, so the class
    // must be on the class path.
    jclass cls = env->FindClass(kHostClass);
    if (!cls) {
        env->ExceptionClear();  // the NoClassDefFoundError would poison every later call
        engine::logAndroid(engine::LogPriority::Debug, kTag, "Failed to find class of %s", kHostClass);
    }
    return cls;
}

// On success the caller owns info.classID, a local reference. On failure info is left unchanged
// and nothing needs releasing.
bool javaInvoke::getStaticMethodInfo(JniMethodInfo& info, const char* methodName, const char* signature) {
    JNIEnv* env = getJNIEnv();
    if (!env) return false;
    jclass cls = getClassID(env);
    if (!cls) return false;
    jmethodID method = env->GetStaticMethodID(cls, methodName, signature);
    if (!method) {
        env->ExceptionClear();  // NoSuchMethodError
        env->DeleteLocalRef(cls);
        engine::logAndroid(engine::LogPriority::Debug, kTag, "Failed to find static method id of %s", methodName);
        return false;
    }
    info.env = env;
    info.classID = cls;
    info.methodID = method;
    return true;
}

void javaInvoke::replaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // Steps past the inserted text, so a replacement containing `from` cannot loop forever:
        // "a" to "aa" turns "aba" into "aabaa". Text joined by a removal is not searched again:
        // removing "ab" from "aabb" leaves "ab".
        pos += to.size();
    }
}

// The method must have been looked up with two int parameters, since JNI reads the argument array
// by the method's signature. The info stays owned by the caller.
void javaInvoke::callStaticVoidMethod(const JniMethodInfo& info, int first, int second) {
    if (!info.env || !info.classID || !info.methodID) return;
    jvalue args[2];
    args[0].i = first;
    args[1].i = second;
    info.env->CallStaticVoidMethodA(info.classID, info.methodID, args);
    host::jni::clearException(info.env, "static method call");
}

void javaInvoke::releaseMethodInfo(JniMethodInfo& info) {
    if (info.env && info.classID) info.env->DeleteLocalRef(info.classID);
    // Emptying the info makes a second release do nothing and a later callStaticVoidMethod return
    // early.
    info = {};
}
