// The launcher's side of the Java host: start it unless told not to, and say
// in one line why the game runs on fallbacks when it cannot be started.
#include "host_start.h"

#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "host/java_host.h"

namespace desktop {
namespace {

class JavaHostHandle : public HostHandle {
public:
    explicit JavaHostHandle(std::unique_ptr<host::JavaHost> h) : m_host(std::move(h)) {}

private:
    std::unique_ptr<host::JavaHost> m_host;
};

}  // namespace

std::unique_ptr<HostHandle> startHost(bool noHost, const std::string& dataDir) {
    if (noHost) {
        engine::logDebug("host: --no-host given; every host call takes its fallback");
        return nullptr;
    }
    // Where the build packages the promotion pictures; the host's
    // "cross_promotion" setting decides whether start-up finds them.
    const std::string promotion = engine::Director::get().files().resourceRoot() + "/promotion";
    auto started = host::JavaHost::start({.dataDir = dataDir, .jvmOptions = {"-Dgridora.promotion.dir=" + promotion}});
    if (!started.host) {
        engine::logDebug("host: no Java host (%s); every host call takes its fallback",
                         started.error.c_str());
        return nullptr;
    }
    return std::make_unique<JavaHostHandle>(std::move(started.host));
}

}  // namespace desktop
