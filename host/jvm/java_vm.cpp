// libjvm is opened with dlopen instead of being linked, so the core loads on a
// machine without a JDK; the game then runs on with the host's fallbacks.
#include "java_vm.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace host::jvm {
namespace {

std::vector<std::string> candidates(const std::string& explicitPath) {
    std::vector<std::string> paths;
    if (!explicitPath.empty()) return {explicitPath};
    if (const char* env = std::getenv("GRIDORA_LIBJVM"); env && *env) paths.emplace_back(env);
    if (const char* home = std::getenv("JAVA_HOME"); home && *home)
        paths.push_back(std::string(home) + "/lib/server/libjvm.so");
#ifdef GRIDORA_LIBJVM
    paths.emplace_back(GRIDORA_LIBJVM);
#endif
    return paths;
}

template <class Fn>
Fn symbol(void* library, const char* name) {
    void* address = dlsym(library, name);
    Fn fn = nullptr;
    static_assert(sizeof(fn) == sizeof(address));
    std::memcpy(&fn, &address, sizeof(fn));  // POSIX: object and function pointers share a form
    return fn;
}

bool isFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// gridora-host.jar -> gridora-host.jsa
std::string classArchivePath(const std::string& jar) {
    std::filesystem::path archive(jar);
    archive.replace_extension(".jsa");
    return archive.string();
}

}  // namespace

std::string defaultJarPath() {
    if (const char* env = std::getenv("GRIDORA_HOST_JAR"); env && *env) return env;
#ifdef GRIDORA_HOST_JAR
    return GRIDORA_HOST_JAR;
#else
    return {};
#endif
}

std::vector<std::string> hostOptions(const std::string& jar, const std::vector<std::string>& classPath,
                                     const std::string& coreLibrary, const std::vector<std::string>& extra) {
    std::string path = jar;
    for (const auto& entry : classPath) path += ":" + entry;
    std::vector<std::string> options = {"-Djava.class.path=" + path, "-Dgridora.core.library=" + coreLibrary};
    for (auto& option : tuningOptions()) options.push_back(std::move(option));
    // The class-data archive made at build time beside the jar: mapping it
    // saves parsing the start-up classes. "auto" falls back to none when it
    // does not match this JVM.
    if (const std::string archive = classArchivePath(jar); isFile(archive)) {
        options.push_back("-XX:SharedArchiveFile=" + archive);
        options.push_back("-Xshare:auto");
    }
    options.insert(options.end(), extra.begin(), extra.end());
    return options;
}

std::vector<std::string> tuningOptions() {
    return {
        "-Xrs",  // leave SIGINT and SIGTERM to the game
        // G1, not the serial collector that starts a little faster on its own:
        // only G1 maps the archived heap of a class-data archive (interned
        // strings, the module graph), which saves more than it costs.
        "-XX:+UseG1GC",
        "-XX:TieredStopAtLevel=1",  // the quick compiler alone: a small host
        "-XX:-UsePerfData",
        // The JVM's default ceiling is a quarter of the machine's memory. Answers
        // are read into a buffer no larger than the answer limit (at most 8 MiB),
        // so a few in flight fit in this. The archive is made with the same
        // ceiling, so its heap maps without relocation.
        "-Xmx64m",
    };
}

Library openLibrary(const std::string& libraryPath) {
    // A JVM may already be loaded (the process was started by java, or an earlier start).
    void* library = RTLD_DEFAULT;
    auto created = symbol<Library::CreatedFn>(library, "JNI_GetCreatedJavaVMs");
    std::string tried;
    if (!created) {
        library = nullptr;
        for (const auto& path : candidates(libraryPath)) {
            std::error_code ec;
            if (!std::filesystem::exists(path, ec)) {
                tried += (tried.empty() ? "" : ", ") + path + " (missing)";
                continue;
            }
            library = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
            if (library) break;
            const char* why = dlerror();
            tried += (tried.empty() ? "" : ", ") + path + " (" + (why ? why : "cannot open") + ")";
        }
        if (!library) return {.error = "no loadable libjvm" + (tried.empty() ? std::string() : ": " + tried)};
        created = symbol<Library::CreatedFn>(library, "JNI_GetCreatedJavaVMs");
    }
    auto create = symbol<Library::CreateFn>(library, "JNI_CreateJavaVM");
    if (!created || !create) return {.error = "libjvm lacks the JNI invocation functions"};
    return {.create = create, .created = created};
}

VmResult obtainVM(const Library& library, const std::vector<std::string>& options) {
    if (!library.create || !library.created) return {.error = library.error};
    JavaVM* existing = nullptr;
    jsize count = 0;
    if (library.created(&existing, 1, &count) == JNI_OK && count > 0) return {.vm = existing, .created = false};

    std::vector<JavaVMOption> jvmOptions(options.size());
    for (size_t i = 0; i < options.size(); ++i) {
        jvmOptions[i].optionString = const_cast<char*>(options[i].c_str());  // JNI's type is not const
        jvmOptions[i].extraInfo = nullptr;
    }
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(jvmOptions.size());
    args.options = jvmOptions.data();
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    const jint rc = library.create(&vm, reinterpret_cast<void**>(&env), &args);
    if (rc != JNI_OK || !vm) return {.error = "JNI_CreateJavaVM failed (" + std::to_string(rc) + ")"};
    return {.vm = vm, .created = true};
}

VmResult obtainVM(const std::string& libraryPath, const std::vector<std::string>& options) {
    return obtainVM(openLibrary(libraryPath), options);
}

}  // namespace host::jvm
