// The game as the `gridora` launcher runs it (launcher.cpp loads this module):
// creates the engine (a window, or headless with a virtual clock), the Java
// host unless told not to, and the game's application delegate; then runs the
// window loop or the headless runner.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>

#include "app/app_delegate.h"
#include "engine/application.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/view.h"
#include "game/autoplay.h"
#include "host/java_invoke.h"
#include "host_start.h"
#include "launch_abi.h"
#include "open_screen.h"
#include "options.h"
#include "recorder.h"
#include "runner.h"
#include "script.h"

namespace {

constexpr double kFrameInterval = static_cast<double>(1.0f / 60.0f);
constexpr int kDesignWidth = 800;
constexpr int kDesignHeight = 1280;
// A plain headless run without frames, script or autoplay shows two seconds.
constexpr int kDefaultHeadlessFrames = 120;

// The system's quit (SIGTERM, SIGINT, SIGHUP) in a headless run: the next
// frame ends the program the ordinary way, so the game is saved.
volatile std::sig_atomic_t g_quitSignal = 0;

void onQuitSignal(int) { g_quitSignal = 1; }

void endOnQuitSignal(engine::Director& director) {
    // A window's quit comes from SDL, which handles these signals itself.
    if (!director.config().headless) return;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) std::signal(sig, onQuitSignal);
    director.addFrameHook([&director] {
        if (g_quitSignal != 0) director.end();
    });
}

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int gridora_desktop_main(int argc, char** argv,
                                                                          const GridoraPrestartedVM* vm) {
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
    std::filesystem::create_directories(opt.dataDir, ec);
    if (ec) {
        std::fprintf(stderr, "gridora: cannot create data folder %s: %s\n", opt.dataDir.c_str(),
                     ec.message().c_str());
        return 1;
    }

    // A recorded session needs a known seed for its replay.
    std::optional<uint32_t> seed = opt.seed;
    if (!seed && !opt.record.empty()) seed = std::random_device{}();
    engine::Director director({.headless = opt.headless, .dataDir = opt.dataDir, .seed = seed});
    // The VM is made while the window is: the first host call (the file folder,
    // in applicationDidFinishLaunching) waits for it.
    auto javaHost = desktop::beginHost(opt.noHost, opt.dataDir, vm);
    // A window of a chosen size is made here; otherwise the game makes its own.
    if (!opt.headless && opt.windowScale) {
        const int w = static_cast<int>(kDesignWidth * *opt.windowScale);
        const int h = static_cast<int>(kDesignHeight * *opt.windowScale);
        director.setView(director.createView("Gridora", w, h, /*exactSize=*/true));
    }

    gridora_app_init();
    auto* application = engine::Application::instance();
    application->initContextAttributes();
    application->applicationDidFinishLaunching();
    if (javaHost) javaHost->finish();  // a delegate that called no host method
    endOnQuitSignal(director);

    // The answer comes back as "httpresponse", logged by the bridge itself.
    if (!opt.requestPath.empty()) javaInvoke::executeHTTPRequest("request", opt.requestPath, opt.requestBody);
    desktop::openWhenGameIsUp(director, opt.open);

    std::optional<desktop::SessionRecorder> recorder;
    if (!opt.record.empty()) recorder.emplace(director, *seed);

    int rc = 0;
    // Headless, a frame is a step of the virtual clock; in a window it is a
    // frame of the window loop, so a script or the bot runs at the frame rate.
    desktop::Runner::Step step;
    game::AutoplayPace pace;
    if (!opt.headless) {
        step = [&director] { director.runWindowFrame(); };
        pace = game::AutoplayPace::watchable(step);
    }
    desktop::Runner runner(director, step);
    if (!opt.script.empty()) rc = runner.run(script);
    if (opt.autoplay) {
        if (!game::runAutoplay(director, *opt.autoplay, stdout, pace)) rc = 1;
    }
    if (opt.frames) runner.runFrames(*opt.frames);
    if (opt.script.empty() && !opt.autoplay && !opt.frames) {
        if (opt.headless) runner.runFrames(kDefaultHeadlessFrames);
        else if (director.runWindowLoop() != 0) rc = 1;
    }

    // However the run ended, the game is saved while every screen still stands.
    director.finish();
    if (!opt.screenshot.empty() && !runner.writeScreenshot(opt.screenshot)) rc = 1;
    if (!opt.dumpScene.empty() && !runner.writeDump(opt.dumpScene)) rc = 1;
    if (recorder) {
        if (recorder->write(opt.record)) {
            std::fprintf(stderr, "record: %s (replay: --headless --seed %u --script %s)\n", opt.record.c_str(),
                         static_cast<unsigned>(*seed), opt.record.c_str());
        } else {
            std::fprintf(stderr, "error: could not write %s\n", opt.record.c_str());
            rc = 1;
        }
    }

    gridora_app_shutdown();
    javaHost.reset();
    return rc;
}
