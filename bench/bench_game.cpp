// Game benchmarks: the drop handler with a double line clear, the game-over
// scan on a worst-case board, a headless frame of a busy game screen (update
// alone and with drawing), reopening the overlay, and autoplay games per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unordered_set>

#include "data/game_data.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/texture_cache.h"
#include "engine/user_default.h"
#include "game/autoplay.h"
#include "game/board.h"
#include "game/bot.h"
#include "game/game_routes.h"
#include "game/hello_world.h"
#include "game/saved_game.h"
#include "screens/routes.h"

namespace {

// No placement of the cross or either bar of four, and as much scanning as
// a board can cause (found by a search over boards).
const char* const kWorstBoard[9] = {
    "..X...X..", "...X...X.", ".X...X...", "X...X...X", ".XX...X..",
    "..XX...XX", "...XXX...", "XX.X...X.", "X...X.X..",
};

game::SavedGame savedFrom(const char* const rows[9], std::vector<int> shapes) {
    game::SavedGame saved;
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j)
            saved.grid[i][j] = rows[i][j] == 'X' ? game::SavedCell{1, "text-box-blue1.png"}
                                                 : game::SavedCell{0, game::kEmptyCellImage};
    saved.shapes = std::move(shapes);
    return saved;
}

// A headless director in a temporary folder with a game screen resuming `saved`.
class Bench {
public:
    // Without `persistent` the stores keep their values in memory only.
    explicit Bench(const game::SavedGame* saved, bool persistent = true) {
        char pattern[] = "/tmp/gridora-bench-XXXXXX";
        if (persistent) m_dir = mkdtemp(pattern) ? pattern : "/tmp/gridora-bench";
        engine::setLogQuiet(true);
        m_director = std::make_unique<engine::Director>(
            engine::EngineConfig{.headless = true, .dataDir = m_dir, .seed = 7});
        m_director->setDesignResolution(800, 1280);
        m_director->files().setSearchPaths({"gfx", "fonts"});
        gameData::resetForTests();
        game::GameRoutes::instance = {};
        screens::registerRoutes();
        if (saved) m_director->userDefault().setString("backup", game::writeSavedGame(*saved));
        HelloWorld::nMode = saved ? 0 : 1;
    }
    ~Bench() {
        game::GameRoutes::instance = {};
        m_director.reset();
        gameData::resetForTests();
        std::error_code ec;
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
    }
    HelloWorld* start() {
        m_director->runWithScene(HelloWorld::scene());
        for (int k = 0; k < 13; ++k) m_director->step(false);
        auto* scene = m_director->runningScene();
        return scene && !scene->children().empty() ? dynamic_cast<HelloWorld*>(scene->children()[0].get())
                                                   : nullptr;
    }
    engine::Director& director() { return *m_director; }

private:
    std::string m_dir;
    std::unique_ptr<engine::Director> m_director;
};

void BM_IsGameOverRules(benchmark::State& state) {
    game::Grid grid;
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j) grid.set(i, j, kWorstBoard[i][j] == 'X');
    const auto cross = game::makePieceShape(0), bar = game::makePieceShape(4), tall = game::makePieceShape(5);
    const game::PieceShape* tray[] = {&cross, &bar, &tall};
    for (auto _ : state) {
        benchmark::DoNotOptimize(grid);
        benchmark::DoNotOptimize(game::isGameOver(grid, tray));
    }
}
BENCHMARK(BM_IsGameOverRules);

void BM_IsGameOverScreen(benchmark::State& state) {
    // Resumed on an empty board (a save that is already over would restart),
    // then given the worst-case board.
    const char* const empty[9] = {".........", ".........", ".........", ".........", ".........",
                                  ".........", ".........", ".........", "........."};
    const auto saved = savedFrom(empty, {0, 4, 5});
    Bench bench(&saved);
    HelloWorld* screen = bench.start();
    if (!screen || screen->trayPieces.size() != 3) {
        state.SkipWithError("the game screen did not come up with the three pieces");
        return;
    }
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j) screen->boardRows[i][j]->nState = kWorstBoard[i][j] == 'X' ? 1 : 0;
    if (!screen->isgameover()) {
        state.SkipWithError("the worst-case board should be over");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(screen->isgameover());
}
BENCHMARK(BM_IsGameOverScreen);

// Releases a vertical bar of three that completes rows 7 and 8; the handler
// places it, breaks both rows (18 flying blocks, three bubbles, the three
// score keys written once) and checks for game over. Arg 1: the store in
// memory, which shows the handler without the store's committed writes.
void BM_DropDoubleLineClear(benchmark::State& state) {
    const char* const rows[9] = {".........", ".........", ".........", ".........", ".........",
                                 ".........", ".........", ".XXXXXXXX", ".XXXXXXXX"};
    const auto saved = savedFrom(rows, {1, 4});
    Bench bench(&saved, state.range(0) == 0);
    HelloWorld* screen = bench.start();
    if (!screen) {
        state.SkipWithError("no game screen");
        return;
    }
    std::unordered_set<engine::Node*> keep;
    for (const auto& child : screen->children()) keep.insert(child.get());
    // Clearing up after a drop frees piece layers, which purges unused
    // textures; in a game that happens only when a screen closes. Holding
    // every block picture keeps the drops from reloading them.
    std::vector<engine::RefPtr<engine::Texture>> held;
    for (int colour = 0; colour < game::kColours; ++colour)
        held.push_back(bench.director().textures().get(screen->getBlockImage(colour)));
    held.push_back(bench.director().textures().get(game::kEmptyCellImage));
    held.push_back(bench.director().textures().get(game::kLitCellImage));

    engine::Touch touch;
    const std::vector<engine::Touch*> touches{&touch};
    for (auto _ : state) {
        state.PauseTiming();
        // Back to the position before the drop: the two rows, a bar of three
        // in the tray, and none of the last drop's flying blocks or bubbles.
        for (int i = 0; i < 9; ++i) {
            for (int j = 0; j < 9; ++j) {
                auto& cell = *screen->boardRows[i][j];
                cell.nState = rows[i][j] == 'X' ? 1 : 0;
                cell.imageName = cell.nState ? "text-box-blue1.png" : game::kEmptyCellImage;
                if (auto* sprite = cell.blockSprite.get()) sprite->setTexture(cell.imageName);
            }
        }
        int index = -1;
        for (size_t k = 0; k < screen->trayPieces.size(); ++k)
            if (screen->trayPieces[k]->nType == 1) index = static_cast<int>(k);
        if (index < 0) {
            screen->DrawChip(1);
            index = static_cast<int>(screen->trayPieces.size()) - 1;
        }
        std::vector<engine::Node*> extra;
        for (const auto& child : screen->children()) {
            bool inTray = false;
            for (const auto& p : screen->trayPieces) inTray |= p->pieceLayer.get() == child.get();
            if (!keep.count(child.get()) && !inTray) extra.push_back(child.get());
        }
        for (auto* node : extra) node->removeFromParent(true);
        bench.director().step(false);

        std::vector<game::PieceBox> boxes;
        for (const auto& p : screen->trayPieces) {
            auto* l = p->pieceLayer.get();
            if (l) boxes.push_back({l->position().x, l->position().y, l->contentSize().width, l->contentSize().height});
        }
        const auto pick = game::pickPointFor(index, boxes);
        const auto drop = game::fingerPointFor({6, 0}, screen->trayPieces[index]->shape, screen->boardGeometry());
        if (!pick || !drop) {
            state.SkipWithError("the bar of three cannot be dragged to its place");
            return;
        }
        touch.location = {pick->x, pick->y};
        screen->onTouchesBegan(touches);
        touch.location = {drop->x, drop->y};
        screen->onTouchesMoved(touches);
        state.ResumeTiming();

        screen->onTouchesEnded(touches);
    }
}
BENCHMARK(BM_DropDoubleLineClear)->Arg(0)->Arg(1)->ArgName("memory_store");

// One frame of a game screen with a half-full board, three pieces and a
// line's blocks in flight (a row is broken again every 40 frames).
void BM_GameFrame(benchmark::State& state) {
    const bool draw = state.range(0) != 0;
    const char* const rows[9] = {"X.X.X.X.X", ".X.X.X.X.", "X.X.X.X.X", ".X.X.X.X.", "X.X.X.X.X",
                                 ".X.X.X.X.", "X.X.X.X.X", ".X.X.X.X.", "........."};
    const auto saved = savedFrom(rows, {0, 4, 5});
    Bench bench(&saved);
    HelloWorld* screen = bench.start();
    if (!screen) {
        state.SkipWithError("no game screen");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        if (frame++ % 40 == 0) {
            state.PauseTiming();
            for (int j = 0; j < 9; ++j) {
                auto& cell = *screen->boardRows[8][j];
                cell.nState = 1;
                cell.imageName = "text-box-red1.png";
            }
            screen->CheckBreakingRowCol();
            state.ResumeTiming();
        }
        bench.director().step(draw);
    }
}
BENCHMARK(BM_GameFrame)->Arg(0)->Arg(1)->ArgName("draw");

// The pause overlay opened and closed: its textures are purged as it closes
// and made again the next time, from decoded pictures kept below the cache.
void BM_OverlayReopen(benchmark::State& state) {
    Bench bench(nullptr, false);
    HelloWorld* screen = bench.start();
    if (!screen) {
        state.SkipWithError("no game screen");
        return;
    }
    auto& director = bench.director();
    for (auto _ : state) {
        screen->backCallback(nullptr);  // the pause button: overlay open
        director.step(false);
        auto* overlay = dynamic_cast<GraphicsBase*>(screen->childByTag(game::tags::kOverlay));
        if (!overlay) {
            state.SkipWithError("no overlay");
            return;
        }
        overlay->removeFromParent();  // closed as its close button does
        screen->bDialogOpen = false;
        director.requestTexturePurge();
        director.step(false);
    }
}
BENCHMARK(BM_OverlayReopen)->Unit(benchmark::kMicrosecond);

// Whole games by the bot through queued touches, headless.
void BM_Autoplay(benchmark::State& state) {
    long games = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<Bench>(nullptr);
        bench->director().runWithScene(HelloWorld::scene());
        state.ResumeTiming();
        const auto stats = game::Autoplay(bench->director()).play(5, nullptr);
        games += stats.games;
        state.PauseTiming();
        bench.reset();
        state.ResumeTiming();
    }
    state.counters["games_per_s"] = benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Autoplay)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

BENCHMARK_MAIN();
