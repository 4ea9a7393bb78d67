// Points and boxes in picture pixels (origin top-left, y down). The generator
// keeps its own small types: it is a build tool and must not depend on the
// game's engine.
#pragma once

#include <algorithm>
#include <cmath>

namespace assetgen {

struct Vec2 {
    float x = 0.f, y = 0.f;
};

constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
constexpr Vec2 operator/(Vec2 a, float s) { return {a.x / s, a.y / s}; }
constexpr float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float length(Vec2 a) { return std::sqrt(dot(a, a)); }

struct Rect {
    float x = 0.f, y = 0.f, w = 0.f, h = 0.f;

    constexpr float right() const { return x + w; }
    constexpr float bottom() const { return y + h; }
    constexpr Vec2 centre() const { return {x + w * 0.5f, y + h * 0.5f}; }
    constexpr Rect inset(float d) const { return {x + d, y + d, w - 2 * d, h - 2 * d}; }
    constexpr Rect inset(float dx, float dy) const { return {x + dx, y + dy, w - 2 * dx, h - 2 * dy}; }
    constexpr Rect offset(Vec2 d) const { return {x + d.x, y + d.y, w, h}; }
};

inline Rect unite(Rect a, Rect b) {
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.right(), b.right()) - x0, std::max(a.bottom(), b.bottom()) - y0};
}

inline Rect intersect(Rect a, Rect b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    return {x0, y0, std::max(0.f, std::min(a.right(), b.right()) - x0),
            std::max(0.f, std::min(a.bottom(), b.bottom()) - y0)};
}

// A square of side `size` around `c`.
constexpr Rect squareAt(Vec2 c, float size) { return {c.x - size * 0.5f, c.y - size * 0.5f, size, size}; }

constexpr float kPi = 3.14159265358979f;

}  // namespace assetgen
