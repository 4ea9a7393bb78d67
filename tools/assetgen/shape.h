// Shapes as signed distance functions: negative inside, in pixels. Edges are
// anti-aliased from the distance alone, and blur, rounding, outlines and
// boolean combinations are one line each, which keeps every recipe and icon
// glyph a short list of shapes.
#pragma once

#include <functional>
#include <vector>

#include "geometry.h"

namespace assetgen {

struct Shape {
    std::function<float(Vec2)> distance;
    Rect bounds;  // the ink lies inside; nothing outside is ever drawn
};

Shape roundedRect(Rect r, float radius);
// Different radii per corner: top-left, top-right, bottom-right, bottom-left.
Shape roundedRect(Rect r, float tl, float tr, float br, float bl);
Shape circle(Vec2 centre, float radius);
Shape ellipse(Vec2 centre, float rx, float ry);  // approximate distance; fine for soft shapes
Shape polygon(std::vector<Vec2> points);
Shape capsule(Vec2 a, Vec2 b, float radius);  // a round-capped stroke from a to b
// Everything below y = f(x) (y down), for hills, dunes and waves.
Shape below(std::function<float(float)> curve, Rect bounds);

Shape unite(Shape a, Shape b);
Shape unite(std::vector<Shape> parts);
Shape subtract(Shape from, Shape cut);
Shape intersect(Shape a, Shape b);
Shape inflate(Shape s, float by);   // grows (or with by < 0 shrinks) and rounds corners
Shape outline(Shape s, float width);  // a band of `width` centred on the edge
Shape rotate(Shape s, Vec2 pivot, float radians);
Shape translate(Shape s, Vec2 by);

// Glyphs are drawn in a unit box centred on (0, 0) and placed with this,
// `size` pixels per unit.
Shape place(Shape unit, Vec2 centre, float size);

}  // namespace assetgen
