// Texture ownership. Every live Texture is listed so that a view going away
// can drop the handles its renderer is about to free: a node kept past its
// director (tests do this) then draws nothing instead of touching freed
// memory. All of this runs on the main thread.
#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_set>
#include <vector>

#include <SDL.h>

#include "engine/sprite.h"
#include "texture_factory.h"

namespace engine {
namespace {

constexpr int kPlaceholderSize = 64;
constexpr int kPlaceholderCell = 8;

// Never destroyed: a Texture held by a static may die after every other static.
std::unordered_set<Texture*>& liveTextures() {
    static auto* live = new std::unordered_set<Texture*>;
    return *live;
}

bool isAccelerated(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_ACCELERATED) != 0;
}

// Whether every pixel of a 4-byte surface passes `test`; false for other
// formats and for a surface that cannot be locked.
template <class Test>
bool everyPixel(SDL_Surface* s, Test test) {
    if (s->format->BytesPerPixel != 4) return false;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
    bool all = true;
    for (int y = 0; y < s->h && all; ++y) {
        const auto* row = static_cast<const Uint8*>(s->pixels) + size_t(y) * size_t(s->pitch);
        for (int x = 0; x < s->w && all; ++x) {
            Uint32 pixel = 0;
            std::memcpy(&pixel, row + size_t(x) * 4, sizeof pixel);
            all = test(pixel);
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return all;
}

// Whether blending can be skipped for this picture. Only formats whose alpha
// can be read cheaply are checked; anything else counts as translucent.
bool isFullyOpaque(SDL_Surface* s) {
    const SDL_PixelFormat* f = s->format;
    if (f->palette != nullptr || SDL_HasColorKey(s)) return false;
    if (f->Amask == 0) return true;
    return everyPixel(s, [mask = f->Amask](Uint32 pixel) { return (pixel & mask) == mask; });
}

// The colour of a picture whose pixels are all the same, read from 4-byte formats only.
std::optional<Color4> uniformColorOf(SDL_Surface* s) {
    const SDL_PixelFormat* f = s->format;
    if (f->palette != nullptr || SDL_HasColorKey(s) || f->BytesPerPixel != 4 || s->w <= 0 || s->h <= 0)
        return std::nullopt;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return std::nullopt;
    Uint32 first = 0;
    std::memcpy(&first, s->pixels, sizeof first);
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (!everyPixel(s, [first](Uint32 pixel) { return pixel == first; })) return std::nullopt;
    Color4 c;
    SDL_GetRGBA(first, f, &c.r, &c.g, &c.b, &c.a);
    if (f->Amask == 0) c.a = 255;
    return c;
}

}  // namespace

Texture::~Texture() {
    liveTextures().erase(this);
    if (m_handle != nullptr) SDL_DestroyTexture(m_handle);
}

bool Texture::paintUniform(Color4 c) const {
    if (m_painted && m_painted->r == c.r && m_painted->g == c.g && m_painted->b == c.b && m_painted->a == c.a)
        return true;
    Uint32 format = 0;
    if (m_handle == nullptr || SDL_QueryTexture(m_handle, &format, nullptr, nullptr, nullptr) != 0) return false;
    SDL_PixelFormat* f = SDL_AllocFormat(format);
    if (f == nullptr) return false;
    const bool written = [&] {
        if (f->BytesPerPixel != 4) return false;
        const Uint32 pixel = SDL_MapRGBA(f, c.r, c.g, c.b, c.a);
        const std::vector<Uint32> pixels(size_t(m_width) * size_t(m_height), pixel);
        return SDL_UpdateTexture(m_handle, nullptr, pixels.data(), m_width * 4) == 0;
    }();
    SDL_FreeFormat(f);
    if (written) m_painted = c;
    return written;
}

RefPtr<Texture> Texture::adopt(SDL_Texture* handle, int w, int h, std::string file, bool placeholder) {
    return adopt(nullptr, handle, w, h, std::move(file), placeholder);
}

RefPtr<Texture> Texture::adopt(SDL_Renderer* owner, SDL_Texture* handle, int w, int h,
                               std::string file, bool placeholder) {
    static uint64_t made = 0;
    RefPtr<Texture> t(new Texture());
    t->m_serial = ++made;
    t->m_handle = handle;
    t->m_owner = owner;
    t->m_width = std::max(0, w);
    t->m_height = std::max(0, h);
    t->m_file = std::move(file);
    t->m_placeholder = placeholder;
    liveTextures().insert(t.get());
    return t;
}

void Texture::releaseAllOf(SDL_Renderer* renderer) {
    for (Texture* t : liveTextures()) {
        if (t->m_handle == nullptr || (t->m_owner != nullptr && t->m_owner != renderer)) continue;
        SDL_DestroyTexture(t->m_handle);
        t->m_handle = nullptr;
    }
}

RefPtr<Texture> textureFromSurface(SDL_Renderer* renderer, SDL_Surface* surface, std::string file,
                                   bool placeholder) {
    if (renderer == nullptr || surface == nullptr) return nullptr;
    SDL_Texture* handle = SDL_CreateTextureFromSurface(renderer, surface);
    if (handle == nullptr) return nullptr;
    SDL_SetTextureBlendMode(handle, SDL_BLENDMODE_BLEND);
    // The software renderer stays on nearest sampling: its linear stretch
    // costs several times more, and headless pixels stay exact.
    if (isAccelerated(renderer)) SDL_SetTextureScaleMode(handle, SDL_ScaleModeLinear);
    RefPtr<Texture> t = Texture::adopt(renderer, handle, surface->w, surface->h, std::move(file), placeholder);
    t->setOpaque(isFullyOpaque(surface));
    t->setUniformColor(uniformColorOf(surface));
    return t;
}

RefPtr<Texture> placeholderTexture(SDL_Renderer* renderer, std::string file) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kPlaceholderSize, kPlaceholderSize, 32,
                                                    SDL_PIXELFORMAT_RGBA32);
    if (s == nullptr)
        return Texture::adopt(renderer, nullptr, kPlaceholderSize, kPlaceholderSize, std::move(file), true);
    const Uint32 magenta = SDL_MapRGBA(s->format, 255, 0, 255, 255);
    const Uint32 black = SDL_MapRGBA(s->format, 0, 0, 0, 255);
    for (int y = 0; y < kPlaceholderSize; y += kPlaceholderCell) {
        for (int x = 0; x < kPlaceholderSize; x += kPlaceholderCell) {
            const SDL_Rect cell{x, y, kPlaceholderCell, kPlaceholderCell};
            const bool even = ((x + y) / kPlaceholderCell) % 2 == 0;
            SDL_FillRect(s, &cell, even ? magenta : black);
        }
    }
    RefPtr<Texture> t = textureFromSurface(renderer, s, file, true);
    SDL_FreeSurface(s);
    // Without a renderer it is still a texture of the right size that draws nothing.
    return t ? t : Texture::adopt(renderer, nullptr, kPlaceholderSize, kPlaceholderSize, std::move(file), true);
}

}  // namespace engine
