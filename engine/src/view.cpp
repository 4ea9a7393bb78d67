// The drawing surface. A window gets an accelerated renderer (vsync off: the
// frame loop paces itself) when a GPU is there, else SDL's software renderer
// straight onto the window's surface (renderer_choice.h says why); an offscreen
// view is an RGBA surface with a software renderer, which needs no display
// and no SDL video at all. The design area is letterboxed into the frame
// through the renderer's viewport, which also offsets clip rectangles.
#include "engine/view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <SDL.h>
#include <SDL_image.h>

#include "engine/log.h"
#include "engine/sprite.h"
#include "media_libraries.h"
#include "renderer_choice.h"

namespace engine {
namespace {

bool startVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    logDebug("View: SDL video did not start (%s)", SDL_GetError());
    return false;
}

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// The window's back buffer as a surface (before present: after it the buffer
// is undefined on most drivers).
SurfacePtr readRenderer(SDL_Renderer* renderer, int w, int h) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    if (!s) return nullptr;
    // Reading is limited to the viewport: the letterbox bars are part of the frame.
    SDL_RenderSetViewport(renderer, nullptr);
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) != 0)
        return nullptr;
    return s;
}

}  // namespace

PixelSize fitInside(PixelSize wanted, PixelSize area) {
    if (wanted.width <= 0 || wanted.height <= 0) return {1, 1};
    if (area.width <= 0 || area.height <= 0) return wanted;
    const double scale = std::min({1.0, double(area.width) / wanted.width, double(area.height) / wanted.height});
    return {std::max(1, int(std::floor(wanted.width * scale))), std::max(1, int(std::floor(wanted.height * scale)))};
}

PixelRect letterbox(Size design, Size frame) {
    if (!(frame.width >= 1.f && frame.height >= 1.f)) return {};
    if (!(design.width > 0.f && design.height > 0.f)) return {0, 0, int(frame.width), int(frame.height)};
    const double scale = std::min(double(frame.width) / design.width, double(frame.height) / design.height);
    // Whole pixels, never wider or taller than the frame.
    const int w = std::clamp(int(std::lround(design.width * scale)), 1, int(frame.width));
    const int h = std::clamp(int(std::lround(design.height * scale)), 1, int(frame.height));
    return {(int(frame.width) - w) / 2, (int(frame.height) - h) / 2, w, h};
}

namespace {

// The usable area of a display (without panels and docks); empty when unknown.
SDL_Rect usableBounds(int display) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(std::max(0, display), &usable) != 0) return {};
    return usable;
}

// Sizes and centres a window in the usable area, its frame (title bar,
// borders) included; a window manager reports the frame once the window exists.
void placeWindow(SDL_Window* window, int width, int height) {
    const SDL_Rect usable = usableBounds(SDL_GetWindowDisplayIndex(window));
    if (usable.w <= 0 || usable.h <= 0) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    const PixelSize fit = fitInside({width, height}, {usable.w - left - right, usable.h - top - bottom});
    SDL_SetWindowSize(window, fit.width, fit.height);
    SDL_SetWindowPosition(window, usable.x + left + std::max(0, (usable.w - left - right - fit.width) / 2),
                          usable.y + top + std::max(0, (usable.h - top - bottom - fit.height) / 2));
}

SDL_Renderer* createSoftwareRenderer(SDL_Window* window) {
    // Otherwise SDL would show the software frame through an OpenGL texture,
    // starting the very rasteriser this avoids. SDL_FRAMEBUFFER_ACCELERATION
    // in the environment still wins.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

SDL_Renderer* createWindowRenderer(SDL_Window* window) {
    if (chooseRenderer(std::getenv("GRIDORA_RENDERER"), hasGpuDevice()) == RendererKind::Software) {
        logDebug("View: no GPU found; drawing in software (GRIDORA_RENDERER=accelerated for OpenGL)");
        return createSoftwareRenderer(window);
    }
    if (SDL_Renderer* accelerated = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED)) return accelerated;
    logDebug("View: no accelerated renderer (%s); drawing in software", SDL_GetError());
    return createSoftwareRenderer(window);
}

}  // namespace

std::unique_ptr<View> View::createWindow(const std::string& title, int width, int height, bool exactSize) {
    if (width <= 0 || height <= 0 || !startVideo()) return nullptr;
    useImageLibrary();
    std::unique_ptr<View> view(new View());
    const SDL_Rect usable = exactSize ? SDL_Rect{} : usableBounds(0);
    const PixelSize first = fitInside({width, height}, {usable.w, usable.h});
    view->m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, first.width,
                                      first.height, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (view->m_window == nullptr) {
        logDebug("View: cannot open a window (%s)", SDL_GetError());
        return nullptr;
    }
    if (!exactSize) placeWindow(view->m_window, width, height);
    SDL_ShowWindow(view->m_window);
    view->m_renderer = createWindowRenderer(view->m_window);
    if (view->m_renderer == nullptr) {
        logDebug("View: no renderer for the window (%s)", SDL_GetError());
        return nullptr;
    }
    int w = first.width, h = first.height;
    SDL_GetWindowSize(view->m_window, &w, &h);
    SDL_GetRendererOutputSize(view->m_renderer, &w, &h);
    view->m_frame = {float(w), float(h)};
    view->m_design = view->m_frame;
    return view;
}

std::unique_ptr<View> View::createOffscreen(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    useImageLibrary();
    std::unique_ptr<View> view(new View());
    view->m_surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (view->m_surface == nullptr) {
        logDebug("View: cannot make a %dx%d offscreen surface (%s)", width, height, SDL_GetError());
        return nullptr;
    }
    view->m_renderer = SDL_CreateSoftwareRenderer(view->m_surface);
    if (view->m_renderer == nullptr) {
        logDebug("View: no software renderer (%s)", SDL_GetError());
        return nullptr;
    }
    view->m_frame = {float(width), float(height)};
    view->m_design = view->m_frame;
    return view;
}

View::~View() {
    if (m_renderer != nullptr) {
        Texture::releaseAllOf(m_renderer);
        SDL_DestroyRenderer(m_renderer);
    }
    if (m_surface != nullptr) SDL_FreeSurface(m_surface);
    if (m_window != nullptr) SDL_DestroyWindow(m_window);
}

void View::setDesignResolution(Size design) {
    if (!(design.width > 0.f) || !(design.height > 0.f) || !std::isfinite(design.width) ||
        !std::isfinite(design.height)) {
        logDebug("View: design resolution %gx%g ignored", double(design.width), double(design.height));
        return;
    }
    m_design = design;
}

Vec2 View::windowToEngine(float px, float py) const {
    // Input arrives in window points, which may differ from renderer pixels.
    Size points = m_frame;
    if (m_window != nullptr) {
        int w = 0, h = 0;
        SDL_GetWindowSize(m_window, &w, &h);
        if (w > 0 && h > 0) points = {float(w), float(h)};
    }
    const PixelRect vp = viewport();
    if (vp.width <= 0 || vp.height <= 0 || points.width <= 0.f || points.height <= 0.f) return {};
    const float x = px * m_frame.width / points.width - float(vp.x);
    const float y = py * m_frame.height / points.height - float(vp.y);
    return {x * m_design.width / float(vp.width), m_design.height - y * m_design.height / float(vp.height)};
}

void View::updateFrameSize() {
    if (m_renderer == nullptr || m_window == nullptr) return;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(m_renderer, &w, &h) == 0 && w > 0 && h > 0) m_frame = {float(w), float(h)};
}

void View::beginFrame() {
    if (m_renderer == nullptr) return;
    // A phone may turn or resize the window between frames.
    updateFrameSize();
    // Clearing ignores the viewport: the backdrop fills the whole frame.
    SDL_RenderSetViewport(m_renderer, nullptr);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_renderer, m_backdrop.r, m_backdrop.g, m_backdrop.b, 255);
    SDL_RenderClear(m_renderer);
    const PixelRect vp = viewport();
    const SDL_Rect r{vp.x, vp.y, vp.width, vp.height};
    SDL_RenderSetViewport(m_renderer, &r);
}

void View::present() {
    if (m_renderer == nullptr) return;
    // Offscreen, this runs the queued drawing into the surface.
    if (m_window != nullptr) SDL_RenderPresent(m_renderer);
    else SDL_RenderFlush(m_renderer);
}

std::optional<Color4> View::readPixel(Vec2 engine) const {
    if (m_renderer == nullptr) return std::nullopt;
    if (!(engine.x >= 0.f && engine.x <= m_design.width && engine.y >= 0.f && engine.y <= m_design.height))
        return std::nullopt;
    const PixelRect vp = viewport();
    if (vp.width <= 0 || vp.height <= 0) return std::nullopt;
    // The pixel containing the point; the top and right edges belong to the last pixel.
    const float vw = float(vp.width), vh = float(vp.height);
    const int px = vp.x + std::clamp(int(std::floor(engine.x * vw / m_design.width)), 0, vp.width - 1);
    const int py = vp.y + std::clamp(int(std::floor(vh - engine.y * vh / m_design.height)), 0, vp.height - 1);
    uint8_t rgba[4] = {0, 0, 0, 0};
    if (m_surface != nullptr) {
        SDL_RenderFlush(m_renderer);
        if (SDL_MUSTLOCK(m_surface)) SDL_LockSurface(m_surface);
        const auto* row = static_cast<const uint8_t*>(m_surface->pixels) + size_t(py) * size_t(m_surface->pitch);
        Uint32 value = 0;
        std::memcpy(&value, row + size_t(px) * 4, sizeof value);
        if (SDL_MUSTLOCK(m_surface)) SDL_UnlockSurface(m_surface);
        SDL_GetRGBA(value, m_surface->format, &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
    } else {
        const SDL_Rect one{px, py, 1, 1};
        SDL_RenderSetViewport(m_renderer, nullptr);  // reads are limited to the viewport
        if (SDL_RenderReadPixels(m_renderer, &one, SDL_PIXELFORMAT_RGBA32, rgba, 4) != 0) return std::nullopt;
    }
    return Color4{rgba[0], rgba[1], rgba[2], rgba[3]};
}

bool View::savePng(const std::string& path) const {
    if (m_renderer == nullptr) return false;
    int rc = -1;
    if (m_surface != nullptr) {
        SDL_RenderFlush(m_renderer);
        rc = IMG_SavePNG(m_surface, path.c_str());
    } else if (SurfacePtr s = readRenderer(m_renderer, int(m_frame.width), int(m_frame.height))) {
        rc = IMG_SavePNG(s.get(), path.c_str());
    }
    if (rc != 0) logDebug("View: cannot write %s (%s)", path.c_str(), SDL_GetError());
    return rc == 0;
}

}  // namespace engine
