#include "session_env.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace desktop {
namespace {

std::string nonEmpty(const char* value) { return value && *value ? std::string(value) : std::string(); }

// $XDG_CACHE_HOME/gridora/compose, else ~/.cache/gridora/compose; empty without either.
std::string composeCacheDir(const SessionProbe& probe) {
    if (const std::string xdg = nonEmpty(probe.env("XDG_CACHE_HOME")); !xdg.empty()) return xdg + "/gridora/compose";
    if (const std::string home = nonEmpty(probe.env("HOME")); !home.empty()) return home + "/.cache/gridora/compose";
    return {};
}

bool dbusLaunchOnPath(const SessionProbe& probe) {
    const std::string path = nonEmpty(probe.env("PATH"));
    std::string_view rest = path;
    while (true) {
        const size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        // An empty entry is the current folder, as execvp reads it.
        if (probe.exists((dir.empty() ? std::string(".") : std::string(dir)) + "/dbus-launch")) return true;
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace

std::vector<std::pair<std::string, std::string>> sessionEnvironment(const SessionProbe& probe) {
    std::vector<std::pair<std::string, std::string>> set;
    // ~/.compose-cache is Xlib's own default place: a player who made it keeps it.
    const std::string home = nonEmpty(probe.env("HOME"));
    const bool ownCache = !home.empty() && probe.exists(home + "/.compose-cache");
    if (!probe.root && !probe.env("XCOMPOSECACHE") && !ownCache) {
        if (std::string dir = composeCacheDir(probe); !dir.empty()) set.emplace_back("XCOMPOSECACHE", std::move(dir));
    }
    // libdbus finds a session bus in the variable, then at $XDG_RUNTIME_DIR/bus,
    // and only then autolaunches one; "disabled:" is an address of no transport.
    const std::string runtime = nonEmpty(probe.env("XDG_RUNTIME_DIR"));
    const bool busSocket = !runtime.empty() && probe.exists(runtime + "/bus");
    if (!probe.env("DBUS_SESSION_BUS_ADDRESS") && !busSocket && !dbusLaunchOnPath(probe))
        set.emplace_back("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    return set;
}

void settleSessionEnvironment() {
    const SessionProbe probe{
        .env = [](const char* name) -> const char* { return std::getenv(name); },
        .exists =
            [](const std::string& path) {
                std::error_code ec;
                return std::filesystem::exists(path, ec);
            },
        .root = geteuid() == 0,
    };
    for (const auto& [name, value] : sessionEnvironment(probe)) {
        if (name == "XCOMPOSECACHE") {
            // Xlib keeps no cache in a folder others can write to.
            std::error_code ec;
            std::filesystem::create_directories(value, ec);
            if (ec || chmod(value.c_str(), 0700) != 0) continue;
        }
        setenv(name.c_str(), value.c_str(), 0);
    }
}

}  // namespace desktop
