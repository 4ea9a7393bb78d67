// The drawing surface every picture is painted on: premultiplied float RGBA,
// source-over compositing, anti-aliased from shape distances. Deliberately
// tiny: fills, soft shadows, masks and resampled copies are all the recipes
// need.
#pragma once

#include <cstdint>
#include <vector>

#include "color.h"
#include "mask.h"
#include "paint.h"
#include "shape.h"

namespace assetgen {

class Canvas {
public:
    Canvas() = default;
    Canvas(int w, int h) : m_w(w), m_h(h), m_px(static_cast<size_t>(w) * static_cast<size_t>(h)) {}

    int width() const { return m_w; }
    int height() const { return m_h; }
    Premul pixel(int x, int y) const { return m_px[index(x, y)]; }
    void setPixel(int x, int y, Premul p) { m_px[index(x, y)] = p; }

    void fill(const Shape& s, const Paint& paint, float opacity = 1.f);
    void fill(const Shape& s, Color c) { fill(s, Paint::solid(c)); }
    // A gaussian-soft copy of the shape's silhouette under what follows.
    // `blur` is the gaussian's sigma in pixels.
    void shadow(const Shape& s, Vec2 offset, float blur, Color c);
    // A soft dark edge just inside the shape, as if it were pressed in:
    // light comes from the top when `offset` points down.
    void innerShadow(const Shape& s, Vec2 offset, float blur, Color c);
    void fillMask(const Mask& m, int left, int top, const Paint& paint, float opacity = 1.f);
    // `src` resampled into `dest` (pixels of this canvas), source-over.
    void draw(const Canvas& src, Rect dest, float opacity = 1.f);
    // Multiplies colour (not alpha) by `tint`, as the game's label colour does.
    Canvas tinted(Color tint) const;
    Canvas resized(int w, int h) const;

    // Straight-alpha RGBA bytes, rows top-down. Gradients are dithered with a
    // fixed pattern, so big calm backgrounds show no bands and every run
    // gives the same bytes.
    std::vector<uint8_t> toRgba8() const;
    static Canvas fromRgba8(int w, int h, const uint8_t* rgba);

private:
    size_t index(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(m_w) + static_cast<size_t>(x); }
    void blend(int x, int y, Premul src, float coverage);
    // The pixel range [x0, x1) x [y0, y1) that `r` touches, clipped.
    struct Span {
        int x0, y0, x1, y1;
    };
    Span clip(Rect r) const;

    int m_w = 0, m_h = 0;
    std::vector<Premul> m_px;
};

}  // namespace assetgen
