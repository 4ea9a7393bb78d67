// Starting the desktop Java host in this process: a JVM whose class path holds
// the host jar, the core library handed to com.qn.nw.FSAds so the JVM binds the
// Java_com_qn_nw_FSAds_* entry points by name, the VM registered with the
// director, and a frame hook that drains the host's answer queue on the main
// thread (the thread that steps the director).
//
//   auto started = host::JavaHost::start({});
//   if (!started.host) engine::logDebug("no Java host: %s", started.error.c_str());
//
// JavaHost::begin does the same start on a thread of its own (JavaHostLaunch).
//
// A process can hold one JVM, ever: a second start adopts the VM that exists
// (its class path cannot change). The VM is never destroyed: DestroyJavaVM
// waits for every non-daemon Java thread and may hang the exit, and no JVM can
// be created again afterwards. Dropping the JavaHost unregisters the hook and
// the VM and stops the host's HTTP client; the VM itself lives until exit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {

// A VM that is being made elsewhere with jvm::hostOptions for this config (the
// desktop launcher starts it before it loads the core): the start waits for
// it instead of making one. No VM and an error: the start fails with it.
struct PrestartedVM {
    void* vm = nullptr;  // JavaVM*, detached from every thread
    std::string error;
};

struct JavaHostConfig {
    std::string jarPath;                  // empty: GRIDORA_HOST_JAR, else the jar built with the core
    std::vector<std::string> classPath;   // further class path entries, after the jar
    std::string coreLibraryPath;          // empty: the loaded core library (found with dladdr)
    std::string dataDir;                  // empty: the director's data folder
    std::string jvmLibraryPath;           // empty: GRIDORA_LIBJVM, $JAVA_HOME/lib/server, then the build's JDK
    std::vector<std::string> jvmOptions;  // extra options, e.g. "-Xmx64m"
    std::function<PrestartedVM()> prestartedVM;  // empty: the start makes the VM (or adopts the process's)
};

class JavaHost;

// Exactly one of the two is set.
struct JavaHostStart {
    std::unique_ptr<JavaHost> host;
    std::string error;
};

// A start under way: JavaHost::begin creates the VM and starts the host class
// on a thread of its own, so the caller's own start-up (window, pictures) runs
// meanwhile. The first host call waits for it; on the thread that began it,
// that call also finishes the start (registers the VM and the frame hook with
// the director), so the call gets the same answer as after a plain start. On
// another thread a call only waits. A failed start leaves every host call its
// fallback, as when no host was started.
//
//   auto launch = host::JavaHost::begin(config);   // before the window is made
//   ...                                            // host calls may come here
//   auto started = launch->finish();               // on the same thread
class JavaHostLaunch {
public:
    ~JavaHostLaunch();  // finishes the start if nobody did, then drops its host
    JavaHostLaunch(const JavaHostLaunch&) = delete;
    JavaHostLaunch& operator=(const JavaHostLaunch&) = delete;

    // Called once when the start is finished (by a host call or finish()), on
    // the thread that began it, with the error (empty: the host is up); at
    // once when it failed before its thread was made (no jar, no core library).
    void onFinished(std::function<void(const std::string& error)> report);
    // Waits for the start and registers it. The first call takes the host;
    // later ones give only the error, if any. Thread that began it only.
    JavaHostStart finish();

private:
    friend class JavaHost;
    struct State;
    explicit JavaHostLaunch(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

class JavaHost {
public:
    // Needs a director (the VM and the hook are registered with it).
    static JavaHostStart start(const JavaHostConfig& config);
    // The same start on a thread of its own. Needs a director too (read at
    // once when config.dataDir is empty; registered with at finish).
    static std::unique_ptr<JavaHostLaunch> begin(const JavaHostConfig& config);
    ~JavaHost();
    JavaHost(const JavaHost&) = delete;
    JavaHost& operator=(const JavaHost&) = delete;

    void* javaVM() const { return m_vm; }
    bool drainsCallbacks() const { return m_hook != 0; }  // false when the host class has no queue

    // The host jar this build would use (GRIDORA_HOST_JAR wins); the test jars sit beside it.
    static std::string defaultJarPath();
    // The file of the shared library that holds this code.
    static std::string coreLibraryPath();

    struct Bridge;

private:
    friend class JavaHostLaunch;
    JavaHost(void* vm, std::unique_ptr<Bridge> bridge);
    void* m_vm;
    std::unique_ptr<Bridge> m_bridge;
    uint64_t m_hook = 0;
};

}  // namespace host
