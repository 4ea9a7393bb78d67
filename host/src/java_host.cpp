// JavaHost: the JVM, the host class's start-up, and the frame hook that
// delivers the host's queued answers on the main thread.
#include "host/java_host.h"

#include <dlfcn.h>
#include <jni.h>

#include <cstdlib>
#include <filesystem>

#include "engine/director.h"
#include "engine/log.h"
#include "host/java_invoke.h"
#include "java_vm.h"
#include "jni_support.h"

namespace host {
namespace {

// Desktop-only methods of the host class (the Android host has none of them).
constexpr const char* kAttach = "attach";                  // (data dir): settings, HTTP client, empty queue
constexpr const char* kAttachSignature = "(Ljava/lang/String;)V";
constexpr const char* kDetach = "detach";                  // stops the HTTP client, drops queued answers
constexpr const char* kDrain = "drainCallbacks";           // runs the queued entry-point calls

const char g_marker = 0;  // any object of this library, for dladdr

bool isFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// Calls a static void method of the host class if it has it.
bool callOptional(JNIEnv* env, jclass cls, const char* name, const char* signature, jvalue* args) {
    jmethodID method = env->GetStaticMethodID(cls, name, signature);
    if (!method) {
        env->ExceptionClear();
        return false;
    }
    env->CallStaticVoidMethodA(cls, method, args);
    return !jni::clearException(env, name);
}

// gridora-host.jar -> gridora-host.jsa
std::string classArchivePath(const std::string& jar) {
    std::filesystem::path archive(jar);
    archive.replace_extension(".jsa");
    return archive.string();
}

}  // namespace

struct JavaHost::Bridge {
    JavaVM* vm = nullptr;
    jclass hostClass = nullptr;  // global reference
    jmethodID drain = nullptr;
    engine::Director* director = nullptr;
};

std::string JavaHost::defaultJarPath() {
    if (const char* env = std::getenv("GRIDORA_HOST_JAR"); env && *env) return env;
#ifdef GRIDORA_HOST_JAR
    return GRIDORA_HOST_JAR;
#else
    return {};
#endif
}

std::string JavaHost::coreLibraryPath() {
    Dl_info info{};
    if (dladdr(&g_marker, &info) == 0 || !info.dli_fname) return {};
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(info.dli_fname, ec);
    return ec ? std::string(info.dli_fname) : absolute.string();
}

JavaHostStart JavaHost::start(const JavaHostConfig& config) {
    if (!engine::Director::exists()) return {.error = "no engine director to register the Java VM with"};
    engine::Director& director = engine::Director::get();

    const std::string jar = config.jarPath.empty() ? defaultJarPath() : config.jarPath;
    if (!isFile(jar)) return {.error = "host jar not found: " + (jar.empty() ? std::string("(none built)") : jar)};
    const std::string core = config.coreLibraryPath.empty() ? coreLibraryPath() : config.coreLibraryPath;
    if (!isFile(core)) return {.error = "core library not found: " + core};
    const std::string dataDir = config.dataDir.empty() ? director.config().dataDir : config.dataDir;

    std::string classPath = jar;
    for (const auto& entry : config.classPath) classPath += ":" + entry;
    std::vector<std::string> options = {
        "-Djava.class.path=" + classPath,
        "-Dgridora.core.library=" + core,
        "-Xrs",  // leave SIGINT and SIGTERM to the game
        // A small host: the serial collector and the quick compiler start
        // faster and use less memory than the server defaults.
        "-XX:+UseSerialGC",
        "-XX:TieredStopAtLevel=1",
        "-XX:-UsePerfData",
        // The JVM's default ceiling is a quarter of the machine's memory. Answers
        // are read into a buffer no larger than the answer limit (at most 8 MiB),
        // so a few in flight fit in this.
        "-Xmx64m",
    };
    // The class-data archive made at build time beside the jar: mapping it
    // saves parsing the start-up classes. "auto" falls back to none when it
    // does not match this JVM.
    if (const std::string archive = classArchivePath(jar); isFile(archive)) {
        options.push_back("-XX:SharedArchiveFile=" + archive);
        options.push_back("-Xshare:auto");
    }
    options.insert(options.end(), config.jvmOptions.begin(), config.jvmOptions.end());

    const jvm::VmResult obtained = jvm::obtainVM(config.jvmLibraryPath, options);
    if (!obtained.vm) return {.error = obtained.error};
    JavaVM* vm = obtained.vm;

    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8) == JNI_EDETACHED &&
        vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK)
        return {.error = "cannot attach the main thread to the Java VM"};
    if (!env) return {.error = "no JNI environment on the main thread"};

    // Loading the class runs its static start-up, which loads the core library.
    jni::LocalRef<jclass> local(env, env->FindClass(javaInvoke::kHostClass));
    if (!local) {
        const std::string why = jni::takeException(env);
        return {.error = std::string("host class ") + javaInvoke::kHostClass + " did not load: " + why};
    }
    auto bridge = std::make_unique<Bridge>();
    bridge->vm = vm;
    bridge->director = &director;
    bridge->hostClass = static_cast<jclass>(env->NewGlobalRef(local.get()));

    jvalue dir[1];
    jni::LocalRef<jstring> dirText(env, jni::toJava(env, dataDir));
    dir[0].l = dirText.get();
    callOptional(env, bridge->hostClass, kAttach, kAttachSignature, dir);

    bridge->drain = env->GetStaticMethodID(bridge->hostClass, kDrain, "()V");
    if (!bridge->drain) {
        env->ExceptionClear();
        engine::logDebug("host: %s has no %s(): its answers are not delivered", javaInvoke::kHostClass, kDrain);
    }

    director.setJavaVM(vm);
    return {.host = std::unique_ptr<JavaHost>(new JavaHost(vm, std::move(bridge)))};
}

JavaHost::JavaHost(void* vm, std::unique_ptr<Bridge> bridge) : m_vm(vm), m_bridge(std::move(bridge)) {
    if (!m_bridge->drain) return;
    Bridge* b = m_bridge.get();
    m_hook = b->director->addFrameHook([b] {
        JNIEnv* env = javaInvoke::getJNIEnv();
        if (!env) return;
        env->CallStaticVoidMethod(b->hostClass, b->drain);
        jni::clearException(env, kDrain);
    });
}

JavaHost::~JavaHost() {
    const bool sameDirector = engine::Director::exists() && &engine::Director::get() == m_bridge->director;
    if (sameDirector) {
        if (m_hook) m_bridge->director->removeFrameHook(m_hook);
        if (m_bridge->director->javaVM() == m_vm) m_bridge->director->setJavaVM(nullptr);
    }
    JNIEnv* env = nullptr;
    if (m_bridge->vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8) == JNI_OK && env) {
        callOptional(env, m_bridge->hostClass, kDetach, "()V", nullptr);
        env->DeleteGlobalRef(m_bridge->hostClass);
    }
}

}  // namespace host
