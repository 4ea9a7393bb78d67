// gridora: the desktop launcher. Creates the engine (a window, or headless
// with a virtual clock), the Java host unless told not to, and the game's
// application delegate; then runs the window loop or the headless runner.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/app_delegate.h"
#include "engine/application.h"
#include "engine/director.h"
#include "engine/log.h"
#include "game/autoplay.h"
#include "host/java_invoke.h"
#include "host_start.h"
#include "open_screen.h"
#include "options.h"
#include "runner.h"
#include "script.h"

namespace {

// The division is done in float and then widened, so this is the float nearest to 1/60, not the
// slightly different double 1.0 / 60.
constexpr double kFrameInterval = static_cast<double>(1.0f / 60.0f);
// A plain headless run without frames, script or autoplay shows two seconds.
constexpr int kDefaultHeadlessFrames = 120;

// Binary mode keeps the bytes as they are. `out` is untouched when the file cannot be opened; an
// empty file still gives true and an empty text, since the failbit set by inserting nothing does
// not affect s.str().
bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    auto parsed = desktop::parseOptions(argc, argv);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "gridora: %s\n%s", parsed.error.c_str(), desktop::usage());
        return 2;
    }
    const auto& opt = parsed.options;
    if (opt.help) {
        std::fputs(desktop::usage(), stdout);
        return 0;
    }

    // The script is read and checked before the data folder and the engine are made, so a mistake
    // in it ends the program without leaving anything behind.
    desktop::ParsedScript script;
    if (!opt.script.empty()) {
        std::string text;
        if (!readFile(opt.script, text)) {
            std::fprintf(stderr, "gridora: cannot read script %s\n", opt.script.c_str());
            return 2;
        }
        script = desktop::parseScript(text, opt.script, kFrameInterval);
        if (!script.error.empty()) {
            std::fprintf(stderr, "gridora: %s\n", script.error.c_str());
            return 2;
        }
    }

    std::error_code ec;
    // An existing folder is no error, though the call returns false for it; that is why `ec` is
    // tested and not the result.
    std::filesystem::create_directories(opt.dataDir, ec);
    if (ec) {
        std::fprintf(stderr, "gridora: cannot create data folder %s: %s\n", opt.dataDir.c_str(),
                     ec.message().c_str());
        return 1;
    }

    engine::Director director({.headless = opt.headless, .dataDir = opt.dataDir, .seed = opt.seed});
    auto javaHost = desktop::startHost(opt.noHost, opt.dataDir);

    gridora_app_init();
    auto* application = engine::Application::instance();
    application->initContextAttributes();
    application->applicationDidFinishLaunching();

    // The answer comes back as "httpresponse", logged by the bridge itself.
    if (!opt.requestPath.empty()) javaInvoke::executeHTTPRequest("request", opt.requestPath, opt.requestBody);
    // This only registers a frame hook, so it must come before the frames run below.
    desktop::openWhenGameIsUp(director, opt.open);

    int rc = 0;
    desktop::Runner runner(director);
    // Script, autoplay and frames run in this order on the same director, each going on from where
    // the last one stopped. A failed autoplay replaces the script's exit code with 1.
    if (opt.headless) {
        if (!opt.script.empty()) rc = runner.run(script);
        if (opt.autoplay) {
            if (!game::runAutoplay(director, *opt.autoplay, stdout)) rc = 1;
        }
        if (opt.frames) runner.runFrames(*opt.frames);
        // The options are tested for presence, not for value: `--frames 0` runs no frame at all
        // and does not fall back to the default 120.
        if (opt.script.empty() && !opt.autoplay && !opt.frames) runner.runFrames(kDefaultHeadlessFrames);
    } else {
        if (opt.frames) {
            const int limit = *opt.frames;
            // `limit` is captured by value because it goes out of scope before the window loop
            // starts. parseOptions rejects negative counts, so the cast cannot turn one into a
            // huge limit.
            director.addFrameHook([&director, limit] {
                if (director.frameCount() >= static_cast<uint64_t>(limit)) director.end();
            });
        }
        rc = director.runWindowLoop();
    }

    // Both files are written while the scene still exists, before the shutdown. A failure here
    // sets 1 even over another code, such as the 3 of a failed script.
    if (!opt.screenshot.empty() && !runner.writeScreenshot(opt.screenshot)) rc = 1;
    if (!opt.dumpScene.empty() && !runner.writeDump(opt.dumpScene)) rc = 1;

    gridora_app_shutdown();
    javaHost.reset();
    return rc;
}
