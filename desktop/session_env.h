// The launcher's own environment, settled before any thread or library reads
// it: two things the desktop's libraries would otherwise do at every start of
// a window.
//  - Xlib parses the locale's Compose file (half a megabyte, about 15 ms) when
//    SDL opens the input method. With XCOMPOSECACHE naming an owner-only
//    folder, Xlib keeps the parsed table there and later starts map it; the
//    compose sequences are the same. Xlib writes no cache for root.
//  - With no session bus, libdbus would fork `dbus-launch --autolaunch` when
//    SDL looks for the screensaver and input-method services. Where no
//    dbus-launch exists that fork can only fail, so the bus is marked absent.
// A variable already set is never changed.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace desktop {

struct SessionProbe {
    std::function<const char*(const char*)> env;      // getenv
    std::function<bool(const std::string&)> exists;   // a file or folder at this path
    bool root = false;                                // effective user id 0
};

// (variable, value) pairs to set.
std::vector<std::pair<std::string, std::string>> sessionEnvironment(const SessionProbe& probe);

// Sets them in this process (a window run only), making the compose cache's
// folder owner-only. Before any thread is started.
void settleSessionEnvironment();

}  // namespace desktop
