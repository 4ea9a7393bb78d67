// Command-line options of the desktop launcher.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace desktop {

struct Options {
    bool headless = false;
    bool noHost = false;
    bool help = false;
    std::string dataDir;  // empty: the XDG data folder
    std::optional<uint32_t> seed;
    std::optional<int> frames;
    std::optional<int> autoplay;
    std::optional<double> windowScale;  // the window at 800 × 1280 times this
    std::string script;
    std::string screenshot;
    std::string dumpScene;
    std::string record;  // the session's input as a script, written at exit
    // A service request sent once at start (bridge check): path and JSON body.
    std::string requestPath;
    std::string requestBody;
    // A screen pushed over the game once it is up: "leaderboard", "coinstore" or "challenges".
    std::string open;
};

struct ParseResult {
    Options options;
    std::string error;  // empty on success
};

ParseResult parseOptions(int argc, char** argv);
const char* usage();
// $XDG_DATA_HOME/gridora, else ~/.local/share/gridora.
std::string defaultDataDir();

}  // namespace desktop
