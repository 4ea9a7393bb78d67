// gridora: the desktop launcher. It links nothing heavy: it reads the options,
// begins the Java VM on a thread of its own, and only then loads the game
// module (and with it the core, SDL and their libraries), so that loading
// runs while the VM starts. The module runs the game and finishes the host's
// start with the VM it is handed (launch_abi.h).
#include <dlfcn.h>
#include <jni.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "host_options.h"
#include "java_vm.h"
#include "launch_abi.h"
#include "options.h"
#include "session_env.h"

namespace {

namespace fs = std::filesystem;

// The folder of this executable: the module sits beside it, the core where the build put it.
fs::path ownFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path(".") : self.parent_path();
}

bool isFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The resource root the engine will use (engine/src/director.cpp reads the same).
std::string resourceRoot() {
    if (const char* env = std::getenv("GRIDORA_RESOURCES"); env && *env) return env;
    return GRIDORA_DEFAULT_RESOURCES;
}

// A VM made on a thread of its own, with the options the module's host start
// would use. Waiting joins the thread; the VM is left attached to no thread.
class VmStart {
public:
    explicit VmStart(host::jvm::Library library, std::vector<std::string> options) {
        m_thread = std::thread([this, library = std::move(library), options = std::move(options)] {
            const host::jvm::VmResult got = host::jvm::obtainVM(library, options);
            if (got.vm) {
                got.vm->DetachCurrentThread();
                m_vm = got.vm;
            } else {
                m_error = got.error;
            }
        });
        m_abi = {.context = this, .wait = &VmStart::waitFor};
    }
    ~VmStart() { join(); }
    VmStart(const VmStart&) = delete;
    VmStart& operator=(const VmStart&) = delete;

    const GridoraPrestartedVM* abi() const { return &m_abi; }

    // Also at the end: the process must not exit while the VM is being made.
    void join() {
        std::lock_guard lock(m_joining);
        if (m_thread.joinable()) m_thread.join();
    }

private:
    static void* waitFor(void* context, const char** error) {
        auto* self = static_cast<VmStart*>(context);
        self->join();
        if (!self->m_vm && error) *error = self->m_error.c_str();
        return self->m_vm;
    }

    std::mutex m_joining;
    std::thread m_thread;
    JavaVM* m_vm = nullptr;
    std::string m_error;
    GridoraPrestartedVM m_abi{};
};

}  // namespace

int main(int argc, char** argv) {
    // Mistakes and --help are answered before anything is loaded or started;
    // the module parses the same line again for the game.
    const auto parsed = desktop::parseOptions(argc, argv);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "gridora: %s\n%s", parsed.error.c_str(), desktop::usage());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(desktop::usage(), stdout);
        return 0;
    }
    if (!parsed.options.headless) desktop::settleSessionEnvironment();

    const fs::path folder = ownFolder();
    const fs::path module = folder / GRIDORA_DESKTOP_MODULE;
    const fs::path core = fs::weakly_canonical(folder / GRIDORA_CORE_RELATIVE);

    // Without the jar or the core the module's own start says why, as before.
    std::unique_ptr<VmStart> vm;
    const std::string jar = host::jvm::defaultJarPath();
    if (!parsed.options.noHost && isFile(jar) && isFile(core)) {
        // libjvm is opened here, before the module: the dynamic loader's lock
        // that loading the module holds would otherwise stall the VM's thread
        // at its first step.
        vm = std::make_unique<VmStart>(
            host::jvm::openLibrary(""),
            host::jvm::hostOptions(jar, {}, core.string(), desktop::hostJvmOptions(resourceRoot())));
    }

    // Lazy binding, as the dynamic loader binds a program at its start; global,
    // so the host class that loads the same core by its path finds this copy.
    void* game = dlopen(module.c_str(), RTLD_LAZY | RTLD_GLOBAL);
    if (!game) {
        const char* why = dlerror();
        std::fprintf(stderr, "gridora: cannot load the game module %s: %s\n", module.c_str(), why ? why : "unknown error");
        return 1;
    }
    void* entry = dlsym(game, "gridora_desktop_main");
    GridoraDesktopMain run = nullptr;
    static_assert(sizeof(run) == sizeof(entry));
    if (entry) std::memcpy(&run, &entry, sizeof(run));  // POSIX: object and function pointers share a form
    if (!run) {
        std::fprintf(stderr, "gridora: %s has no gridora_desktop_main\n", module.c_str());
        return 1;
    }
    const int rc = run(argc, argv, vm ? vm->abi() : nullptr);
    if (vm) vm->join();
    return rc;
}
