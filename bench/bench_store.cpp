// The user-default store under the game's load: a move sets three score keys
// ("bestscore", "sessionscore", "xppoints") and a bot makes many moves a
// second, so a set must cost microseconds. Each set here is a real committed
// write to a file in a temp folder; reads come from the in-memory mirror.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/log.h"
#include "scratch_dir.h"
#include "engine/user_default.h"

namespace {

void markPersistence(benchmark::State& state, const engine::UserDefault& store) {
    if (!store.isPersistent()) state.SkipWithError("store fell back to memory");
}

void BM_SetInt(benchmark::State& state) {
    ScratchDir dir;
    engine::UserDefault store(dir.file("UserDefault.sqlite"));
    markPersistence(state, store);
    int score = 0;
    for (auto _ : state) store.setInt("sessionscore", ++score);  // a new value each time: a real write
}
BENCHMARK(BM_SetInt);

// What the game does after each placed piece.
void BM_UpdateScore(benchmark::State& state) {
    ScratchDir dir;
    engine::UserDefault store(dir.file("UserDefault.sqlite"));
    markPersistence(state, store);
    int score = 0;
    double xp = 0.0;
    for (auto _ : state) {
        score += 5;
        xp += 3.75;
        store.setInt("bestscore", score);
        store.setInt("sessionscore", score);
        store.setDouble("xppoints", xp);
    }
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_UpdateScore);

// Setting a value the store already holds, as the best score mostly is.
void BM_SetUnchanged(benchmark::State& state) {
    ScratchDir dir;
    engine::UserDefault store(dir.file("UserDefault.sqlite"));
    markPersistence(state, store);
    for (auto _ : state) store.setInt("bestscore", 120);
}
BENCHMARK(BM_SetUnchanged);

// The saved game (a few kilobytes of JSON) written when the player leaves.
void BM_SetBackupText(benchmark::State& state) {
    ScratchDir dir;
    engine::UserDefault store(dir.file("UserDefault.sqlite"));
    markPersistence(state, store);
    std::string backup(static_cast<size_t>(state.range(0)), 'g');
    size_t i = 0;
    for (auto _ : state) {
        backup[i++ % backup.size()] ^= 1;
        store.setString("backup", backup);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetBackupText)->Arg(4 << 10)->Arg(64 << 10);

void BM_GetInt(benchmark::State& state) {
    ScratchDir dir;
    engine::UserDefault store(dir.file("UserDefault.sqlite"));
    store.setInt("bestscore", 120);
    for (auto _ : state) benchmark::DoNotOptimize(store.getInt("bestscore"));
}
BENCHMARK(BM_GetInt);

// Start-up: opening a store with the player record's thirty-odd keys.
void BM_Open(benchmark::State& state) {
    ScratchDir dir;
    const std::string path = dir.file("UserDefault.sqlite");
    {
        engine::UserDefault store(path);
        for (int i = 0; i < 32; ++i) store.setInt("key" + std::to_string(i), i);
        store.setString("backup", std::string(4096, 'g'));
    }
    for (auto _ : state) {
        engine::UserDefault store(path);
        benchmark::DoNotOptimize(store.getInt("key7"));
    }
}
BENCHMARK(BM_Open)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    engine::setLogQuiet(true);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
