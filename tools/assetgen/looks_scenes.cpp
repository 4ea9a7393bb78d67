// Full-screen looks: the seven game backgrounds, the loading screen and the
// loading animation frames. Backgrounds keep their detail at the edges and
// low in contrast: the board (x 62..737, y 205..880) and the tray below it
// (y 900..1200) must stay calm so the pieces read well.
#include <cmath>
#include <functional>

#include "asset_error.h"
#include "looks.h"
#include "palette.h"
#include "parts.h"
#include "random.h"

namespace assetgen {

namespace {

// Builds scenes in layers from back to front: a sky gradient with a glow, a motif, and a vignette
// over both; the loading screen then adds its title and a small board. One generator, seeded from
// the manifest, is passed by reference through a motif and its helpers, so equal parameters repeat
// the same picture. Adding, removing or reordering a draw changes everything drawn after it. Small
// decorations stay clear of play by drawing a position and discarding it when it falls in the calm
// area.
Rect whole(const Canvas& c) { return {0, 0, static_cast<float>(c.width()), static_cast<float>(c.height())}; }

// Where the board and tray sit on the 800 x 1280 screen, scaled to the
// canvas; decorations that must not disturb play stay out of it.
Rect playArea(Rect all) {
    // Each axis scales on its own: a 400 x 640 canvas gives the area 45, 115, 310, 480.
    const float sx = all.w / 800.f, sy = all.h / 1280.f;
    return {90 * sx, 230 * sy, 620 * sx, 960 * sy};
}

bool inside(Rect r, Vec2 p) { return p.x >= r.x && p.x <= r.right() && p.y >= r.y && p.y <= r.bottom(); }

// A wavy horizon: base line plus two sines with seeded phases.
// Draws from `rng` are never two arguments of one call: argument order is
// unspecified and compilers differ, so pictures would differ between
// builds. Braced lists ({x, y}) are fine, they run left to right.
std::function<float(float)> horizon(Rng& rng, float base, float amp, float wavelength) {
    // k1 makes one full wave per `wavelength` pixels, and the second sine runs 1.7 to 2.6 times as
    // fast, which breaks up the regular swell.
    const float k1 = 2 * kPi / wavelength, k2 = k1 * rng.uniform(1.7f, 2.6f);
    // Separate declarators are evaluated from left to right, so drawing two values in one
    // statement keeps a fixed order.
    const float p1 = rng.uniform(0, 2 * kPi), p2 = rng.uniform(0, 2 * kPi);
    const float a2 = amp * rng.uniform(0.25f, 0.45f);
    // Captures by value, because the function outlives these locals. It makes no further draws, so
    // it gives the same height for the same x each time. The curve stays within 1.45 * amp of its
    // base.
    return [=](float x) { return base + amp * std::sin(x * k1 + p1) + a2 * std::sin(x * k2 + p2); };
}

void paintSky(Canvas& c, const Params& p) {
    const Rect all = whole(c);
    const Color top = p.color("top", Color{0.08f, 0.1f, 0.24f, 1.f});
    const Color bottom = p.color("bottom", Color{0.16f, 0.12f, 0.36f, 1.f});
    // The default is the midpoint of the two ends, so leaving "middle" out gives a plain
    // two-colour gradient.
    const Color middle = p.color("middle", mix(top, bottom, 0.5f));
    c.fill(roundedRect(all, 0), Paint::linear({0, 0}, {all.w * 0.15f, all.h},
                                              {{0.f, top}, {0.5f, middle}, {1.f, bottom}}));
    const Color glow = p.color("glow", Color{0.4f, 0.45f, 1.f, 0.3f});
    const Vec2 at{all.w * p.number("glowX", 0.5f), all.h * p.number("glowY", 0.22f)};
    const float size = all.w * p.number("glowSize", 0.9f);
    // Ends in the glow's own colour at zero alpha, so the fade changes strength but not hue.
    c.fill(roundedRect(all, 0), Paint::radial(at, size, size * 0.9f, {{0.f, glow}, {1.f, glow.withAlpha(0.f)}}));
}

void paintVignette(Canvas& c, const Params& p) {
    const Rect all = whole(c);
    const float strength = p.number("vignette", 0.35f);
    // The shade starts at 55% of the ellipse's radius, so the middle of the picture is untouched.
    // A strength of 0 paints nothing visible.
    c.fill(roundedRect(all, 0),
           Paint::radial({all.w * 0.5f, all.h * 0.45f}, all.w * 0.95f, all.h * 0.8f,
                         {{0.55f, palette::kShadow.withAlpha(0.f)}, {1.f, palette::kShadow.withAlpha(strength)}}));
}

void sparkle(Canvas& c, Vec2 at, float size, Color col) {
    // A shadow without offset serves as a soft halo. It is drawn first so the crossed rays and the
    // core stay sharp on top.
    c.shadow(circle(at, size * 0.4f), {0, 0}, size * 0.6f, col.withAlpha(col.a * 0.6f));
    c.fill(capsule({at.x - size, at.y}, {at.x + size, at.y}, size * 0.09f), col);
    c.fill(capsule({at.x, at.y - size}, {at.x, at.y + size}, size * 0.09f), col);
    c.fill(circle(at, size * 0.22f), col);
}

void motifStars(Canvas& c, Rng& rng, Color accent, Color accent2) {
    const Rect all = whole(c);
    for (int i = 0; i < 3; ++i) {
        const Color nebula = (i % 2 ? accent2 : accent).withAlpha(0.1f);
        const Vec2 at{rng.uniform(0, all.w), rng.uniform(0, all.h * 0.9f)};
        const float r = rng.uniform(220, 380);
        c.fill(circle(at, r), Paint::radial(at, r, {{0.f, nebula}, {1.f, nebula.withAlpha(0.f)}}));
    }
    // Raising a draw from 0..1 to the power 1.5 pulls it towards 0: half the stars land in the top
    // 35% of the picture, since 0.5 to that power is about 0.354.
    for (int i = 0; i < 190; ++i) {
        // Denser towards the top, like a sky seen over a horizon.
        const Vec2 at{rng.uniform(0, all.w), all.h * std::pow(rng.uniform(0, 1), 1.5f)};
        const float r = rng.uniform(0.5f, 1.7f), a = rng.uniform(0.25f, 0.85f);
        // Mixes at most halfway from white to the accent, so the stars stay pale whatever the
        // accent is.
        c.fill(circle(at, r), mix(kWhite, accent, rng.uniform(0, 0.5f)).withAlpha(a));
    }
    const Rect calm = playArea(all);
    // Rejected positions count as tries but not as placed. The limit ends the loop when the
    // margins are too small to hold all twelve, and fewer sparkles are then accepted. Each
    // rejected try still uses two draws.
    for (int placed = 0, tries = 0; placed < 12 && tries < 400; ++tries) {
        const Vec2 at{rng.uniform(10, all.w - 10), rng.uniform(10, all.h - 10)};
        if (inside(calm, at)) continue;
        const float size = rng.uniform(5, 10), alpha = rng.uniform(0.55f, 0.9f);
        sparkle(c, at, size, mix(kWhite, accent, 0.3f).withAlpha(alpha));
        ++placed;
    }
}

void motifBokeh(Canvas& c, Rng& rng, Color accent, Color accent2, int count) {
    const Rect all = whole(c);
    for (int i = 0; i < count; ++i) {
        // Centres may lie up to 60 px outside the canvas, so some discs are cut by the edges and
        // the pattern does not seem to stop there.
        const Vec2 at{rng.uniform(-60, all.w + 60), rng.uniform(-60, all.h + 60)};
        const float r = rng.uniform(25, 150), a = rng.uniform(0.04f, 0.11f);
        const Color col = (i % 3 == 0 ? accent2 : accent);
        // Soft discs only: a drawn rim makes them read as bubbles.
        c.fill(circle(at, r), Paint::radial(at, r, {{0.f, col.withAlpha(a)}, {0.8f, col.withAlpha(a * 0.6f)},
                                                    {1.f, col.withAlpha(0.f)}}));
    }
}

// Layered bands from `top` down to the bottom edge, each a little nearer
// (more opaque and closer to `nearColor`).
void layeredHorizon(Canvas& c, Rng& rng, float top, int layers, float amp, float wavelength, Color farColor,
                    Color nearColor, const std::function<void(float, const std::function<float(float)>&, Color)>& extra = {}) {
    const Rect all = whole(c);
    // Dividing by one more than the number of layers keeps the last curve a step above the bottom.
    // With top 1024, height 1280 and 4 layers the step is 51.2 and the base lines are 1075.2,
    // 1126.4, 1177.6 and 1228.8.
    const float step = (all.h - top) / static_cast<float>(layers + 1);
    for (int i = 0; i < layers; ++i) {
        // Runs from 0 for the farthest layer to 1 for the nearest. A single layer takes the near
        // colour, which also avoids a division by zero.
        const float t = layers > 1 ? static_cast<float>(i) / static_cast<float>(layers - 1) : 1.f;
        const Color col = mix(farColor, nearColor, t);
        // Nearer layers are flatter, down to 70% of the amplitude. The wavelength is drawn while
        // the arguments are evaluated, so before the draws inside horizon.
        const auto curve = horizon(rng, top + step * static_cast<float>(i + 1), amp * (1.f - 0.3f * t),
                                   wavelength * rng.uniform(0.8f, 1.2f));
        // Runs before this band is filled, so what it draws stands in front of the farther bands
        // while its lower part is hidden by this one.
        if (extra) extra(step, curve, col);
        // The box begins two amplitudes above y0, and the curve's base lies a full step below y0.
        // Crests rise at most 1.45 amplitudes, so the box does not cut them off.
        const float y0 = top + step * static_cast<float>(i);
        c.fill(below(curve, {0, y0 - amp * 2, all.w, all.h - y0 + amp * 2}),
               Paint::linear({0, y0}, {0, all.h}, lighten(col, 0.06f), col));
    }
}

void motifWaves(Canvas& c, Rng& rng, Color bottom, Color accent, Color accent2) {
    motifBokeh(c, rng, accent, accent2, 10);
    const Rect all = whole(c);
    // Opacity grows with nearness, from 0.35 to 0.9, so far waves let the sky and the discs behind
    // them show through.
    layeredHorizon(c, rng, all.h * 0.8f, 4, 16, 620, mix(bottom, accent, 0.22f).withAlpha(0.35f),
                   mix(bottom, accent, 0.08f).withAlpha(0.9f));
}

void pine(Canvas& c, Vec2 foot, float h, Color col) {
    const float w = h * 0.42f;
    std::vector<Shape> tiers;
    // Each tier is 0.42 h high and starts 0.24 h below the last, so neighbours overlap by 0.18 h
    // and no gap opens. For h = 50 the half widths are about 11.6, 16.2 and 20.8.
    for (int i = 0; i < 3; ++i) {
        const float top = foot.y - h + static_cast<float>(i) * h * 0.24f, base = top + h * 0.42f;
        const float half = w * (0.55f + 0.22f * static_cast<float>(i));
        tiers.push_back(polygon({{foot.x, top}, {foot.x + half, base}, {foot.x - half, base}}));
    }
    // The trunk starts inside the lowest tier and reaches 0.02 h below the foot.
    tiers.push_back(roundedRect({foot.x - h * 0.04f, foot.y - h * 0.2f, h * 0.08f, h * 0.22f}, 1));
    // The parts are joined before filling because the colour may be translucent; separate fills
    // would show darker patches where they overlap.
    c.fill(unite(std::move(tiers)), col);
}

void motifForest(Canvas& c, Rng& rng, Color bottom, Color accent, Color accent2) {
    const Rect all = whole(c);
    // Fireflies in the margins.
    const Rect calm = playArea(all);
    // The same draw-and-discard loop as for the sparkles; positions end at 85% of the height,
    // above the tree line.
    for (int placed = 0, tries = 0; placed < 26 && tries < 600; ++tries) {
        const Vec2 at{rng.uniform(8, all.w - 8), rng.uniform(8, all.h * 0.85f)};
        if (inside(calm, at)) continue;
        const float r = rng.uniform(1.2f, 2.6f);
        c.shadow(circle(at, r), {0, 0}, r * 2.5f, accent2.withAlpha(0.35f));
        c.fill(circle(at, r), lighten(accent2, 0.4f).withAlpha(0.8f));
        ++placed;
    }
    // Low enough that the tallest trees stay under the tray's pieces.
    layeredHorizon(c, rng, all.h * 0.855f, 3, 16, 700, mix(bottom, accent, 0.35f).withAlpha(0.45f),
                   darken(bottom, 0.35f).withAlpha(0.95f),
                   [&](float, const std::function<float(float)>& curve, Color col) {
                       // Trees start near the left edge and advance at least 26 px each time, so
                       // the loop ends. Each foot is 6 px under the curve, where the band painted
                       // next covers it.
                       for (float x = rng.uniform(-20, 20); x < all.w + 30; x += rng.uniform(26, 70))
                           pine(c, {x, curve(x) + 6}, rng.uniform(34, 72), col);
                   });
}

void motifSunset(Canvas& c, const Params& p, Rng& rng, Color bottom, Color accent, Color accent2) {
    const Rect all = whole(c);
    // The sun sets behind the hills, below the tray, where it cannot compete
    // with the board.
    const Vec2 sun{all.w * p.number("sunX", 0.5f), all.h * p.number("sunY", 0.88f)};
    const float r = all.w * 0.13f;
    // The glow comes before the disc, so just its blurred fringe shows around the edge.
    c.shadow(circle(sun, r), {0, 0}, r * 0.5f, accent.withAlpha(0.45f));
    c.fill(circle(sun, r), Paint::linear({0, sun.y - r}, {0, sun.y + r}, lighten(accent, 0.55f).withAlpha(0.9f),
                                         accent.withAlpha(0.75f)));
    // Thin bands cut out of the sun's lower half, a calm retro touch.
    for (int i = 0; i < 4; ++i) {
        // Offsets are 0.2, 0.4, 0.6 and 0.8 of the radius below the centre, with thicknesses of 2,
        // 3.5, 5 and 6.5 px, so the bands widen downwards.
        const float y = sun.y + r * (0.2f + 0.2f * static_cast<float>(i));
        // The bands are painted over the sun in a tone near the sky's. Clipping to a circle 1 px
        // larger than the sun covers its softened edge too.
        c.fill(intersect(circle(sun, r + 1), roundedRect({sun.x - r - 2, y, r * 2 + 4, 2.f + static_cast<float>(i) * 1.5f}, 0)),
               mix(p.color("middle", bottom), accent, 0.35f).withAlpha(0.85f));
    }
    // A few thin cloud streaks catching the light.
    for (int i = 0; i < 6; ++i) {
        const float y = all.h * rng.uniform(0.06f, 0.7f), x = rng.uniform(-100, all.w - 100);
        const float len = rng.uniform(160, 380), thick = rng.uniform(5, 12);
        // Just the blurred shadow is drawn, without a fill, so the streaks have no hard outline.
        c.shadow(capsule({x, y}, {x + len, y}, thick), {0, 0}, thick * 0.8f, lighten(accent2, 0.4f).withAlpha(0.16f));
    }
    // Opaque hills: the sun must go down behind them, not show through.
    layeredHorizon(c, rng, all.h * 0.8f, 3, 20, 760, mix(bottom, accent2, 0.3f), darken(bottom, 0.25f));
}

void motifAurora(Canvas& c, Rng& rng, Color accent, Color accent2) {
    const Rect all = whole(c);
    // The power of 1.3 also crowds stars towards the top, but less than in the star motif: half
    // lie in the upper 41%.
    for (int i = 0; i < 90; ++i) {
        const Vec2 at{rng.uniform(0, all.w), all.h * std::pow(rng.uniform(0, 1), 1.3f)};
        const float r = rng.uniform(0.5f, 1.4f), alpha = rng.uniform(0.2f, 0.7f);
        c.fill(circle(at, r), kWhite.withAlpha(alpha));
    }
    // Curtains: a wide blurred band rising from a wavy lower edge, with a
    // faint brighter hem.
    for (int i = 0; i < 3; ++i) {
        // The base lines are at 16%, 29% and 42% of the height. The wavelength of 1000 px gives
        // less than one full wave across an 800 px screen.
        const auto curve = horizon(rng, all.h * (0.16f + 0.13f * static_cast<float>(i)), 55, 1000);
        const Color col = (i % 2 ? accent2 : accent).withAlpha(0.2f);
        // The outline is lifted by 50 px before blurring, so most of the light sits above the wavy
        // edge. The thin hem on the next line is not lifted and marks the edge itself.
        c.shadow(translate(outline(below(curve, all), 70), {0, -50}), {0, 0}, 45, col);
        c.shadow(outline(below(curve, all), 8), {0, 0}, 10, lighten(col, 0.3f).withAlpha(0.12f));
    }
}

void motifDunes(Canvas& c, Rng& rng, Color bottom, Color accent, Color accent2) {
    const Rect all = whole(c);
    // The discs take a lightened accent and come first, so the dunes cover those near the bottom.
    motifBokeh(c, rng, lighten(accent, 0.4f), accent2, 5);
    layeredHorizon(c, rng, all.h * 0.76f, 4, 26, 1100, mix(bottom, accent, 0.45f).withAlpha(0.4f),
                   darken(bottom, 0.2f).withAlpha(0.95f));
}

void motifBlocks(Canvas& c, Rng& rng, Color accent, Color accent2) {
    const Rect all = whole(c);
    // The calm area is made 20 px smaller on each side, so squares may come a little closer than
    // other decorations. The test looks at the centre alone, so a large square can still reach
    // into the area.
    const Rect calm = playArea(all).inset(20, 20);
    for (int placed = 0, tries = 0; placed < 34 && tries < 2000; ++tries) {
        const Vec2 at{rng.uniform(-20, all.w + 20), rng.uniform(-20, all.h + 20)};
        if (inside(calm, at)) continue;
        const float size = rng.uniform(22, 86), turn = rng.uniform(0, kPi / 2);
        // A square looks the same after a quarter turn, so angles from 0 to 90 degrees cover each
        // orientation.
        const Shape sq = rotate(roundedRect(squareAt(at, size), size * 0.2f), at, turn);
        // Every third square, starting with the first, takes the second accent. Outline and fill
        // alternate separately, so the combinations repeat after six.
        const Color col = placed % 3 ? accent : accent2;
        if (placed % 2)
            c.fill(outline(sq, 3), col.withAlpha(rng.uniform(0.08f, 0.16f)));
        else
            c.fill(sq, col.withAlpha(rng.uniform(0.05f, 0.1f)));
        ++placed;
    }
}

}  // namespace

void lookBackground(Canvas& c, const Params& p, FontLibrary&) {
    paintSky(c, p);
    // Created once per picture and shared from here on; the sky makes no draws, so its parameters
    // do not disturb the motif.
    Rng rng(static_cast<uint64_t>(p.integer("seed", 1)));
    // Repeats the default used in paintSky. The two must stay equal, or hills and waves would be
    // tinted from a colour that the sky does not have.
    const Color bottom = p.color("bottom", Color{0.16f, 0.12f, 0.36f, 1.f});
    const Color accent = p.color("accent", Color{0.6f, 0.7f, 1.f, 1.f});
    const Color accent2 = p.color("accent2", accent);
    const std::string motif = p.text("motif", "stars");
    // Each motif reads just its own extra keys, so "sunX" with any motif but sunset ends as an
    // unused key. "none" paints nothing between the sky and the vignette, and other words throw.
    if (motif == "stars") motifStars(c, rng, accent, accent2);
    else if (motif == "bokeh") motifBokeh(c, rng, accent, accent2, 24);
    else if (motif == "waves") motifWaves(c, rng, bottom, accent, accent2);
    else if (motif == "forest") motifForest(c, rng, bottom, accent, accent2);
    else if (motif == "sunset") motifSunset(c, p, rng, bottom, accent, accent2);
    else if (motif == "aurora") motifAurora(c, rng, accent, accent2);
    else if (motif == "dunes") motifDunes(c, rng, bottom, accent, accent2);
    else if (motif == "blocks") motifBlocks(c, rng, accent, accent2);
    else if (motif != "none")
        throw AssetError("background motif \"" + motif + "\" is not one of stars, bokeh, waves, forest, sunset, aurora, dunes, blocks, none");
    // Comes last so it darkens the motif near the edges together with the sky.
    paintVignette(c, p);
}

void lookLoadingScreen(Canvas& c, const Params& p, FontLibrary& fonts) {
    const Rect all = whole(c);
    paintSky(c, p);
    Rng rng(static_cast<uint64_t>(p.integer("seed", 1)));
    const Color accent = p.color("accent", Color{0.6f, 0.7f, 1.f, 1.f});
    // Makes the same draws as the star background, so the same seed, size and accents give the
    // same stars.
    motifStars(c, rng, accent, p.color("accent2", accent));
    paintVignette(c, p);

    const std::string font = p.text("font", "bold");
    const float titleY = all.h * p.number("titleY", 0.27f);
    const Font& titleFont = fonts.get(font, p.integer("titleSize", 140));
    const Color tint = p.color("titleTint", Color{0.9f, 0.87f, 1.f, 1.f});
    // The gradient covers 60 px either side of the title's centre in fixed pixels, so a much
    // larger "titleSize" goes beyond it.
    const Paint titleFill = Paint::linear({0, titleY - 60}, {0, titleY + 60}, kWhite, tint);
    // A wide soft glow first, then the letters with a close shadow.
    drawText(c, titleFont, p.text("title", "GRIDORA"), {all.w * 0.5f, titleY},
             {.fill = Paint::solid(accent.withAlpha(0.f)), .shadow = accent.withAlpha(0.45f), .shadowOffset = {0, 0},
              .shadowBlur = 24, .tracking = 4});
    // Text, position and tracking must match the glow pass before it, whose fill has zero alpha so
    // that its shadow alone shows. A difference would move the halo away from the letters.
    drawText(c, titleFont, p.text("title", "GRIDORA"), {all.w * 0.5f, titleY},
             {.fill = titleFill, .shadow = palette::kShadow.withAlpha(0.6f), .shadowOffset = {0, 7}, .shadowBlur = 6,
              .tracking = 4});
    const Font& subFont = fonts.get(font, p.integer("subtitleSize", 34));
    drawText(c, subFont, p.text("subtitle", "BLOCK PUZZLE"), {all.w * 0.5f, titleY + 110},
             {.fill = Paint::solid(kWhite.withAlpha(0.8f)), .shadow = palette::kShadow.withAlpha(0.5f),
              .shadowOffset = {0, 2}, .shadowBlur = 3, .tracking = 9});

    // A 3 x 3 board mid-game: four two-block pieces and an empty landing
    // cell in the middle.
    const float pitch = 92.f, side = pitch * 3;
    // "gridY" places the board's centre. On an 800 x 1280 canvas the board is 276 px wide and
    // starts at 262, 546.8.
    const Rect mini{all.w * 0.5f - side * 0.5f, all.h * p.number("gridY", 0.535f) - side * 0.5f, side, side};
    c.shadow(roundedRect(mini, 24), {0, 10}, 14, palette::kShadow.withAlpha(0.45f));
    // A negative inset grows the box, so the panel shows as a 12 px frame around the cells.
    drawBoardPanel(c, mini.inset(-12), {.cells = 1, .box = 1, .opacity = 0.55f, .radius = 30});
    const Color hues[] = {p.color("purple", palette::kPurple), p.color("blue", palette::kBlue),
                          p.color("red", palette::kRed), p.color("green", palette::kGreen)};
    // Numbers index `hues`, and equal neighbours form one piece: 0 and 1 meet in the top row, 2
    // fills the lower left and 3 the lower right. -1 marks the landing cell and must be tested
    // before it is used as an index.
    constexpr int kLayout[3][3] = {{0, 0, 1}, {2, -1, 1}, {2, 3, 3}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const Rect cell{mini.x + pitch * static_cast<float>(col), mini.y + pitch * static_cast<float>(row), pitch, pitch};
            const int hue = kLayout[row][col];
            if (hue < 0) drawCell(c, cell, CellVariant::Landing, kWhite);
            else drawBlock(c, cell, hues[hue], BlockStyle::Glossy);
        }
}

void lookLoadingFrame(Canvas& c, const Params& p, FontLibrary&) {
    const Rect all = whole(c);
    const int count = p.integer("count", 4);
    const int frame = p.integer("frame", 1);
    // Checked before the arithmetic below, which takes a remainder by count and would fail on
    // zero.
    if (count < 1 || count > 8 || frame < 1 || frame > count)
        throw AssetError("loading frame needs 1 <= frame <= count <= 8");
    const Color hues[] = {p.color("purple", palette::kPurple), p.color("blue", palette::kBlue),
                          p.color("red", palette::kRed), p.color("green", palette::kGreen)};
    const float size = all.h * 0.74f;
    // Shares out the width left after margins of 0.2 of the height. On a 400 x 100 canvas with
    // four blocks the size is 74 and the gap (400 - 40 - 296) / 3, about 21.3, so the last block
    // ends at 380. The max keeps the division valid for a single block.
    const float gap = (all.w - 2 * all.h * 0.2f - size * static_cast<float>(count)) / static_cast<float>(std::max(1, count - 1));
    // A chase: this frame's block lit, the one before fading, the rest
    // empty slots. The last frame's trail wraps to the first block.
    const int lit = frame - 1, trail = (frame - 2 + count) % count;
    // With four blocks, frame 1 lights index 0 and fades index 3, as (1 - 2 + 4) % 4 is 3. Adding
    // count keeps the left side from being negative.
    for (int i = 0; i < count; ++i) {
        const Vec2 centre{all.h * 0.2f + size * 0.5f + static_cast<float>(i) * (size + gap), all.h * 0.5f};
        // Four hues serve up to eight blocks, so the fifth starts again with the first colour.
        const Color hue = hues[i % 4];
        // Tested before the trail, because with a single block both indexes are 0 and it should be
        // lit. The lit block is drawn 10% larger than the slot spacing assumes.
        if (i == lit) {
            c.shadow(circle(centre, size * 0.4f), {0, 0}, size * 0.22f, lighten(hue, 0.2f).withAlpha(0.6f));
            drawBlock(c, squareAt(centre, size * 1.1f), hue, BlockStyle::Glossy);
        } else if (i == trail && count > 1) {
            // The block is painted opaque on its own canvas and then laid down at half strength as
            // a whole, so its overlapping layers do not show through one another.
            Canvas fading(c.width(), c.height());
            drawBlock(fading, squareAt(centre, size), hue, BlockStyle::Glossy);
            c.draw(fading, all, 0.5f);
        } else {
            drawCell(c, squareAt(centre, size * 0.9f), CellVariant::Hint, kWhite);
        }
    }
}

}  // namespace assetgen
