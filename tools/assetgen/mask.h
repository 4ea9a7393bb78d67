// A single-channel coverage grid (0..1): rendered text, baked glyph
// outlines, blurred glows. Blurring works here, not on shapes, because text
// has no distance function.
#pragma once

#include <cstddef>
#include <vector>

namespace assetgen {

class Mask {
public:
    Mask() = default;
    Mask(int w, int h) : m_w(w), m_h(h), m_v(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0.f) {}

    int width() const { return m_w; }
    int height() const { return m_h; }
    float at(int x, int y) const {
        return x < 0 || y < 0 || x >= m_w || y >= m_h ? 0.f : m_v[static_cast<std::size_t>(y * m_w + x)];
    }
    float& ref(int x, int y) { return m_v[static_cast<std::size_t>(y * m_w + x)]; }

    // A copy with `pad` empty pixels on every side, room for a blur or an outline.
    Mask padded(int pad) const;
    // Three box passes: close to a gaussian of sigma ~ radius / 2, so the
    // visible spread is about `radius`.
    Mask blurred(int radius) const;
    // Every value times `gain`, capped at 1: turns a blur into a soft outline.
    Mask amplified(float gain) const;
    // max(this, other shifted by (dx, dy)), same size as this.
    Mask united(const Mask& other, int dx, int dy) const;

private:
    int m_w = 0, m_h = 0;
    std::vector<float> m_v;
};

}  // namespace assetgen
