// The launcher's side of the Java host: begin it unless told not to, and say
// in one line why the game runs on fallbacks when it cannot be started.
#include "host_start.h"

#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "host/java_host.h"
#include "host_options.h"
#include "launch_abi.h"

namespace desktop {
namespace {

class JavaHostHandle : public HostHandle {
public:
    explicit JavaHostHandle(std::unique_ptr<host::JavaHostLaunch> launch) : m_launch(std::move(launch)) {
        // Whoever finishes first (a host call or finish()), the outcome is logged once.
        m_launch->onFinished([](const std::string& error) {
            if (!error.empty())
                engine::logDebug("host: no Java host (%s); every host call takes its fallback", error.c_str());
        });
    }
    ~JavaHostHandle() override {
        m_host.reset();
        m_launch.reset();  // drops a host nobody took
    }

    void finish() override {
        if (auto started = m_launch->finish(); started.host) m_host = std::move(started.host);
    }

private:
    std::unique_ptr<host::JavaHostLaunch> m_launch;
    std::unique_ptr<host::JavaHost> m_host;
};

}  // namespace

std::unique_ptr<HostHandle> beginHost(bool noHost, const std::string& dataDir, const GridoraPrestartedVM* prestarted) {
    if (noHost) {
        engine::logDebug("host: --no-host given; every host call takes its fallback");
        return nullptr;
    }
    host::JavaHostConfig config{.dataDir = dataDir,
                                .jvmOptions = hostJvmOptions(engine::Director::get().files().resourceRoot())};
    if (prestarted) {
        config.prestartedVM = [prestarted]() -> host::PrestartedVM {
            const char* error = nullptr;
            void* vm = prestarted->wait(prestarted->context, &error);
            return {.vm = vm, .error = vm ? std::string() : std::string(error ? error : "")};
        };
    }
    return std::make_unique<JavaHostHandle>(host::JavaHost::begin(config));
}

}  // namespace desktop
