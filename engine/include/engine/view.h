// The drawing surface: a desktop window with an accelerated renderer, or an
// offscreen software surface for headless runs. The design area is shown at
// the largest size of its own shape that fits the frame, centred, with the
// backdrop colour around it (a letterbox), so a resized window keeps it square.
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

// Where the design area sits in a frame of that many pixels: the largest
// rectangle of the design's shape that fits, centred; empty for an empty frame.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(PixelRect, PixelRect) = default;
};
PixelRect letterbox(Size design, Size frame);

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
    void setDesignResolution(Size design);
    Size designSize() const { return m_design; }
    // The whole design area is visible (the letterbox adds, never crops).
    Size visibleSize() const { return m_design; }
    Vec2 visibleOrigin() const { return {}; }
    // The design area's place in the frame, in renderer pixels.
    PixelRect viewport() const { return letterbox(m_design, m_frame); }
    // The colour around the design area when the frame has another shape.
    void setBackdrop(Color3 colour) { m_backdrop = colour; }
    // Window point (top-left origin) to engine coordinates (bottom-left
    // origin), through the letterbox; points beside the design area map
    // outside it.
    Vec2 windowToEngine(float px, float py) const;

    // A window's frame follows its renderer's output size (a resize, a turn).
    void updateFrameSize();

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
    Color3 m_backdrop{0, 0, 0};
};

}  // namespace engine
