// What fills a shape: one colour or a gradient. Gradients interpolate in
// premultiplied form so a stop fading to transparent never darkens the fringe.
#pragma once

#include <vector>

#include "color.h"
#include "geometry.h"

namespace assetgen {

struct ColorStop {
    float at = 0.f;  // 0..1 along the gradient
    Color color;
};

class Paint {
public:
    static Paint solid(Color c);
    static Paint linear(Vec2 from, Vec2 to, std::vector<ColorStop> stops);
    static Paint linear(Vec2 from, Vec2 to, Color a, Color b) { return linear(from, to, {{0.f, a}, {1.f, b}}); }
    // Elliptical: t = 1 on the ellipse of radii (rx, ry) around `centre`.
    static Paint radial(Vec2 centre, float rx, float ry, std::vector<ColorStop> stops);
    static Paint radial(Vec2 centre, float radius, std::vector<ColorStop> stops) {
        return radial(centre, radius, radius, std::move(stops));
    }

    Premul at(Vec2 p) const;

private:
    enum class Kind { Solid, Linear, Radial };
    Premul sample(float t) const;

    Kind m_kind = Kind::Solid;
    Vec2 m_origin, m_axis;  // linear: from and (to - from) / |to - from|^2; radial: centre and 1/radii
    std::vector<ColorStop> m_stops;
};

}  // namespace assetgen
