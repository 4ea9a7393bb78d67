// Mask padding, blur and combination.
#include "mask.h"

#include <algorithm>

namespace assetgen {

// Derives padded, blurred, amplified and combined masks, each as a new Mask that leaves its source
// unchanged. The code relies on at() giving 0 outside the grid, while ref() has no bounds check,
// so writes must stay inside the output. Only padded changes the size, so room for a blur has to
// be added before blurring.
Mask Mask::padded(int pad) const {
    Mask out(m_w + 2 * pad, m_h + 2 * pad);
    for (int y = 0; y < m_h; ++y)
        for (int x = 0; x < m_w; ++x) out.ref(x + pad, y + pad) = at(x, y);
    return out;
}

namespace {

// One box pass along x (horizontal) or y, outside pixels counting as empty.
Mask boxPass(const Mask& in, int radius, bool horizontal) {
    Mask out(in.width(), in.height());
    const int lines = horizontal ? in.height() : in.width();
    const int len = horizontal ? in.width() : in.height();
    const float norm = 1.f / static_cast<float>(2 * radius + 1);
    for (int line = 0; line < lines; ++line) {
        auto get = [&](int i) { return horizontal ? in.at(i, line) : in.at(line, i); };
        float sum = 0.f;
        for (int i = -radius; i <= radius; ++i) sum += get(i);
        for (int i = 0; i < len; ++i) {
            (horizontal ? out.ref(i, line) : out.ref(line, i)) = sum * norm;
            // Slides the window by one pixel, so the cost per pixel does not grow with the radius.
            // With radius 1, moving from i = 0 to 1 adds pixel 2 and drops pixel -1, which counts
            // as 0.
            sum += get(i + radius + 1) - get(i - radius);
        }
    }
    return out;
}

}  // namespace

Mask Mask::blurred(int radius) const {
    if (radius <= 0) return *this;
    // Three boxes of half-width r give sigma = sqrt(r (r + 1)) ~ radius / 2.
    const int r = std::max(1, radius / 2);
    Mask m = *this;
    for (int pass = 0; pass < 3; ++pass) m = boxPass(boxPass(m, r, true), r, false);
    return m;
}

Mask Mask::amplified(float gain) const {
    Mask out = *this;
    for (float& v : out.m_v) v = std::min(1.f, v * gain);
    return out;
}

Mask Mask::united(const Mask& other, int dx, int dy) const {
    Mask out = *this;
    for (int y = 0; y < m_h; ++y)
        for (int x = 0; x < m_w; ++x) out.ref(x, y) = std::max(at(x, y), other.at(x - dx, y - dy));
    return out;
}

}  // namespace assetgen
