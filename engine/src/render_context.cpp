// Node drawing onto the SDL renderer. Engine space is design units with y up;
// the frame is the letterboxed viewport the design area is scaled into, with y
// down. Every node transform here is a rotation times an axis-aligned scale,
// which SDL_RenderCopyExF draws about three times faster than triangles on
// the software renderer; triangles are kept for a transform with skew.
#include "render_context.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <SDL.h>

#include "engine/sprite.h"

namespace engine {
namespace {

// Below this, a column of the transform has no length: nothing to draw.
constexpr float kDegenerate = 1e-6f;
// Cosine of the angle between the columns above which they count as skewed.
constexpr float kSkewTolerance = 1e-3f;
// Angles closer than this (degrees) to 0 or 180 are drawn without rotation.
constexpr double kAngleSnap = 1e-3;

struct Point {
    float x, y;
};

float length(Point p) { return std::sqrt(p.x * p.x + p.y * p.y); }

uint8_t alphaOf(float opacity) {
    return static_cast<uint8_t>(std::lround(std::clamp(opacity, 0.f, 1.f) * 255.f));
}

// The node-to-pixel transform: the world transform, then the viewport scale with y flipped.
struct PixelTransform {
    float a, b, c, d, tx, ty;

    PixelTransform(const Affine& w, float sx, float sy, float frameH)
        : a(sx * w.a), b(-sy * w.b), c(sx * w.c), d(-sy * w.d), tx(sx * w.tx), ty(frameH - sy * w.ty) {}

    Point apply(float x, float y) const { return {a * x + c * y + tx, b * x + d * y + ty}; }
    bool isAxisAligned() const { return std::fabs(b) < kDegenerate && std::fabs(c) < kDegenerate; }
};

SDL_Rect sourceRect(const Texture& t, Rect src) {
    // Sub-rects come from whole texture pixels; clamp what a caller got wrong.
    const int x = std::clamp(static_cast<int>(std::lround(src.origin.x)), 0, t.width());
    const int y = std::clamp(static_cast<int>(std::lround(src.origin.y)), 0, t.height());
    const int w = std::clamp(static_cast<int>(std::lround(src.size.width)), 0, t.width() - x);
    const int h = std::clamp(static_cast<int>(std::lround(src.size.height)), 0, t.height() - y);
    return {x, y, w, h};
}

// Two triangles over the node's (0,0)-(size) quad. Vertex colours carry the
// tint and alpha: SDL ignores texture colour and alpha mods here.
void drawQuad(SDL_Renderer* renderer, SDL_Texture* texture, const PixelTransform& m, Size size,
              SDL_Color c, SDL_FRect uv) {
    // Node space has y up and pictures y down: the node's bottom edge is the
    // bottom of the source rect.
    const float u0 = uv.x, u1 = uv.x + uv.w, v0 = uv.y, v1 = uv.y + uv.h;
    const Point p[4] = {m.apply(0.f, 0.f), m.apply(size.width, 0.f), m.apply(size.width, size.height),
                        m.apply(0.f, size.height)};
    const SDL_Vertex vertices[4] = {{{p[0].x, p[0].y}, c, {u0, v1}},
                                    {{p[1].x, p[1].y}, c, {u1, v1}},
                                    {{p[2].x, p[2].y}, c, {u1, v0}},
                                    {{p[3].x, p[3].y}, c, {u0, v0}}};
    static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer, texture, vertices, 4, kIndices, 6);
}

}  // namespace

RenderContext::RenderContext(SDL_Renderer* renderer, Size design, Size frame)
    : m_renderer(renderer),
      m_sx(design.width > 0.f ? frame.width / design.width : 1.f),
      m_sy(design.height > 0.f ? frame.height / design.height : 1.f),
      m_frameH(frame.height) {}

RenderContext::RenderContext(SDL_Renderer* renderer, Size design, Size frame, Pass pass)
    : RenderContext(renderer, design, frame) {
    m_fingerprintOnly = pass == Pass::Fingerprint;
    mixValue(frame);
}

void RenderContext::mix(const void* bytes, size_t count) {
    // FNV-1a: a few nanoseconds a draw call, against microseconds to draw it.
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < count; ++i) m_hash = (m_hash ^ p[i]) * 0x100000001b3ull;
}

void RenderContext::mixWorld(const Affine& world) {
    const float m[6] = {world.a, world.b, world.c, world.d, world.tx, world.ty};
    mix(m, sizeof m);
}

void RenderContext::drawTexture(const Texture& texture, Rect src, Size size, const Affine& world,
                                Color3 color, float opacity) {
    if (m_fingerprintOnly) {
        mixValue(uint8_t{1});
        mixValue(texture.serial());
        mixValue(texture.handle() != nullptr);
        mixValue(src);
        mixValue(size);
        mixWorld(world);
        mixValue(color);
        mixValue(opacity);
        return;
    }
    SDL_Texture* handle = texture.handle();
    const uint8_t alpha = alphaOf(opacity);
    if (handle == nullptr || m_renderer == nullptr || alpha == 0) return;
    uint8_t shownAlpha = alpha;
    bool opaque = texture.isOpaque();
    if (const auto& one = texture.uniformColor()) {
        // A one-colour picture takes its tint and fade into its own pixels:
        // SDL blends a picture's own alpha fast and a modulated one slowly,
        // which is several milliseconds for a full-screen shade.
        const Color4 c{uint8_t(one->r * color.r / 255), uint8_t(one->g * color.g / 255),
                       uint8_t(one->b * color.b / 255), uint8_t(one->a * alpha / 255)};
        if (c.a == 0 || !texture.paintUniform(c)) return;
        color = {255, 255, 255};
        shownAlpha = 255;
        opaque = c.a == 255;
    }
    const SDL_Rect from = sourceRect(texture, src);
    if (from.w == 0 || from.h == 0 || size.width == 0.f || size.height == 0.f) return;

    const PixelTransform m(world, m_sx, m_sy, m_frameH);
    // The picture's own axes in pixels: u along its rows, v down its columns
    // (its top edge is the node's top, y = size.height).
    const Point u{m.a * size.width, m.b * size.width};
    const Point v{-m.c * size.height, -m.d * size.height};
    const float lu = length(u), lv = length(v);
    if (lu < kDegenerate || lv < kDegenerate) return;

    if (std::fabs(u.x * v.x + u.y * v.y) > kSkewTolerance * lu * lv) {
        const float tw = float(texture.width()), th = float(texture.height());
        SDL_SetTextureBlendMode(handle, SDL_BLENDMODE_BLEND);
        drawQuad(m_renderer, handle, m, size, {color.r, color.g, color.b, shownAlpha},
                 {float(from.x) / tw, float(from.y) / th, float(from.w) / tw, float(from.h) / th});
        ++m_drawCalls;
        return;
    }

    SDL_SetTextureColorMod(handle, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(handle, shownAlpha);
    SDL_SetTextureBlendMode(handle, shownAlpha == 255 && opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);

    // SDL flips inside the rect first and then turns it clockwise (y down)
    // about its centre: u gives the angle, and v pointing against the turned
    // rect's down direction means a vertical flip.
    const double rad = std::atan2(double(u.y), double(u.x));
    double angle = rad * 180.0 / std::numbers::pi;
    const bool mirrored = -std::sin(rad) * v.x + std::cos(rad) * v.y < 0.0;
    int flip = mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
    if (mirrored && std::fabs(std::fabs(angle) - 180.0) < kAngleSnap) {
        angle = 0.0;  // a turn by 180 plus a vertical flip is a horizontal flip
        flip = SDL_FLIP_HORIZONTAL;
    }
    if (std::fabs(angle) < kAngleSnap) angle = 0.0;

    const Point centre = m.apply(size.width * 0.5f, size.height * 0.5f);
    const SDL_FRect to{centre.x - lu * 0.5f, centre.y - lv * 0.5f, lu, lv};
    if (angle == 0.0 && flip == SDL_FLIP_NONE)
        SDL_RenderCopyF(m_renderer, handle, &from, &to);
    else
        SDL_RenderCopyExF(m_renderer, handle, &from, &to, angle, nullptr,
                          static_cast<SDL_RendererFlip>(flip));
    ++m_drawCalls;
}

void RenderContext::fillRect(Size size, const Affine& world, Color4 color, float opacity) {
    if (m_fingerprintOnly) {
        mixValue(uint8_t{2});
        mixValue(size);
        mixWorld(world);
        mixValue(color);
        mixValue(opacity);
        return;
    }
    const uint8_t alpha = alphaOf(opacity * float(color.a) / 255.f);
    if (m_renderer == nullptr || alpha == 0 || size.width == 0.f || size.height == 0.f) return;
    const PixelTransform m(world, m_sx, m_sy, m_frameH);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    if (m.isAxisAligned()) {
        const Point p0 = m.apply(0.f, 0.f), p1 = m.apply(size.width, size.height);
        const SDL_FRect r{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x),
                          std::fabs(p1.y - p0.y)};
        SDL_SetRenderDrawColor(m_renderer, color.r, color.g, color.b, alpha);
        SDL_RenderFillRectF(m_renderer, &r);
    } else {
        drawQuad(m_renderer, nullptr, m, size, {color.r, color.g, color.b, alpha}, {0.f, 0.f, 0.f, 0.f});
    }
    ++m_drawCalls;
}

void RenderContext::pushClip(Size size, const Affine& world) {
    const PixelTransform m(world, m_sx, m_sy, m_frameH);
    const Point p[4] = {m.apply(0.f, 0.f), m.apply(size.width, 0.f), m.apply(0.f, size.height),
                        m.apply(size.width, size.height)};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Point& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    // Whole pixels that the rectangle covers at least half of, as the quads are drawn.
    int left = int(std::lround(x0)), right = int(std::lround(x1));
    int top = int(std::lround(y0)), bottom = int(std::lround(y1));
    if (!m_clips.empty()) {
        const ClipRect& outer = m_clips.back();
        left = std::max(left, outer.x);
        top = std::max(top, outer.y);
        right = std::min(right, outer.x + outer.w);
        bottom = std::min(bottom, outer.y + outer.h);
    }
    const ClipRect clip{left, top, std::max(0, right - left), std::max(0, bottom - top)};
    m_clips.push_back(clip);
    if (m_fingerprintOnly) {
        mixValue(uint8_t{3});
        mixValue(clip);
        return;
    }
    if (m_renderer != nullptr) {
        const SDL_Rect r{clip.x, clip.y, clip.w, clip.h};
        SDL_RenderSetClipRect(m_renderer, &r);
    }
}

void RenderContext::popClip() {
    if (m_clips.empty()) return;
    m_clips.pop_back();
    if (m_fingerprintOnly) {
        mixValue(uint8_t{4});
        return;
    }
    if (m_renderer == nullptr) return;
    if (m_clips.empty()) {
        SDL_RenderSetClipRect(m_renderer, nullptr);
    } else {
        const ClipRect& c = m_clips.back();
        const SDL_Rect r{c.x, c.y, c.w, c.h};
        SDL_RenderSetClipRect(m_renderer, &r);
    }
}

bool RenderContext::isClippedAway() const {
    return !m_clips.empty() && (m_clips.back().w == 0 || m_clips.back().h == 0);
}

}  // namespace engine
