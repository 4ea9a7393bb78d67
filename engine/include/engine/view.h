// The drawing surface: a desktop window with an accelerated renderer, or an
// offscreen software surface for headless runs. The design resolution is
// stretched to the frame with the exact-fit policy (no borders, aspect not kept).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/geometry.h"

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Surface;

namespace engine {

// The largest size of the shape of `wanted` that fits in `area`, never above
// `wanted` itself; at least 1 × 1.
struct PixelSize {
    int width = 0, height = 0;
    friend bool operator==(PixelSize, PixelSize) = default;
};
PixelSize fitInside(PixelSize wanted, PixelSize area);

class View {
public:
    // A resizable window of that size, or (unless `exactSize`) of the largest
    // size with its shape that fits the display's usable area (title bar and
    // borders included).
    static std::unique_ptr<View> createWindow(const std::string& title, int width, int height,
                                              bool exactSize = false);
    static std::unique_ptr<View> createOffscreen(int width, int height);
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    bool isOffscreen() const { return m_window == nullptr; }
    Size frameSize() const { return m_frame; }
    void setDesignResolution(Size design);  // exact fit
    Size designSize() const { return m_design; }
    // With exact fit the whole design area is visible.
    Size visibleSize() const { return m_design; }
    Vec2 visibleOrigin() const { return {}; }
    // Window pixel (top-left origin) to engine coordinates (bottom-left origin).
    Vec2 windowToEngine(float px, float py) const;

    SDL_Renderer* renderer() const { return m_renderer; }
    SDL_Window* window() const { return m_window; }
    void beginFrame();  // clear
    void present();     // window: show; offscreen: nothing
    // The last drawn frame's pixel at engine coordinates, RGBA.
    std::optional<Color4> readPixel(Vec2 engine) const;
    bool savePng(const std::string& path) const;

private:
    View() = default;
    SDL_Window* m_window = nullptr;
    SDL_Surface* m_surface = nullptr;  // offscreen target
    SDL_Renderer* m_renderer = nullptr;
    Size m_frame, m_design;
};

}  // namespace engine
