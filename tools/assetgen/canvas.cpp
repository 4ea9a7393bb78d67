// Rasterising: per-pixel coverage from a distance (a one-pixel ramp across
// the edge), source-over blending, separable resampling and output dithering.
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

// Paints shapes, shadows, masks and other canvases into one buffer of premultiplied float pixels.
// Shape painters measure the distance from each pixel centre to the edge and turn it into
// coverage: here 1 from half a pixel inside, 0.5 on the edge and 0 from half a pixel outside.
// blend() then mixes the colour in by that share, and it relies on its callers to stay within the
// canvas. Copies are resampled first across and then down, and toRgba8() finally turns the floats
// into bytes.
float edgeCoverage(float distance) { return std::clamp(0.5f - distance, 0.f, 1.f); }

// Fraction of a gaussian of `sigma` that lies inside an edge `distance` away:
// exact for straight edges, close enough for the rounded ones we draw.
float softCoverage(float distance, float sigma) {
    // Gives 0.5 on the edge, about 0.84 one sigma inside and 0.16 one sigma outside. Sigma is a
    // divisor and must be above zero.
    return 0.5f * std::erfc(distance / (sigma * 1.41421356f));
}

}  // namespace

Canvas::Span Canvas::clip(Rect r) const {
    // One extra pixel on each side leaves room for the soft edge: a shape from 10.3 to 20.6 gives
    // columns 9 up to, but not including, 22. A shape beside the canvas gives an empty range, so
    // the callers' loops do not run.
    return {std::max(0, static_cast<int>(std::floor(r.x)) - 1), std::max(0, static_cast<int>(std::floor(r.y)) - 1),
            std::min(m_w, static_cast<int>(std::ceil(r.right())) + 1),
            std::min(m_h, static_cast<int>(std::ceil(r.bottom())) + 1)};
}

void Canvas::blend(int x, int y, Premul src, float coverage) {
    if (coverage <= 0.f) return;
    Premul& d = m_px[index(x, y)];
    // The share of the old pixel that stays visible: an opaque source at coverage 0.25 keeps 0.75
    // of it. Colours are premultiplied, so the same factor serves all four channels.
    const float k = 1.f - src.a * coverage;
    d = {src.r * coverage + d.r * k, src.g * coverage + d.g * k, src.b * coverage + d.b * k,
         src.a * coverage + d.a * k};
}

void Canvas::fill(const Shape& s, const Paint& paint, float opacity) {
    const Span sp = clip(s.bounds);
    for (int y = sp.y0; y < sp.y1; ++y)
        for (int x = sp.x0; x < sp.x1; ++x) {
            const Vec2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            const float cov = edgeCoverage(s.distance(p)) * opacity;
            // Tested before paint.at(), so the paint is not evaluated for pixels the shape misses.
            if (cov > 0.f) blend(x, y, paint.at(p), cov);
        }
}

void Canvas::shadow(const Shape& s, Vec2 offset, float blur, Color c) {
    // The area moves with the offset and grows by three sigma, beyond which a straight edge's
    // shadow is under 0.2 percent. A blur of 4 adds 12 pixels on each side.
    const Span sp = clip(s.bounds.offset(offset).inset(-3.f * blur));
    const Premul pc = premultiply(c);
    for (int y = sp.y0; y < sp.y1; ++y)
        for (int x = sp.x0; x < sp.x1; ++x) {
            const Vec2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            // Moving the sample point back by the offset has the same effect as moving the shape
            // forward.
            blend(x, y, pc, softCoverage(s.distance(p - offset), blur));
        }
}

void Canvas::innerShadow(const Shape& s, Vec2 offset, float blur, Color c) {
    // Neither moved nor grown, unlike in shadow(), because nothing is painted outside the shape
    // itself.
    const Span sp = clip(s.bounds);
    const Premul pc = premultiply(c);
    for (int y = sp.y0; y < sp.y1; ++y)
        for (int x = sp.x0; x < sp.x1; ++x) {
            const Vec2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            // Also scales the result below, so the shadow fades out along the shape's own smoothed
            // edge.
            const float inside = edgeCoverage(s.distance(p));
            if (inside <= 0.f) continue;
            // Dark where the shape moved by `offset` no longer covers.
            blend(x, y, pc, inside * (1.f - softCoverage(s.distance(p - offset), blur)));
        }
}

void Canvas::fillMask(const Mask& m, int left, int top, const Paint& paint, float opacity) {
    // A mask may hang over any side: with left = -3, painting starts at canvas column 0 and reads
    // mask column 3.
    const int x0 = std::max(0, left), y0 = std::max(0, top);
    const int x1 = std::min(m_w, left + m.width()), y1 = std::min(m_h, top + m.height());
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float cov = m.at(x - left, y - top) * opacity;
            if (cov > 0.f) blend(x, y, paint.at({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f}), cov);
        }
}

namespace {

// Separable resampling weights: a tent filter as wide as the larger of one
// source pixel and one destination pixel, so shrinking averages (no
// aliasing) and enlarging interpolates.
struct Tap {
    // The weights belong to consecutive source pixels starting at first.
    int first = 0;
    std::vector<float> weights;
};

std::vector<Tap> resampleTaps(int srcLen, int dstLen) {
    std::vector<Tap> taps(static_cast<size_t>(dstLen));
    const float scale = static_cast<float>(srcLen) / static_cast<float>(dstLen);
    const float support = std::max(1.f, scale);
    for (int i = 0; i < dstLen; ++i) {
        // The centre of the destination pixel in source coordinates. Shrinking 4 pixels to 2 gives
        // scale 2 and support 2; pixel 0 has its centre at 1 and raw weights 0.75, 0.75, 0.25 and
        // 0, which become 0.43, 0.43, 0.14 and 0.
        const float centre = (static_cast<float>(i) + 0.5f) * scale;
        const int lo = std::max(0, static_cast<int>(std::floor(centre - support)));
        const int hi = std::min(srcLen - 1, static_cast<int>(std::ceil(centre + support)));
        Tap& t = taps[static_cast<size_t>(i)];
        t.first = lo;
        float sum = 0.f;
        for (int j = lo; j <= hi; ++j) {
            const float w = std::max(0.f, 1.f - std::abs(static_cast<float>(j) + 0.5f - centre) / support);
            t.weights.push_back(w);
            sum += w;
        }
        // Makes the weights add up to 1. Near the border part of the tent is cut off, and without
        // this step the picture would fade there.
        for (float& w : t.weights) w /= sum > 0.f ? sum : 1.f;
    }
    return taps;
}

}  // namespace

Canvas Canvas::resized(int w, int h) const {
    if (w == m_w && h == m_h) return *this;
    const auto tx = resampleTaps(m_w, w), ty = resampleTaps(m_h, h);
    // The first pass changes only the width, so this canvas keeps the old height; the second pass
    // reads from it.
    Canvas across(w, m_h);
    for (int y = 0; y < m_h; ++y)
        for (int x = 0; x < w; ++x) {
            const Tap& t = tx[static_cast<size_t>(x)];
            // Averaging premultiplied values lets transparent pixels add no colour, which avoids
            // fringes around cut-out shapes.
            Premul acc;
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const Premul p = pixel(t.first + static_cast<int>(k), y);
                const float wk = t.weights[k];
                acc = {acc.r + p.r * wk, acc.g + p.g * wk, acc.b + p.b * wk, acc.a + p.a * wk};
            }
            across.setPixel(x, y, acc);
        }
    Canvas out(w, h);
    for (int y = 0; y < h; ++y) {
        const Tap& t = ty[static_cast<size_t>(y)];
        for (int x = 0; x < w; ++x) {
            Premul acc;
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const Premul p = across.pixel(x, t.first + static_cast<int>(k));
                const float wk = t.weights[k];
                acc = {acc.r + p.r * wk, acc.g + p.g * wk, acc.b + p.b * wk, acc.a + p.a * wk};
            }
            out.setPixel(x, y, acc);
        }
    }
    return out;
}

void Canvas::draw(const Canvas& src, Rect dest, float opacity) {
    // At least one pixel, since resampleTaps() divides by the target length. Size and position are
    // rounded separately, so x = 10.4 with width 20.6 covers 21 columns from 10.
    const int w = std::max(1, static_cast<int>(std::lround(dest.w)));
    const int h = std::max(1, static_cast<int>(std::lround(dest.h)));
    const Canvas scaled = src.resized(w, h);
    const int left = static_cast<int>(std::lround(dest.x)), top = static_cast<int>(std::lround(dest.y));
    for (int y = std::max(0, top); y < std::min(m_h, top + h); ++y)
        for (int x = std::max(0, left); x < std::min(m_w, left + w); ++x)
            blend(x, y, scaled.pixel(x - left, y - top), opacity);
}

Canvas Canvas::tinted(Color tint) const {
    Canvas out = *this;
    // Scaling premultiplied colour while keeping alpha equals tinting the straight colour; the
    // tint's own alpha is not used.
    for (Premul& p : out.m_px) p = {p.r * tint.r, p.g * tint.g, p.b * tint.b, p.a};
    return out;
}

std::vector<uint8_t> Canvas::toRgba8() const {
    static constexpr float kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::vector<uint8_t> out(m_px.size() * 4);
    for (int y = 0; y < m_h; ++y)
        for (int x = 0; x < m_w; ++x) {
            const Color c = unpremultiply(pixel(x, y));
            // Runs from 1/32 to 31/32 across each 4x4 block. A value of 100.25 is raised to 101 in
            // the four cells at or above 0.75 and stays 100 in the other twelve, so the block
            // still averages 100.25. Whole values are unchanged everywhere.
            const float dither = (kBayer[y & 3][x & 3] + 0.5f) / 16.f;
            auto quantise = [&](float v) {
                return static_cast<uint8_t>(std::clamp(std::floor(v * 255.f + dither), 0.f, 255.f));
            };
            uint8_t* o = &out[index(x, y) * 4];
            // Alpha is written first because it decides whether colour is stored at all; the
            // buffer starts zeroed, which supplies the black.
            o[3] = quantise(c.a);
            // A fully transparent pixel keeps black colour, so files do not
            // differ in colour nobody can see.
            if (o[3] == 0) continue;
            o[0] = quantise(c.r), o[1] = quantise(c.g), o[2] = quantise(c.b);
        }
    return out;
}

// The caller must supply w * h * 4 bytes of straight-alpha colour, since the length cannot be
// checked here.
Canvas Canvas::fromRgba8(int w, int h, const uint8_t* rgba) {
    Canvas c(w, h);
    for (size_t i = 0; i < c.m_px.size(); ++i) {
        const uint8_t* p = rgba + i * 4;
        c.m_px[i] = premultiply({p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f});
    }
    return c;
}

}  // namespace assetgen
