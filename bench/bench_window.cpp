// A drawn frame of the game screen in a real window (run it under Xvfb, as
// bench/window_frames.sh does), with one tray piece turning so that every
// frame is drawn and presented: SDL's software renderer against its OpenGL one
// (on a machine without a GPU, Mesa's llvmpipe), at the design size and in a
// letterboxed 1200 x 700 window. Skipped without a display.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "data/game_data.h"
#include "engine/action.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/view.h"
#include "game/game_routes.h"
#include "game/hello_world.h"
#include "scratch_dir.h"
#include "screens/routes.h"

namespace {

void BM_AnimatedGameFrame(benchmark::State& state, const char* renderer) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display (run under Xvfb)");
        return;
    }
    engine::setLogQuiet(true);
    setenv("GRIDORA_RENDERER", renderer, 1);
    ScratchDir dir;
    auto director = std::make_unique<engine::Director>(
        engine::EngineConfig{.headless = false, .dataDir = dir.path() + "/data", .seed = 7});
    director->setView(director->createView("bench", int(state.range(0)), int(state.range(1)), true));
    if (!director->view() || director->view()->isOffscreen()) {
        state.SkipWithError("no window");
        return;
    }
    director->setDesignResolution(800, 1280);
    director->files().setSearchPaths({"gfx", "fonts"});
    gameData::resetForTests();
    game::GameRoutes::instance = {};
    screens::registerRoutes();
    HelloWorld::nMode = 1;
    director->runWithScene(HelloWorld::scene());
    for (int k = 0; k < 60; ++k) director->step(true);  // the tray's slide-in
    auto* scene = director->runningScene();
    auto* screen = scene && !scene->children().empty() ? dynamic_cast<HelloWorld*>(scene->children()[0].get())
                                                       : nullptr;
    engine::Node* piece =
        screen && !screen->trayPieces.empty() ? screen->trayPieces.front()->pieceLayer.get() : nullptr;
    if (piece == nullptr) {
        state.SkipWithError("no game screen");
        return;
    }
    piece->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.f, 360.f)));
    const uint64_t before = director->presentedFrames();
    for (auto _ : state) director->step(true);
    if (director->presentedFrames() - before < uint64_t(state.iterations())) state.SkipWithError("frames skipped");
    state.SetItemsProcessed(state.iterations());
    director.reset();
    game::GameRoutes::instance = {};
    gameData::resetForTests();
}

}  // namespace

BENCHMARK_CAPTURE(BM_AnimatedGameFrame, software, "software")
    ->Args({800, 1280})->Args({1200, 700})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AnimatedGameFrame, opengl, "accelerated")
    ->Args({800, 1280})->Args({1200, 700})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
