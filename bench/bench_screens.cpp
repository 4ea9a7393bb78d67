// Side screens in the software renderer at 800 x 1280, offscreen: a drawn
// frame of the scrolled catalogue, the settings screen and the scrolled help
// list, and opening each screen (its creation, the scene change and the first
// drawn frame).
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "data/game_data.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/table_view.h"
#include "game/game_routes.h"
#include "scratch_dir.h"
#include "screens/cross_ads.h"
#include "screens/games_layer.h"
#include "screens/help_scene.h"
#include "screens/routes.h"
#include "screens/settings.h"

namespace {

// Each benchmark builds its own Stage, which starts a headless director on a temporary data
// folder, and then times calls to step(true). The frame benchmarks show one scene through run()
// and draw it repeatedly, while the opening benchmarks build and swap in a new scene on every
// iteration. Game data and routes are shared by the whole process, so the constructor resets them
// before any scene is made.
struct Stage {
    ScratchDir dir;
    std::unique_ptr<engine::Director> director;

    Stage() {
        engine::setLogQuiet(true);
        director = std::make_unique<engine::Director>(
            engine::EngineConfig{.headless = true, .dataDir = dir.path() + "/data", .seed = 1});
        director->setDesignResolution(800, 1280);
        const std::string promotion = director->files().resourceRoot() + "/promotion";
        director->files().setSearchPaths({promotion, "ads1", "gfx", "fonts"});
        gameData::resetForTests();
        game::GameRoutes::instance = {};
        screens::registerRoutes();
        // A static flag, set for each Stage so that a value left by an earlier benchmark does not
        // carry over.
        GamesLayer::bExitAd = true;
    }
    ~Stage() {
        // The director goes before the game data is reset; the scratch folder, being a member, is
        // removed only after this body ends.
        director.reset();
        gameData::resetForTests();
    }
    void run(engine::RefPtr<engine::Scene> scene) {
        director->runWithScene(std::move(scene));
        // Draws the first frame here, outside the timed loop.
        director->step(true);
    }
    template <class T>
    T* screen() {
        auto* scene = director->runningScene();
        // Null when no scene runs, it has no children or its first child is not a T, so callers
        // test the result before scrolling.
        return scene && scene->childCount() > 0 ? dynamic_cast<T*>(scene->children().front().get()) : nullptr;
    }
};

void drawFrames(benchmark::State& state, Stage& stage) {
    for (auto _ : state) stage.director->step(true);
    // One item is one frame, so the reported items per second are frames per second.
    state.SetItemsProcessed(state.iterations());
}

void BM_ScrolledCatalogueFrame(benchmark::State& state) {
    Stage stage;
    stage.run(GamesLayer::scene());
    if (auto* games = stage.screen<GamesLayer>(); games && games->tableView) games->tableView->setScrollOffset(310);
    drawFrames(state, stage);
}

void BM_SettingsFrame(benchmark::State& state) {
    Stage stage;
    stage.run(settings::scene());
    drawFrames(state, stage);
}

void BM_ScrolledHelpFrame(benchmark::State& state) {
    Stage stage;
    stage.run(HelpScene::scene());
    if (auto* help = stage.screen<HelpScene>(); help && help->tableView) help->tableView->setScrollOffset(60);
    drawFrames(state, stage);
}

// Opening a screen over and over: each iteration makes it, lets it replace the
// previous one and draws its first frame.
void openScreen(benchmark::State& state, const std::function<engine::RefPtr<engine::Scene>()>& make) {
    Stage stage;
    // Puts a screen up before timing starts, so that even the first timed iteration replaces a
    // running scene.
    stage.run(make());
    for (auto _ : state) {
        stage.director->replaceScene(make());
        stage.director->step(true);
    }
    state.SetItemsProcessed(state.iterations());
}

// These pass a factory instead of a finished scene, which lets openScreen count the creation in
// each iteration.
void BM_OpenSettings(benchmark::State& state) { openScreen(state, [] { return settings::scene(); }); }
void BM_OpenHelp(benchmark::State& state) { openScreen(state, [] { return HelpScene::scene(); }); }
void BM_OpenCatalogue(benchmark::State& state) { openScreen(state, [] { return GamesLayer::scene(); }); }
void BM_OpenCrossPromotion(benchmark::State& state) { openScreen(state, [] { return CrossAds::scene(); }); }

}  // namespace

BENCHMARK(BM_ScrolledCatalogueFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingsFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrolledHelpFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSettings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenHelp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCrossPromotion)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
