// Distance functions of the primitives and the combinators.
#include "shape.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace assetgen {

namespace {

// Builds each shape as a closure that maps a point to its signed distance, paired with a bounding
// box. Combinators move the closures of their inputs into a new one and work out a new box, so a
// finished shape is a tree of calls evaluated once per queried point. Moving, rotating and scaling
// change the query point instead of the shape. Each box has to hold all the ink, because drawing
// stops at it.
float roundedBoxDistance(Vec2 p, Vec2 centre, Vec2 half, float radius) {
    // abs() folds the four corners into one, and `q` is measured from the centre of that corner's
    // arc. With half 10 x 10 and radius 2, a point 13 to the right of the centre has q = (5, -8)
    // and distance 5 + 0 - 2 = 3; the centre itself gives 0 - 8 - 2 = -10.
    const Vec2 q{std::abs(p.x - centre.x) - half.x + radius, std::abs(p.y - centre.y) - half.y + radius};
    const Vec2 outside{std::max(q.x, 0.f), std::max(q.y, 0.f)};
    return length(outside) + std::min(std::max(q.x, q.y), 0.f) - radius;
}

Rect grow(Rect r, float by) { return r.inset(-by); }

}  // namespace

Shape roundedRect(Rect r, float radius) {
    const Vec2 c = r.centre(), half{r.w * 0.5f, r.h * 0.5f};
    // A radius beyond half the shorter side becomes that half, which gives a pill or, for a
    // square, a circle.
    radius = std::clamp(radius, 0.f, std::min(half.x, half.y));
    return {[=](Vec2 p) { return roundedBoxDistance(p, c, half, radius); }, r};
}

Shape roundedRect(Rect r, float tl, float tr, float br, float bl) {
    const Vec2 c = r.centre(), half{r.w * 0.5f, r.h * 0.5f};
    const float limit = std::min(half.x, half.y);
    tl = std::clamp(tl, 0.f, limit), tr = std::clamp(tr, 0.f, limit);
    br = std::clamp(br, 0.f, limit), bl = std::clamp(bl, 0.f, limit);
    return {[=](Vec2 p) {
                // The quarter of the box that holds `p` selects the radius; y grows downwards, so
                // a larger y means a bottom corner.
                const bool right = p.x > c.x, bottom = p.y > c.y;
                const float radius = bottom ? (right ? br : bl) : (right ? tr : tl);
                return roundedBoxDistance(p, c, half, radius);
            },
            r};
}

Shape circle(Vec2 centre, float radius) {
    return {[=](Vec2 p) { return length(p - centre) - radius; }, squareAt(centre, radius * 2)};
}

Shape ellipse(Vec2 centre, float rx, float ry) {
    // Zero lies exactly on the edge, but elsewhere the distance is scaled by the shorter radius.
    // With rx = 20 and ry = 10, a point 10 px beyond the long end gives (1.5 - 1) x 10 = 5. Both
    // radii must be above zero.
    const float scale = std::min(rx, ry);
    return {[=](Vec2 p) {
                const Vec2 d = p - centre;
                return (length(Vec2{d.x / rx, d.y / ry}) - 1.f) * scale;
            },
            {centre.x - rx, centre.y - ry, rx * 2, ry * 2}};
}

Shape polygon(std::vector<Vec2> points) {
    // Needs at least one point, and neighbouring points must differ, because the projection below
    // divides by the squared edge length.
    Rect box{points[0].x, points[0].y, 0, 0};
    for (Vec2 v : points) box = unite(box, Rect{v.x, v.y, 0, 0});
    return {[pts = std::move(points)](Vec2 p) {
                float best = std::numeric_limits<float>::max();
                bool inside = false;
                // `j` trails `i` and starts at the last point, so the closing edge is covered
                // without repeating the first point.
                for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                    const Vec2 e = pts[j] - pts[i], w = p - pts[i];
                    const float t = std::clamp(dot(w, e) / dot(e, e), 0.f, 1.f);
                    const Vec2 b = w - e * t;
                    // Squared distances are enough for comparing; one square root at the end does
                    // for all edges.
                    best = std::min(best, dot(b, b));
                    // Even-odd crossing test along +x.
                    if ((pts[i].y > p.y) != (pts[j].y > p.y) &&
                        p.x < (pts[j].x - pts[i].x) * (p.y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
                        inside = !inside;
                }
                return inside ? -std::sqrt(best) : std::sqrt(best);
            },
            box};
}

Shape capsule(Vec2 a, Vec2 b, float radius) {
    const Vec2 ab = b - a;
    // The floor avoids dividing by zero when a equals b; t is then 0 and the capsule is a circle.
    const float len2 = std::max(dot(ab, ab), 1e-12f);
    Rect box = unite(Rect{a.x, a.y, 0, 0}, Rect{b.x, b.y, 0, 0});
    return {[=](Vec2 p) {
                const float t = std::clamp(dot(p - a, ab) / len2, 0.f, 1.f);
                return length(p - (a + ab * t)) - radius;
            },
            grow(box, radius)};
}

Shape below(std::function<float(float)> curve, Rect bounds) {
    return {[f = std::move(curve)](Vec2 p) {
                // Divide by the slope so the edge stays one pixel soft on
                // steep parts of the curve too.
                const float y = f(p.x), slope = (f(p.x + 0.5f) - f(p.x - 0.5f));
                return (y - p.y) / std::sqrt(1.f + slope * slope);
            },
            bounds};
}

Shape unite(Shape a, Shape b) {
    const Rect box = unite(a.bounds, b.bounds);
    return {[da = std::move(a.distance), db = std::move(b.distance)](Vec2 p) { return std::min(da(p), db(p)); },
            box};
}

Shape unite(std::vector<Shape> parts) {
    // The list must not be empty, since its first part seeds the result.
    Shape all = std::move(parts.front());
    for (size_t i = 1; i < parts.size(); ++i) all = unite(std::move(all), std::move(parts[i]));
    return all;
}

Shape subtract(Shape from, Shape cut) {
    // Cutting cannot add ink, so the box of `from` still holds the result.
    const Rect box = from.bounds;
    return {[da = std::move(from.distance), db = std::move(cut.distance)](Vec2 p) { return std::max(da(p), -db(p)); },
            box};
}

Shape intersect(Shape a, Shape b) {
    const Rect box = intersect(a.bounds, b.bounds);
    return {[da = std::move(a.distance), db = std::move(b.distance)](Vec2 p) { return std::max(da(p), db(p)); },
            box};
}

Shape inflate(Shape s, float by) {
    // Shrinking keeps the old box, which is larger than needed but still holds the ink.
    const Rect box = grow(s.bounds, std::max(by, 0.f));
    return {[d = std::move(s.distance), by](Vec2 p) { return d(p) - by; }, box};
}

Shape outline(Shape s, float width) {
    // Half the width falls on each side of the edge, so the box grows by half only.
    const Rect box = grow(s.bounds, width * 0.5f);
    return {[d = std::move(s.distance), half = width * 0.5f](Vec2 p) { return std::abs(d(p)) - half; }, box};
}

Shape rotate(Shape s, Vec2 pivot, float radians) {
    const float c = std::cos(radians), sn = std::sin(radians);
    // The rotated box is bounded by the circle around the pivot that holds
    // the original box.
    const Rect b = s.bounds;
    float reach = 0.f;
    for (Vec2 corner : {Vec2{b.x, b.y}, Vec2{b.right(), b.y}, Vec2{b.x, b.bottom()}, Vec2{b.right(), b.bottom()}})
        reach = std::max(reach, length(corner - pivot));
    return {[d = std::move(s.distance), pivot, c, sn](Vec2 p) {
                const Vec2 q = p - pivot;
                // The sample is turned back by the angle, which turns the shape forward: with y
                // down, a positive angle is clockwise on screen.
                return d(Vec2{q.x * c + q.y * sn, -q.x * sn + q.y * c} + pivot);
            },
            squareAt(pivot, reach * 2)};
}

Shape translate(Shape s, Vec2 by) {
    return {[d = std::move(s.distance), by](Vec2 p) { return d(p - by); }, s.bounds.offset(by)};
}

Shape place(Shape unit, Vec2 centre, float size) {
    const Rect b = unit.bounds;
    // The point goes into unit space and the distance comes back in pixels, so edges stay equally
    // sharp at each size: 0.25 units at size 48 is 12 px. `size` must not be zero.
    return {[d = std::move(unit.distance), centre, size](Vec2 p) { return d((p - centre) / size) * size; },
            {centre.x + b.x * size, centre.y + b.y * size, b.w * size, b.h * size}};
}

}  // namespace assetgen
