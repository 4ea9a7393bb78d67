// JavaHost: the JVM, the host class's start-up, and the frame hook that
// delivers the host's queued answers on the main thread.
#include "host/java_host.h"

#include <dlfcn.h>
#include <jni.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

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

}  // namespace

struct JavaHost::Bridge {
    JavaVM* vm = nullptr;
    jclass hostClass = nullptr;  // global reference
    jmethodID drain = nullptr;
    engine::Director* director = nullptr;
};

std::string JavaHost::defaultJarPath() { return jvm::defaultJarPath(); }

std::string JavaHost::coreLibraryPath() {
    Dl_info info{};
    if (dladdr(&g_marker, &info) == 0 || !info.dli_fname) return {};
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(info.dli_fname, ec);
    return ec ? std::string(info.dli_fname) : absolute.string();
}

namespace {

// What the start needs, read on the caller's thread before any VM exists.
struct Prepared {
    std::string jvmLibrary;
    std::vector<std::string> options;
    std::string dataDir;
    std::function<PrestartedVM()> prestarted;
    std::string error;
};

Prepared prepare(const JavaHostConfig& config) {
    const std::string jar = config.jarPath.empty() ? JavaHost::defaultJarPath() : config.jarPath;
    if (!isFile(jar)) return {.error = "host jar not found: " + (jar.empty() ? std::string("(none built)") : jar)};
    const std::string core = config.coreLibraryPath.empty() ? JavaHost::coreLibraryPath() : config.coreLibraryPath;
    if (!isFile(core)) return {.error = "core library not found: " + core};
    Prepared prepared;
    prepared.jvmLibrary = config.jvmLibraryPath;
    prepared.dataDir = config.dataDir.empty() ? engine::Director::get().config().dataDir : config.dataDir;
    prepared.options = jvm::hostOptions(jar, config.classPath, core, config.jvmOptions);
    prepared.prestarted = config.prestartedVM;
    return prepared;
}

// The VM and the host class, started on the calling thread; the director is not touched.
struct Started {
    JavaVM* vm = nullptr;                      // set once a VM exists, even when the host class failed
    std::unique_ptr<JavaHost::Bridge> bridge;  // null on failure
    std::string error;
};

Started startVM(const Prepared& prepared) {
    JavaVM* vm = nullptr;
    if (prepared.prestarted) {
        const PrestartedVM given = prepared.prestarted();
        if (!given.vm) return {.error = given.error.empty() ? "no Java VM was started" : given.error};
        vm = static_cast<JavaVM*>(given.vm);
    } else {
        const jvm::VmResult obtained = jvm::obtainVM(prepared.jvmLibrary, prepared.options);
        if (!obtained.vm) return {.error = obtained.error};
        vm = obtained.vm;
    }

    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8) == JNI_EDETACHED &&
        vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK)
        return {.error = "cannot attach the starting thread to the Java VM"};
    if (!env) return {.vm = vm, .error = "no JNI environment on the starting thread"};

    // Loading the class runs its static start-up, which loads the core library.
    jni::LocalRef<jclass> local(env, env->FindClass(javaInvoke::kHostClass));
    if (!local) {
        const std::string why = jni::takeException(env);
        return {.vm = vm, .error = std::string("host class ") + javaInvoke::kHostClass + " did not load: " + why};
    }
    auto bridge = std::make_unique<JavaHost::Bridge>();
    bridge->vm = vm;
    bridge->hostClass = static_cast<jclass>(env->NewGlobalRef(local.get()));

    jvalue dir[1];
    jni::LocalRef<jstring> dirText(env, jni::toJava(env, prepared.dataDir));
    dir[0].l = dirText.get();
    callOptional(env, bridge->hostClass, kAttach, kAttachSignature, dir);

    bridge->drain = env->GetStaticMethodID(bridge->hostClass, kDrain, "()V");
    if (!bridge->drain) {
        env->ExceptionClear();
        engine::logDebug("host: %s has no %s(): its answers are not delivered", javaInvoke::kHostClass, kDrain);
    }
    return {.vm = vm, .bridge = std::move(bridge)};
}

}  // namespace

// Registering with the director happens on the thread that began the start:
// the director and its frame hooks belong to that thread.
struct JavaHostLaunch::State {
    std::thread::id owner = std::this_thread::get_id();
    std::thread worker;
    std::shared_future<JavaVM*> vm;  // ready once `started` is set
    Started started;                 // written by the worker before `vm` is ready
    std::mutex finishing;            // guards what follows; complete() runs once
    bool finished = false;
    std::unique_ptr<JavaHost> held;  // until the launch hands it out or ends
    std::string error;
    std::function<void(const std::string&)> report;  // under the lock: must not call back into the launch

    void complete() {
        std::lock_guard lock(finishing);
        if (finished) return;
        finished = true;
        if (worker.joinable()) worker.join();
        jni::setPendingStart({});
        JavaHostStart result = registerStarted();
        held = std::move(result.host);
        error = std::move(result.error);
        if (report) report(error);
    }

    JavaHostStart registerStarted() {
        if (!started.bridge) return {.error = started.error};
        JavaVM* javaVM = started.bridge->vm;
        // The thread that calls the host from now on, attached for good as a
        // plain start leaves it.
        JNIEnv* env = nullptr;
        if (javaVM->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8) == JNI_EDETACHED &&
            javaVM->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK)
            return {.error = "cannot attach the main thread to the Java VM"};
        if (!engine::Director::exists()) return {.error = "no engine director to register the Java VM with"};
        engine::Director& director = engine::Director::get();
        started.bridge->director = &director;
        director.setJavaVM(javaVM);
        return {.host = std::unique_ptr<JavaHost>(new JavaHost(javaVM, std::move(started.bridge)))};
    }
};

JavaHostLaunch::JavaHostLaunch(std::shared_ptr<State> state) : m_state(std::move(state)) {}

JavaHostLaunch::~JavaHostLaunch() {
    if (std::this_thread::get_id() != m_state->owner) {
        // Not the director's thread: nothing is registered, the VM only awaited.
        jni::setPendingStart({});
        std::lock_guard lock(m_state->finishing);
        if (m_state->worker.joinable()) m_state->worker.join();
        return;
    }
    m_state->complete();
    std::unique_ptr<JavaHost> untaken;
    {
        std::lock_guard lock(m_state->finishing);
        untaken = std::move(m_state->held);
    }
}

void JavaHostLaunch::onFinished(std::function<void(const std::string& error)> report) {
    std::lock_guard lock(m_state->finishing);
    // A start that failed before any thread was made is finished already.
    if (m_state->finished) report(m_state->error);
    else m_state->report = std::move(report);
}

JavaHostStart JavaHostLaunch::finish() {
    m_state->complete();
    std::lock_guard lock(m_state->finishing);
    return {.host = std::move(m_state->held), .error = m_state->error};
}

std::unique_ptr<JavaHostLaunch> JavaHost::begin(const JavaHostConfig& config) {
    auto state = std::make_shared<JavaHostLaunch::State>();
    std::unique_ptr<JavaHostLaunch> launch(new JavaHostLaunch(state));
    if (!engine::Director::exists() && config.dataDir.empty()) {
        state->started.error = "no engine director to register the Java VM with";
        state->complete();
        return launch;
    }
    Prepared prepared = prepare(config);
    if (!prepared.error.empty()) {
        state->started.error = prepared.error;
        state->complete();
        return launch;
    }
    std::promise<JavaVM*> ready;
    state->vm = ready.get_future().share();
    // The state outlives the waiting: a waiter holds it, not the launch.
    jni::setPendingStart([weak = std::weak_ptr<JavaHostLaunch::State>(state)]() -> JavaVM* {
        const auto s = weak.lock();
        if (!s) return nullptr;
        if (std::this_thread::get_id() == s->owner) {
            s->complete();
            return engine::Director::exists() ? static_cast<JavaVM*>(engine::Director::get().javaVM()) : nullptr;
        }
        return s->vm.get();
    });
    state->worker = std::thread([s = state.get(), prepared = std::move(prepared), ready = std::move(ready)]() mutable {
        s->started = startVM(prepared);
        // This thread is done with Java: a thread that ends attached leaves a dead Java thread behind.
        if (s->started.vm) s->started.vm->DetachCurrentThread();
        ready.set_value(s->started.bridge ? s->started.vm : nullptr);
    });
    return launch;
}

JavaHostStart JavaHost::start(const JavaHostConfig& config) {
    if (!engine::Director::exists()) return {.error = "no engine director to register the Java VM with"};
    engine::Director& director = engine::Director::get();
    const Prepared prepared = prepare(config);
    if (!prepared.error.empty()) return {.error = prepared.error};
    Started started = startVM(prepared);
    if (!started.bridge) return {.error = started.error};
    JavaVM* vm = started.bridge->vm;
    started.bridge->director = &director;
    director.setJavaVM(vm);
    return {.host = std::unique_ptr<JavaHost>(new JavaHost(vm, std::move(started.bridge)))};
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
