// Plain value types of the engine's 2-D space. Engine coordinates have their
// origin at the bottom-left of the design area with y growing upward.
#pragma once

#include <cstdint>

namespace engine {

struct Vec2 {
    float x = 0.f;
    float y = 0.f;
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(Vec2, Vec2) = default;
};

struct Size {
    float width = 0.f;
    float height = 0.f;
    friend bool operator==(Size, Size) = default;
};

struct Rect {
    Vec2 origin;
    Size size;
    bool contains(Vec2 p) const {
        return p.x >= origin.x && p.x <= origin.x + size.width && p.y >= origin.y &&
               p.y <= origin.y + size.height;
    }
};

struct Color3 {
    uint8_t r = 255, g = 255, b = 255;
    friend bool operator==(Color3, Color3) = default;
};

struct Color4 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
};

// 2x3 affine matrix: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Affine {
    float a = 1.f, b = 0.f, c = 0.f, d = 1.f, tx = 0.f, ty = 0.f;

    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this * child: first child, then this.
    Affine then(const Affine& child) const {
        return {a * child.a + c * child.b,   b * child.a + d * child.b,
                a * child.c + c * child.d,   b * child.c + d * child.d,
                a * child.tx + c * child.ty + tx, b * child.tx + d * child.ty + ty};
    }
    Affine inverse() const {
        float det = a * d - b * c;
        if (det == 0.f) return {};
        float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
};

}  // namespace engine
