// Command-line parsing for the launcher: strict, with one clear message per
// mistake, so scripts and CI fail loudly instead of running the wrong thing.
#include "options.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace desktop {
namespace {

// Below this the board is unreadable; above it no screen holds the window.
constexpr double kMinWindowScale = 0.1;
// Both ends are allowed: "0.1" parses to the same double as the literal. The usage text and the
// error message below repeat these bounds as plain text, so change all of them together.
constexpr double kMaxWindowScale = 4.0;

// True only when the whole text is one number that fits T. "12x" fails because parsing stops at
// the x, and the empty text, " 5" and "+5" fail because from_chars skips no blanks and takes no
// plus sign. After false `out` may still hold a value (12 for "12x"), so callers use it only after
// true.
template <class T>
bool parseNumber(const char* text, T& out) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end;
}

}  // namespace

const char* usage() {
    return "usage: gridora [options]\n"
           "  --headless          no window; virtual clock at the frame interval, as fast as it runs\n"
           "  --data-dir DIR      stores and the host's file folder (default: XDG data folder)\n"
           "  --seed N            seed the random source (reproducible games)\n"
           "  --frames N          run N frames, then exit (after the script, if any)\n"
           "  --script FILE       run an input script, exit at its end\n"
           "  --autoplay N        a bot plays N games through real touches\n"
           "  --window-scale F    the window at 800 x 1280 times F (0.1 to 4); default: fit the screen\n"
           "  --screenshot FILE   write a PNG of the last frame\n"
           "  --dump-scene FILE   write the running scene's node tree as JSON at exit\n"
           "  --record FILE       write the session's input as a script at exit (replay: --script, same --seed)\n"
           "  --no-host           no Java VM: every host call takes its fallback\n"
           "  --request PATH JSON send one service request through the host at start (tag \"request\")\n"
           "  --open SCREEN       once the game is up, open leaderboard, coinstore or challenges\n"
           "  --help              this text\n";
}

// A variable that is set but empty counts as unset. With neither variable the folder is relative
// to the working directory.
std::string defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/gridora";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/gridora";
    return "gridora-data";
}

// Stops at the first mistake, with the options read so far left in the result, so callers test
// `error` before they use them. A repeated option overwrites the earlier one: `--seed 1 --seed 2`
// gives 2. `--help` does not end the parsing, so a mistake after it is still reported.
ParseResult parseOptions(int argc, char** argv) {
    ParseResult r;
    Options& o = r.options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument by moving `i` past it, whatever it looks like: `--script
        // --headless` names a file "--headless". At the end of the line it sets the error and
        // returns null, so callers only have to skip their assignment.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                r.error = arg + " needs " + what;
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--no-host") {
            o.noHost = true;
        } else if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--data-dir") {
            if (const char* v = value("a folder")) {
                // The empty text is refused because an empty dataDir stands for the default folder
                // after the loop.
                if (*v == '\0') r.error = "--data-dir needs a folder, not the empty text";
                else o.dataDir = v;
            }
        } else if (arg == "--window-scale") {
            double f = 0;
            if (const char* v = value("a number")) {
                // from_chars also reads "nan" and "inf"; the two comparisons turn them away, as
                // any comparison with NaN is false.
                if (parseNumber(v, f) && f >= kMinWindowScale && f <= kMaxWindowScale) o.windowScale = f;
                else r.error = "--window-scale needs a number from 0.1 to 4, not '" + std::string(v) + "'";
            }
        } else if (arg == "--script") {
            if (const char* v = value("a file")) o.script = v;
        } else if (arg == "--screenshot") {
            if (const char* v = value("a file")) o.screenshot = v;
        } else if (arg == "--dump-scene") {
            if (const char* v = value("a file")) o.dumpScene = v;
        } else if (arg == "--record") {
            if (const char* v = value("a file")) o.record = v;
        } else if (arg == "--request") {
            const char* path = value("a path and a JSON body");
            // The body is asked for only when there was a path; otherwise the second call would
            // replace the first error with its own.
            const char* body = path ? value("a JSON body") : nullptr;
            if (path && body) {
                o.requestPath = path;
                o.requestBody = body;
            }
        } else if (arg == "--open") {
            if (const char* v = value("leaderboard, coinstore or challenges")) {
                const std::string screen = v;
                // The name has to be checked here, since modeOf quietly maps an unknown one to the
                // leaderboard's mode.
                if (screen == "leaderboard" || screen == "coinstore" || screen == "challenges") o.open = screen;
                else r.error = "--open takes leaderboard, coinstore or challenges, not '" + screen + "'";
            }
        } else if (arg == "--seed") {
            // The unsigned type sets the range: "-1" fails because from_chars takes a minus only
            // for signed types, and 4294967296 fails as out of range.
            uint32_t n = 0;
            if (const char* v = value("a number")) {
                if (parseNumber(v, n)) o.seed = n;
                else r.error = "--seed needs a number from 0 to 4294967295, not '" + std::string(v) + "'";
            }
        } else if (arg == "--frames" || arg == "--autoplay") {
            int n = 0;
            if (const char* v = value("a number")) {
                // `n` is signed, so "-5" parses and has to be refused by the second test. 0 is
                // kept as a value and differs from the option being absent.
                if (!parseNumber(v, n) || n < 0) r.error = arg + " needs a whole number of 0 or more, not '" + v + "'";
                else if (arg == "--frames") o.frames = n;
                else o.autoplay = n;
            }
        } else {
            r.error = "unknown option '" + arg + "'";
        }
        // Tested after every option, so a later argument cannot overwrite the first message.
        if (!r.error.empty()) return r;
    }
    if (o.dataDir.empty()) o.dataDir = defaultDataDir();
    return r;
}

}  // namespace desktop
