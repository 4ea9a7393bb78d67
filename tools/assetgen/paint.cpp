// Gradient evaluation.
#include "paint.h"

#include <algorithm>
#include <utility>

namespace assetgen {

// Evaluates solid colours and gradients at a point. The factories store an origin and a
// precomputed axis, at() uses them to turn the point into a position t, and sample() blends the
// two stops around t. The stop list must not be empty, and its positions must rise.
Paint Paint::solid(Color c) {
    Paint p;
    p.m_stops = {{0.f, c}};
    return p;
}

Paint Paint::linear(Vec2 from, Vec2 to, std::vector<ColorStop> stops) {
    Paint p;
    p.m_kind = Kind::Linear;
    p.m_origin = from;
    const Vec2 d = to - from;
    // Dividing by the squared length makes t run from 0 to 1: from x = 10 to x = 30 the axis is 20
    // / 400 = 0.05, so x = 20 gives 0.5. The floor avoids dividing by zero when both points
    // coincide.
    p.m_axis = d / std::max(dot(d, d), 1e-12f);
    p.m_stops = std::move(stops);
    return p;
}

Paint Paint::radial(Vec2 centre, float rx, float ry, std::vector<ColorStop> stops) {
    Paint p;
    p.m_kind = Kind::Radial;
    p.m_origin = centre;
    p.m_axis = {1.f / std::max(rx, 1e-6f), 1.f / std::max(ry, 1e-6f)};
    p.m_stops = std::move(stops);
    return p;
}

Premul Paint::at(Vec2 p) const {
    switch (m_kind) {
    case Kind::Solid: return premultiply(m_stops.front().color);
    case Kind::Linear: return sample(dot(p - m_origin, m_axis));
    case Kind::Radial: {
        const Vec2 d = p - m_origin;
        return sample(length(Vec2{d.x * m_axis.x, d.y * m_axis.y}));
    }
    }
    return {};
}

Premul Paint::sample(float t) const {
    // Positions before the first stop or after the last take that stop's colour.
    if (t <= m_stops.front().at) return premultiply(m_stops.front().color);
    for (size_t i = 1; i < m_stops.size(); ++i) {
        const ColorStop &a = m_stops[i - 1], &b = m_stops[i];
        if (t > b.at) continue;
        const float f = b.at > a.at ? (t - a.at) / (b.at - a.at) : 1.f;
        // Smoothstep between stops hides the kinks a plain lerp shows on
        // large, calm gradients.
        const float s = f * f * (3.f - 2.f * f);
        const Premul pa = premultiply(a.color), pb = premultiply(b.color);
        return {pa.r + (pb.r - pa.r) * s, pa.g + (pb.g - pa.g) * s, pa.b + (pb.b - pa.b) * s,
                pa.a + (pb.a - pa.a) * s};
    }
    return premultiply(m_stops.back().color);
}

}  // namespace assetgen
