// Frame cost of the software renderer at the game's 800 x 1280, offscreen,
// as a headless run draws it: an empty frame (the clear alone), a full-screen
// background, and 300 turned 80-unit pieces. A last case draws the same
// pieces through a skewed parent, which takes the triangle path, to show why
// rotated rectangles go through SDL_RenderCopyExF instead.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <SDL.h>

#include "engine/director.h"
#include "engine/log.h"
#include "scratch_dir.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/view.h"

namespace {

// A headless director running one empty scene on the 800 x 1280 design area.
struct Stage {
    ScratchDir dir;
    engine::Director director{{.headless = true, .dataDir = dir.path() + "/data", .seed = 1}};
    engine::Scene* scene = nullptr;

    Stage() {
        director.setDesignResolution(800, 1280);
        auto s = engine::Scene::create();
        scene = s.get();
        director.runWithScene(std::move(s));
    }

    // A picture made in memory: a vertical gradient, opaque like the game's
    // backgrounds or translucent at the edges like its blocks.
    engine::RefPtr<engine::Texture> picture(int w, int h, bool opaque) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        for (int y = 0; y < h; ++y) {
            const auto shade = static_cast<Uint8>(64 + 191 * y / h);
            const SDL_Rect row{0, y, w, 1};
            SDL_FillRect(s, &row, SDL_MapRGBA(s->format, shade, 128, 255 - shade,
                                                 !opaque && (y < 3 || y >= h - 3) ? 128 : 255));
        }
        SDL_Renderer* r = director.view()->renderer();
        SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_FreeSurface(s);
        auto texture = engine::Texture::adopt(r, t, w, h, "bench");
        texture->setOpaque(opaque);
        return texture;
    }

    void addPieces(engine::Node& parent, int count) {
        auto texture = picture(80, 80, false);
        for (int i = 0; i < count; ++i) {
            auto piece = engine::Sprite::createWithTexture(texture);
            piece->setPosition(float(40 + (i * 97) % 720), float(40 + (i * 61) % 1200));
            piece->setRotation(float((i * 37) % 360) + 15.f);
            parent.addChild(piece);
        }
    }
};

void drawFrames(benchmark::State& state, Stage& stage) {
    for (auto _ : state) stage.director.step(true);
    state.SetItemsProcessed(state.iterations());
}

void BM_EmptyFrame(benchmark::State& state) {
    engine::setLogQuiet(true);
    Stage stage;
    drawFrames(state, stage);
}

void BM_FullScreenBackground(benchmark::State& state) {
    engine::setLogQuiet(true);
    Stage stage;
    auto background = engine::Sprite::createWithTexture(stage.picture(800, 1280, true));
    background->setPosition(400, 640);
    stage.scene->addChild(background);
    drawFrames(state, stage);
}

void BM_TurnedPieces300(benchmark::State& state) {
    engine::setLogQuiet(true);
    Stage stage;
    stage.addPieces(*stage.scene, 300);
    drawFrames(state, stage);
}

void BM_SkewedPieces300(benchmark::State& state) {
    engine::setLogQuiet(true);
    Stage stage;
    // A parent stretched sideways makes each turned child a skewed quad.
    auto parent = engine::Node::create();
    parent->setScaleX(1.01f);
    stage.scene->addChild(parent);
    stage.addPieces(*parent, 300);
    drawFrames(state, stage);
}

}  // namespace

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScreenBackground)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnedPieces300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkewedPieces300)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
