// Helpers for the drawing tests: a headless director whose resource root is
// a fresh folder, pictures written into it with SDL, the frame read back as
// pixels in frame coordinates (top-left origin), and a log recorder.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "engine/director.h"
#include "engine/geometry.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/view.h"
#include "engine_fixture.h"
#include "temp_dir.h"

namespace render_test {

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

inline Surface makeSurface(int w, int h) {
    return Surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
}

inline void fill(SDL_Surface* s, SDL_Rect r, engine::Color4 c) {
    SDL_FillRect(s, &r, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
}

inline engine::Color4 pixelOf(SDL_Surface* s, int x, int y) {
    engine::Color4 c{0, 0, 0, 0};
    if (x < 0 || y < 0 || x >= s->w || y >= s->h) return c;
    const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
    Uint32 v = 0;
    std::memcpy(&v, row + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
    SDL_GetRGBA(v, s->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

inline bool sameColor(engine::Color4 a, engine::Color4 b, int tolerance = 2) {
    auto near = [tolerance](int x, int y) { return x - y <= tolerance && y - x <= tolerance; };
    return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b);
}

inline std::string describe(engine::Color4 c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

inline const engine::Color4 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

// Every line logged while it lives.
class LogRecorder {
public:
    LogRecorder() {
        engine::setLogSink([this](const engine::LogLine& l) { m_lines.push_back(l.text); });
    }
    ~LogRecorder() { engine::setLogSink(nullptr); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    int count(const std::string& text) const {
        int n = 0;
        for (const auto& l : m_lines) n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    const std::vector<std::string>& lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};

// A headless director on an 800 x 1280 design area with its own resource root.
class RenderFixture : public EngineFixture {
protected:
    engine::EngineConfig makeConfig() override {
        return {.headless = true, .resourceRoot = m_resources.path().string(), .seed = 1};
    }

    void SetUp() override {
        EngineFixture::SetUp();
        director().setDesignResolution(800, 1280);
        m_scene = runScene();
    }

    // A picture in the resource root, `paint` filling it.
    std::string writePicture(const std::string& name, int w, int h,
                             const std::function<void(SDL_Surface*)>& paint) {
        const std::string path = m_resources / name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        Surface s = makeSurface(w, h);
        fill(s.get(), {0, 0, w, h}, {0, 0, 0, 0});
        paint(s.get());
        EXPECT_EQ(IMG_SavePNG(s.get(), path.c_str()), 0) << IMG_GetError();
        return path;
    }

    std::string writeSolid(const std::string& name, int w, int h, engine::Color4 c) {
        return writePicture(name, w, h, [&](SDL_Surface* s) { fill(s, {0, 0, w, h}, c); });
    }

    // Draws the running scene and reads the whole frame back through a PNG.
    Surface grabFrame() {
        const std::string path = m_resources / "frame-grab.png";
        EXPECT_TRUE(director().saveScreenshot(path));
        Surface raw(IMG_Load(path.c_str()));
        if (!raw) return nullptr;
        return Surface(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
    }

    // One pixel of the frame (top-left origin) while frame and design area
    // are the same size; cheaper than grabFrame for a few pixels.
    engine::Color4 framePixel(int x, int y) {
        EXPECT_EQ(director().view()->frameSize(), director().view()->designSize());
        auto c = director().readPixel({float(x) + 0.5f, 1280.f - float(y) - 0.5f});
        return c ? *c : engine::Color4{0, 0, 0, 0};
    }

    engine::Scene& scene() { return *m_scene; }
    testsupport::TempDir m_resources;

private:
    engine::Scene* m_scene = nullptr;
};

}  // namespace render_test
