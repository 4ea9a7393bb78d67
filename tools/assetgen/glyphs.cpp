// The icon glyphs, each built from a few primitives in unit coordinates.
#include "glyphs.h"

#include <cmath>
#include <optional>

namespace assetgen::glyph {

namespace {

// Composes icons from circles, capsules, rounded boxes and polygons by union, intersection and
// subtraction. Coordinates are given as edges, which suits lining parts up, and are converted here
// to the position and size that a Rect holds. As y grows downwards, negative y is the upper half.
// Parts that should fuse overlap slightly or share a point, so moving one means checking its
// neighbours. byName and names repeat the same list by hand and must change together.
Rect box(float x0, float y0, float x1, float y1) { return {x0, y0, x1 - x0, y1 - y0}; }

}  // namespace

Shape pause() {
    return unite(roundedRect(box(-0.25f, -0.3f, -0.07f, 0.3f), 0.06f),
                 roundedRect(box(0.07f, -0.3f, 0.25f, 0.3f), 0.06f));
}

Shape play() {
    // Shrunk, then inflated: the corners come out round. The centroid sits
    // a little right of centre so the triangle looks centred.
    return inflate(polygon({{-0.17f, -0.27f}, {0.3f, 0.f}, {-0.17f, 0.27f}}), 0.06f);
}

Shape star(int points, float innerRatio) {
    std::vector<Vec2> pts;
    // With the default ratio the inner radius is 0.42 * 0.48, about 0.2.
    const float outer = 0.42f, inner = outer * innerRatio, round = 0.035f;
    for (int i = 0; i < points * 2; ++i) {
        // The vertices are pulled in by the amount inflate adds afterwards, so the rounded tips
        // still reach about 0.42.
        const float r = (i % 2 == 0 ? outer : inner) - round;
        // Starts at -90 degrees, which is straight up with y down. Five points give ten vertices,
        // 36 degrees apart, alternating outer and inner.
        const float a = -kPi / 2 + static_cast<float>(i) * kPi / static_cast<float>(points);
        // An upright five-pointed star reaches 0.42 up but about 0.34 down, so it is lowered a
        // little to look centred.
        pts.push_back({r * std::cos(a), r * std::sin(a) + 0.03f});
    }
    return inflate(polygon(std::move(pts)), round);
}

Shape gear(int teeth) {
    // The teeth start at 0.2 from the centre, well inside this disc of 0.3, so they fuse with it
    // at any rotation.
    std::vector<Shape> parts{circle({0, 0}, 0.3f)};
    for (int i = 0; i < teeth; ++i)
        parts.push_back(rotate(roundedRect(box(-0.085f, -0.45f, 0.085f, -0.2f), 0.04f), {0, 0},
                               static_cast<float>(i) * 2 * kPi / static_cast<float>(teeth)));
    // The hole is cut after the union; its radius of 0.13 stays clear of the teeth's inner ends.
    return subtract(unite(std::move(parts)), circle({0, 0}, 0.13f));
}

Shape share() {
    const Vec2 hub{-0.2f, 0.f}, top{0.2f, -0.25f}, bottom{0.2f, 0.25f};
    return unite({circle(hub, 0.12f), circle(top, 0.12f), circle(bottom, 0.12f), capsule(hub, top, 0.045f),
                  capsule(hub, bottom, 0.045f)});
}

Shape home() {
    const Shape roof = inflate(polygon({{-0.38f, -0.03f}, {0.f, -0.36f}, {0.38f, -0.03f}}), 0.04f);
    const Shape body = roundedRect(box(-0.27f, -0.1f, 0.27f, 0.36f), 0.05f);
    const Shape chimney = roundedRect(box(0.14f, -0.36f, 0.24f, -0.12f), 0.02f);
    // Runs down to 0.45, past the body's base at 0.36, so the subtraction leaves the doorway open
    // at the bottom.
    const Shape door = roundedRect(box(-0.08f, 0.1f, 0.08f, 0.45f), 0.07f, 0.07f, 0.f, 0.f);
    return subtract(unite({roof, body, chimney}), door);
}

Shape back() {
    const Vec2 tip{-0.3f, 0.f};
    return unite({capsule(tip, {0.3f, 0.f}, 0.07f), capsule(tip, {-0.04f, -0.26f}, 0.07f),
                  capsule(tip, {-0.04f, 0.26f}, 0.07f)});
}

Shape cross() {
    return unite(capsule({-0.24f, -0.24f}, {0.24f, 0.24f}, 0.08f), capsule({-0.24f, 0.24f}, {0.24f, -0.24f}, 0.08f));
}

Shape lock() {
    // The box ends at the ring's centre line, y = -0.16, which leaves the upper half of the ring.
    const Shape arc = intersect(outline(circle({0.f, -0.16f}, 0.17f), 0.085f), roundedRect(box(-0.5f, -0.5f, 0.5f, -0.16f), 0.f));
    // The legs' radius is half the ring's width of 0.085, so arc and legs join without a step.
    // They end at y = 0, inside the body that starts at -0.04.
    const Shape legs = unite(capsule({-0.17f, -0.16f}, {-0.17f, 0.f}, 0.0425f), capsule({0.17f, -0.16f}, {0.17f, 0.f}, 0.0425f));
    const Shape body = roundedRect(box(-0.3f, -0.04f, 0.3f, 0.42f), 0.08f);
    const Shape keyhole = unite(circle({0.f, 0.14f}, 0.065f), capsule({0.f, 0.14f}, {0.f, 0.27f}, 0.03f));
    return unite({arc, legs, subtract(body, keyhole)});
}

Shape trophy() {
    // A bowl (the lower half of a disc) with a rim, two ring handles, a stem
    // and a foot; shifted down a little so its ink is centred.
    const float dy = 0.05f;
    // The box starts at the disc's centre, so just the lower half survives.
    const Shape bowl = intersect(circle({0.f, -0.3f + dy}, 0.29f), roundedRect(box(-0.5f, -0.3f + dy, 0.5f, 0.2f), 0.f));
    const Shape rim = roundedRect(box(-0.32f, -0.38f + dy, 0.32f, -0.28f + dy), 0.03f);
    const Shape handles = unite(outline(circle({-0.27f, -0.17f + dy}, 0.1f), 0.065f),
                                outline(circle({0.27f, -0.17f + dy}, 0.1f), 0.065f));
    // Starts at y = 0.01 while the bowl ends at 0.04, and ends 0.03 inside the foot, so no seam
    // shows.
    const Shape stem = roundedRect(box(-0.05f, -0.04f + dy, 0.05f, 0.2f + dy), 0.02f);
    const Shape foot = roundedRect(box(-0.2f, 0.17f + dy, 0.2f, 0.28f + dy), 0.035f);
    return unite({bowl, rim, handles, stem, foot});
}

Shape podium() {
    // The steps share a base at 0.36, so a smaller top means a taller step: the middle is highest
    // at -0.16, then left at 0.02, then right at 0.12.
    auto step = [](float x0, float top, float x1) { return roundedRect(box(x0, top, x1, 0.36f), 0.05f, 0.05f, 0.f, 0.f); };
    const Shape s = star();
    return unite({step(-0.42f, 0.02f, -0.15f), step(-0.13f, -0.16f, 0.13f), step(0.15f, 0.12f, 0.42f),
                  place(s, {0.f, -0.36f}, 0.3f)});
}

Shape check() {
    return unite(capsule({-0.26f, 0.02f}, {-0.08f, 0.2f}, 0.075f), capsule({-0.08f, 0.2f}, {0.28f, -0.2f}, 0.075f));
}

// Matching is exact. star and gear come with their default arguments, so other counts of points or
// teeth need a direct call.
std::optional<Shape> byName(std::string_view name) {
    if (name == "pause") return pause();
    if (name == "play") return play();
    if (name == "star") return star();
    if (name == "gear") return gear();
    if (name == "share") return share();
    if (name == "home") return home();
    if (name == "back") return back();
    if (name == "cross") return cross();
    if (name == "lock") return lock();
    if (name == "trophy") return trophy();
    if (name == "podium") return podium();
    if (name == "check") return check();
    return std::nullopt;
}

std::vector<std::string> names() {
    return {"pause", "play", "star", "gear", "share", "home", "back", "cross", "lock", "trophy", "podium", "check"};
}

}  // namespace assetgen::glyph
