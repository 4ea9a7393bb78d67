// The Today list with 100 rows, drawn in software at 800 x 1280 as the
// headless view draws it: from the answer's arrival ("httpresponse") to the
// first drawn frame, and one drawn frame of a scroll.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "data/game_data.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/notification_center.h"
#include "engine/scene.h"
#include "host/response_envelope.h"
#include "online/leaderboard_scene.h"
#include "online/request_sink.h"
#include "scratch_dir.h"

namespace {

// Scores drop by 37 a row, from 100000 in row 0 to 96337 in row 99, so the list arrives already in
// descending order with distinct scores and pids.
std::string hundredRows() {
    std::string list;
    for (int i = 0; i < 100; ++i) {
        if (i) list += ",";
        list += R"({"name":"Player )" + std::to_string(i) + R"(","city":"São Paulo","cont":"Brazil","scr":")" +
                std::to_string(100000 - i * 37) + R"(","pid":"p)" + std::to_string(i) + "\"}";
    }
    return R"({"status":"success","rank":"17","list":[)" + list + "]}";
}

// A leaderboard screen on its Today tab, waiting for its list.
struct Stage {
    ScratchDir dir;
    std::unique_ptr<engine::Director> director;
    // Not owned: the scene holds it as its first child, so it must not be used once the director
    // is gone.
    LeaderboardScene* board = nullptr;
    // Built once with the stage, which keeps the cost of wrapping the answer out of the timed
    // loops.
    std::string envelope = host::makeResponseEnvelope(hundredRows(), "topscores");

    Stage() {
        engine::setLogQuiet(true);
        director = std::make_unique<engine::Director>(engine::EngineConfig{.headless = true, .dataDir = dir.path(), .seed = 1});
        director->setDesignResolution(800, 1280);
        director->files().setSearchPaths({"gfx", "fonts"});
        engine::registerFontName("Arial Bold", director->files().fullPathFor("fonts/LiberationSans-Bold.ttf"));
        // Discards whatever it is handed, so the only answer is the one a benchmark posts itself.
        // It is set before the screen exists and can ask for anything.
        online::setRequestSink([](const std::string&, const std::string&, const std::string&) {});
        gameData::resetForTests();
        gameData::getData()->devid = "bench";
        LeaderboardScene::UIType = 0;
        auto scene = LeaderboardScene::scene();
        board = dynamic_cast<LeaderboardScene*>(scene->children().front().get());
        director->runWithScene(scene);
        board->showScreen(1);
        // Draws one frame here so that first-time drawing work is not counted in the loops.
        director->step(true);
    }
    // The director goes while its data folder still exists: dir is declared first and so destroyed
    // last.
    ~Stage() {
        online::setRequestSink({});
        director.reset();
        gameData::resetForTests();
    }
};

// For reference: the same screen drawn while the list is still empty.
void BM_TodayListEmptyFrame(benchmark::State& state) {
    Stage stage;
    for (auto _ : state) stage.director->step(true);
}
BENCHMARK(BM_TodayListEmptyFrame)->Unit(benchmark::kMillisecond);

void BM_TodayListAnswerToFirstFrame(benchmark::State& state) {
    Stage stage;
    for (auto _ : state) {
        stage.director->notifications().post("httpresponse", stage.envelope);
        stage.director->step(true);
    }
    // Read after the loop, as a check in the report that the answer really filled the list.
    state.counters["rows"] = double(stage.board->numberOfCellsInTableView(stage.board->listTable.get()));
}
BENCHMARK(BM_TodayListAnswerToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_TodayListScrollFrame(benchmark::State& state) {
    Stage stage;
    // Filled and drawn once before timing, so the loop measures scrolling alone.
    stage.director->notifications().post("httpresponse", stage.envelope);
    stage.director->step(true);
    auto* table = stage.board->listTable.get();
    float offset = 0.f;
    for (auto _ : state) {
        offset += 7.f;
        // Wraps to the top past the end: with a maximum of 20 the offsets run 7, 14, 0, 7. A list
        // too short to scroll stays at 0.
        if (offset > table->maxScrollOffset()) offset = 0.f;
        table->setScrollOffset(offset);
        stage.director->step(true);
    }
}
BENCHMARK(BM_TodayListScrollFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
