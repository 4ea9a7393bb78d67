// What the launcher sets in its environment before a window starts: never a
// variable that is set, a Compose cache only where Xlib would write one, and
// the session bus marked absent only where autolaunching it could not work.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "session_env.h"

namespace {

using Vars = std::vector<std::pair<std::string, std::string>>;

// One made-up session. A variable missing from env is unset, files lists the only paths that
// exist, and expected is compared as a vector, so the order of the variables counts too.
struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::set<std::string> files;
    bool root;
    Vars expected;
};

// Runs the launcher's decision on a made-up session instead of the real machine. The probe refers
// to the case and hands out pointers into its strings, so the case must outlive the call.
Vars settle(const Case& c) {
    const desktop::SessionProbe probe{
        .env = [&c](const char* name) -> const char* {
            // An unset variable must come back as null, as from getenv, and not as an empty
            // string.
            const auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        },
        .exists = [&c](const std::string& path) { return c.files.count(path) > 0; },
        .root = c.root,
    };
    return desktop::sessionEnvironment(probe);
}

// The baseline has a home and a path but no cache and no bus, so on its own it yields both
// variables.
const std::map<std::string, std::string> kUser = {{"HOME", "/home/p"}, {"PATH", "/usr/bin:/bin"}};

// Takes the map by value, so the shared baseline stays as it is. A key already there is replaced,
// which is how a row gives its own PATH.
std::map<std::string, std::string> with(std::map<std::string, std::string> env,
                                        std::initializer_list<std::pair<const std::string, std::string>> more) {
    for (const auto& [k, v] : more) env[k] = v;
    return env;
}

TEST(SessionEnvironment, TableOfSessions) {
    const Vars both = {{"XCOMPOSECACHE", "/home/p/.cache/gridora/compose"}, {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}};
    // Rows change one condition at a time, so a failure points at one rule. For the empty path
    // entry, "/usr/bin::/bin" has nothing between its colons; that part is looked up as
    // "./dbus-launch", which exists in that row, so the bus variable is left alone.
    const std::vector<Case> cases = {
        {"a bare display (Xvfb, ssh -X): both", kUser, {}, false, both},
        {"XDG_CACHE_HOME is where the cache goes", with(kUser, {{"XDG_CACHE_HOME", "/c"}}), {}, false,
         {{"XCOMPOSECACHE", "/c/gridora/compose"}, {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}}},
        {"a cache the player chose is kept", with(kUser, {{"XCOMPOSECACHE", "/mine"}}), {}, false,
         {{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}}},
        {"Xlib's own ~/.compose-cache is kept", kUser, {"/home/p/.compose-cache"}, false,
         {{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}}},
        {"root: Xlib writes no cache", kUser, {}, true, {{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}}},
        {"no home and no cache folder: no cache", {{"PATH", "/usr/bin"}}, {}, false,
         {{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}}},
        {"a session bus address is kept", with(kUser, {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1/bus"}}),
         {}, false, {{"XCOMPOSECACHE", "/home/p/.cache/gridora/compose"}}},
        {"a bus socket in the runtime folder is used by libdbus", with(kUser, {{"XDG_RUNTIME_DIR", "/run/user/1"}}),
         {"/run/user/1/bus"}, false, {{"XCOMPOSECACHE", "/home/p/.cache/gridora/compose"}}},
        {"a runtime folder without a bus is no bus", with(kUser, {{"XDG_RUNTIME_DIR", "/run/user/1"}}), {}, false,
         both},
        {"dbus-launch on the path could autolaunch a bus", kUser, {"/bin/dbus-launch"}, false,
         {{"XCOMPOSECACHE", "/home/p/.cache/gridora/compose"}}},
        {"an empty path entry is the current folder", with(kUser, {{"PATH", "/usr/bin::/bin"}}), {"./dbus-launch"},
         false, {{"XCOMPOSECACHE", "/home/p/.cache/gridora/compose"}}},
        {"no PATH: the current folder only", {{"HOME", "/home/p"}}, {}, false, both},
        {"everything set: nothing changes",
         with(kUser, {{"XCOMPOSECACHE", "/x"}, {"DBUS_SESSION_BUS_ADDRESS", "unix:abstract=b"}}), {}, false, {}},
    };
    // The row's description is printed on failure, as the loop gives no other hint of which case
    // broke.
    for (const auto& c : cases) EXPECT_EQ(settle(c), c.expected) << c.what;
}

}  // namespace
