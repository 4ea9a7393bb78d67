// Looks of the side screens: the settings screen's choice swatches, the
// catalogue's game icons, the cross-promotion pictures and snowflakes. Icons
// and promotions share one painter, so a game looks the same in the
// catalogue and on its promotion tile.
#include <algorithm>
#include <cmath>
#include <string>

#include "asset_error.h"
#include "glyphs.h"
#include "looks.h"
#include "palette.h"
#include "parts.h"
#include "random.h"

namespace assetgen {

namespace {

// Paints swatches, game icons, promotion tiles and snowflakes onto a canvas the caller has already
// sized, taking nearly all measures as fractions of that size. Each look reads its choices from
// Params, with a default for what is absent, lays out its rectangles and hands them to the
// helpers. Swatches and promotions are painted on a canvas of their own and then drawn onto the
// caller's, because clipping and turning work on a whole canvas. Later fills cover earlier ones,
// so shadows come first and rims last. An unknown style, motif or swatch content throws
// AssetError.
Rect whole(const Canvas& c) { return {0, 0, static_cast<float>(c.width()), static_cast<float>(c.height())}; }

// Clears what lies outside `s`, with an anti-aliased edge.
void clipTo(Canvas& c, const Shape& s) {
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            // Distance is negative inside the shape and is measured at the pixel's centre, so
            // coverage falls from 1 to 0 across one pixel: -0.5 gives 1, 0 gives 0.5 and 0.5 gives
            // 0.
            const float cover = std::clamp(0.5f - s.distance({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f}), 0.f, 1.f);
            if (cover >= 1.f) continue;
            Premul p = c.pixel(x, y);
            // Pixels are premultiplied, so colour has to shrink together with alpha; scaling alpha
            // alone would leave a bright fringe along the edge.
            c.setPixel(x, y, {p.r * cover, p.g * cover, p.b * cover, p.a * cover});
        }
}

// A quarter turn counter-clockwise: a picture the game shows turned 90°
// clockwise reads upright again.
Canvas turnedLeft(const Canvas& src) {
    Canvas out(src.height(), src.width());
    // The source column picks the output row, counted from the bottom. In a 3 by 2 source the top
    // right pixel (2, 0) lands at (0, 0) and the top left one (0, 0) at (0, 2).
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) out.setPixel(y, src.width() - 1 - x, src.pixel(x, y));
    return out;
}

// Indexed by position in drawBlockQuad: top left, top right, bottom left, bottom right.
constexpr Color kBlockHues[4] = {palette::kPurple, palette::kBlue, palette::kRed, palette::kGreen};

// Matches the exact, lower-case name. The error text repeats the list of names, so a new style has
// to be added in both places.
BlockStyle blockStyle(const std::string& name) {
    if (name == "glossy") return BlockStyle::Glossy;
    if (name == "gem") return BlockStyle::Gem;
    if (name == "plain") return BlockStyle::Plain;
    throw AssetError("block style \"" + name + "\" is not one of glossy, gem, plain");
}

// Four blocks in a square, one of each hue, centred in `box`.
void drawBlockQuad(Canvas& c, Rect box, BlockStyle style) {
    // Two blocks span 0.84 of the shorter side, which leaves 0.08 free at each end of it.
    const float side = std::min(box.w, box.h) * 0.42f;
    const Vec2 o{box.centre().x - side, box.centre().y - side};
    // The remainder gives the column and the whole-number division the row, so i = 2 is the left
    // block of the lower row.
    for (int i = 0; i < 4; ++i)
        drawBlock(c, {o.x + side * static_cast<float>(i % 2), o.y + side * static_cast<float>(i / 2), side, side},
                  kBlockHues[i], style);
}

// A cut gem: a crown over a pointed pavilion, lit from the top left.
void drawGemMotif(Canvas& c, Vec2 centre, float size, Color hue) {
    // With size 100 the gem is 100 wide; its top lies 32 above the centre, the girdle 8 above and
    // the tip 42 below.
    const float w = size * 0.5f, top = centre.y - size * 0.32f, girdle = centre.y - size * 0.08f;
    const float tip = centre.y + size * 0.42f;
    const Shape crown = polygon({{centre.x - w * 0.55f, top}, {centre.x + w * 0.55f, top}, {centre.x + w, girdle},
                                 {centre.x - w, girdle}});
    const Shape pavilion = polygon({{centre.x - w, girdle}, {centre.x + w, girdle}, {centre.x, tip}});
    // Shadow and rim use the joined shape, so neither draws a line along the girdle where the two
    // halves meet.
    const Shape gem = unite(crown, pavilion);
    c.shadow(gem, {0, size * 0.05f}, size * 0.04f, palette::kShadow.withAlpha(0.45f));
    c.fill(crown, Paint::linear({centre.x - w, top}, {centre.x + w, girdle}, lighten(hue, 0.55f), lighten(hue, 0.15f)));
    c.fill(pavilion, Paint::linear({centre.x - w, girdle}, {centre.x + w, tip}, hue, darken(hue, 0.35f)));
    c.fill(polygon({{centre.x - w * 0.2f, girdle}, {centre.x + w * 0.2f, girdle}, {centre.x, tip}}),
           kWhite.withAlpha(0.22f));
    c.fill(outline(gem, std::max(1.f, size * 0.02f)), kWhite.withAlpha(0.7f));
}

// Three by three dots with a path of lit ones.
void drawDotsMotif(Canvas& c, Vec2 centre, float size, Color hue) {
    const float step = size * 0.3f, r = size * 0.1f;
    // Row by row, so the dot in row i and column j is entry i * 3 + j. The lit ones step down from
    // the top left corner to the bottom right one.
    const bool lit[9] = {true, false, false, true, true, false, false, true, true};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (lit[i * 3 + j]) c.fill(capsule({centre.x + step * static_cast<float>(j - 1), centre.y + step * static_cast<float>(i - 1)},
                                               {centre.x + step * static_cast<float>(j - 1), centre.y + step * static_cast<float>(i - 1)}, r * 0.55f),
                                       kWhite.withAlpha(0.45f));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const Vec2 at{centre.x + step * static_cast<float>(j - 1), centre.y + step * static_cast<float>(i - 1)};
            c.fill(circle(at, r), lit[i * 3 + j] ? kWhite : lighten(hue, 0.35f).withAlpha(0.6f));
        }
}

// What a game's picture shows in `box`: blocks, a glyph, a gem, dots or letters.
void drawMotif(Canvas& c, FontLibrary& fonts, const Params& p, Rect box, Color hue) {
    // Each motif reads only its own parameters: style for blocks, accent for the gem, font with
    // text or glyph for the lettered ones. The hue passed in matters only to the dots, which tint
    // their unlit dots with it.
    const std::string motif = p.text("motif", "glyph");
    const float side = std::min(box.w, box.h);
    const Vec2 centre = box.centre();
    const Color shade = palette::kShadow.withAlpha(0.4f);
    if (motif == "blocks") {
        drawBlockQuad(c, box, blockStyle(p.text("style", "glossy")));
    } else if (motif == "gem") {
        drawGemMotif(c, centre, side * 0.8f, p.color("accent", palette::kBlue));
    } else if (motif == "dots") {
        drawDotsMotif(c, centre, side * 0.85f, hue);
    } else if (motif == "text") {
        // The floor of 8 keeps the requested font size usable when the box is tiny.
        const Font& f = fonts.get(p.text("font", "bold"), std::max(8, static_cast<int>(side * 0.5f)));
        drawText(c, f, p.text("text", "A"), centre,
                 {.fill = Paint::solid(kWhite), .shadow = shade, .shadowOffset = {0, side * 0.03f}, .shadowBlur = 2});
    } else if (motif == "glyph") {
        drawGlyph(c, fonts, p.text("font", "bold"), p.text("glyph", "star"), centre, side * 0.62f, kWhite, shade);
    } else {
        throw AssetError("motif \"" + motif + "\" is not one of blocks, gem, dots, text, glyph");
    }
}

// A game's icon: a rounded square in its two colours with its motif.
void drawAppIcon(Canvas& c, FontLibrary& fonts, const Params& p, Rect box) {
    const Color hue = p.color("color", palette::kPurple);
    // Derived from the first colour, so a manifest entry that sets only one colour still gets a
    // matching gradient.
    const Color hue2 = p.color("color2", darken(hue, 0.3f));
    const float side = std::min(box.w, box.h);
    const Shape face = roundedRect(box, side * 0.22f);
    c.shadow(face, {0, side * 0.03f}, side * 0.03f, palette::kShadow.withAlpha(0.4f));
    c.fill(face, Paint::linear({box.x, box.y}, {box.right(), box.bottom()}, lighten(hue, 0.12f), hue2));
    c.fill(intersect(face, ellipse({box.centre().x, box.y}, box.w * 0.75f, box.h * 0.45f)), kWhite.withAlpha(0.16f));
    drawMotif(c, fonts, p, box.inset(side * 0.14f), hue);
    // Drawn last so that the motif cannot cover the rim. The radius shrinks by the same 1 pixel as
    // the box, which keeps the rim's corners concentric with the face's.
    c.fill(outline(roundedRect(box.inset(1), side * 0.22f - 1), std::max(1.f, side * 0.025f)), kWhite.withAlpha(0.55f));
}

}  // namespace

void lookSwatch(Canvas& c, const Params& p, FontLibrary& fonts) {
    const Rect all = whole(c);
    // The card sits slightly high to leave room for its shadow. On a 100 by 100 canvas m is 6, so
    // the card runs from 3.6 to 94 vertically, with 6 free below it.
    const float m = std::min(all.w, all.h) * 0.06f;
    const Rect card{m, m * 0.6f, all.w - 2 * m, all.h - 1.6f * m};
    const float radius = std::min(card.w, card.h) * 0.14f;
    const Shape frame = roundedRect(card, radius);
    c.shadow(frame, {0, m * 0.4f}, m * 0.5f, palette::kShadow.withAlpha(0.5f));
    c.fill(frame, Paint::linear({0, card.y}, {0, card.bottom()}, kWhite, Color{0.86f, 0.88f, 0.96f, 1.f}));

    const Rect inner = card.inset(m * 0.6f);
    // Rounded to whole pixels and held to at least 1, so a very small swatch still gets a canvas
    // with an area.
    Canvas art(std::max(1, static_cast<int>(std::lround(inner.w))), std::max(1, static_cast<int>(std::lround(inner.h))));
    const std::string content = p.text("content", "sky");
    if (content == "sky") {
        // The background look gets the swatch's own parameters, so its settings belong in the same
        // manifest entry.
        lookBackground(art, p, fonts);
    } else if (content == "blocks") {
        const Rect area = whole(art);
        art.fill(roundedRect(area, 0), Paint::linear({0, 0}, {0, area.h}, Color{0.12f, 0.13f, 0.33f, 1.f},
                                                     Color{0.17f, 0.12f, 0.37f, 1.f}));
        drawBlockQuad(art, area, blockStyle(p.text("style", "glossy")));
    } else {
        throw AssetError("swatch content \"" + content + "\" is not one of sky, blocks");
    }
    // Must follow the painting and precede the draw: it cuts the corners off the separate picture,
    // and on the shared canvas it would erase the card as well.
    clipTo(art, roundedRect(whole(art), radius * 0.7f));
    c.draw(art, inner);
    // Goes over the picture so that it looks sunk into the card. It uses the same radius as the
    // clip, so the two edges coincide.
    c.innerShadow(roundedRect(inner, radius * 0.7f), {0, 2}, 3, palette::kShadow.withAlpha(0.35f));
}

void lookAppIcon(Canvas& c, const Params& p, FontLibrary& fonts) {
    const Rect all = whole(c);
    // The top margin is 0.6 m and the bottom one 1.4 m, which leaves space for the shadow that
    // drawAppIcon drops downwards.
    const float m = std::min(all.w, all.h) * 0.04f;
    drawAppIcon(c, fonts, p, {m, m * 0.6f, all.w - 2 * m, all.h - 2 * m});
}

void lookPromo(Canvas& c, const Params& p, FontLibrary& fonts) {
    const bool turned = p.flag("turned", false);
    // A turned tile is laid out upright with width and height swapped; the turn at the end swaps
    // them back. A 200 by 300 canvas is therefore painted as 300 by 200.
    Canvas art = turned ? Canvas(c.height(), c.width()) : Canvas(c.width(), c.height());
    const Rect all = whole(art);
    const Color hue = p.color("color", palette::kPurple);
    const Color hue2 = p.color("color2", darken(hue, 0.3f));
    const float side = std::min(all.w, all.h);
    const Shape card = roundedRect(all.inset(side * 0.02f), side * 0.08f);
    art.fill(card, Paint::linear({0, 0}, {all.w, all.h}, lighten(hue2, 0.1f), darken(hue2, 0.35f)));
    // Soft rays and bokeh behind the icon.
    Rng rng(static_cast<uint64_t>(p.integer("seed", 1)));
    for (int i = 0; i < 9; ++i) {
        // Braces evaluate their values from left to right, so x, y and then the radius are drawn
        // from the generator in a fixed order. Reordering these calls would move the circles for
        // the same seed.
        const Vec2 at{rng.uniform(0, all.w), rng.uniform(0, all.h)};
        const float r = side * rng.uniform(0.05f, 0.2f);
        art.fill(intersect(card, circle(at, r)), kWhite.withAlpha(0.06f));
    }
    // Judged on the upright canvas, so a turned tall canvas can get the wide layout.
    const bool wide = all.w > all.h * 1.3f;
    const std::string title = p.text("title", "New Game");
    const TextStyle ink{.fill = Paint::solid(kWhite), .shadow = palette::kShadow.withAlpha(0.55f),
                        .shadowOffset = {0, std::max(1.f, side * 0.005f)}, .shadowBlur = 3};
    // Both font references stay in use after drawAppIcon, which may fetch more fonts, so the
    // library must keep earlier references valid.
    const Font& titleFont = fonts.get("bold", std::max(10, static_cast<int>(side * (wide ? 0.13f : 0.1f))));
    const Font& smallFont = fonts.get("bold", std::max(8, static_cast<int>(side * (wide ? 0.08f : 0.055f))));
    if (wide) {
        // Icon on the left, title and call to action on the right.
        const float icon = all.h * 0.62f;
        drawAppIcon(art, fonts, p, {all.w * 0.06f, (all.h - icon) * 0.5f, icon, icon});
        // The middle of the space between the icon and the right margin. At 300 by 200 the icon is
        // 124 wide and ends at 142, the margin is at 282, and cx is 212.
        const float cx = all.w * 0.06f + icon + (all.w * 0.94f - all.w * 0.06f - icon) * 0.5f;
        // One word a line: the tile is narrow beside its icon.
        const size_t space = title.find(' ');
        if (space == std::string::npos) {
            drawText(art, titleFont, title, {cx, all.h * 0.3f}, ink);
        } else {
            // Only the first space splits the title, so a third word stays on the second line. The
            // two lines lie evenly around 0.3, the height a single line gets.
            drawText(art, titleFont, title.substr(0, space), {cx, all.h * 0.2f}, ink);
            drawText(art, titleFont, title.substr(space + 1), {cx, all.h * 0.4f}, ink);
        }
        const Rect pill{cx - all.w * 0.16f, all.h * 0.6f, all.w * 0.32f, all.h * 0.2f};
        drawRaisedFace(art, roundedRect(pill, pill.h * 0.5f), pill, p.color("button", palette::kGreen), pill.h * 0.08f);
        drawText(art, smallFont, p.text("action", "PLAY"), pill.centre(), ink);
    } else {
        // Heights here are fractions of the full height, but the icon is sized by the shorter
        // side, so a taller tile gains space below the icon.
        const float icon = side * 0.42f;
        drawAppIcon(art, fonts, p, {(all.w - icon) * 0.5f, all.h * 0.12f, icon, icon});
        drawText(art, titleFont, title, {all.w * 0.5f, all.h * 0.68f}, ink);
        drawText(art, smallFont, p.text("tagline", ""), {all.w * 0.5f, all.h * 0.78f}, ink);
        const Rect pill{all.w * 0.32f, all.h * 0.84f, all.w * 0.36f, all.h * 0.11f};
        drawRaisedFace(art, roundedRect(pill, pill.h * 0.5f), pill, p.color("button", palette::kGreen), pill.h * 0.08f);
        drawText(art, smallFont, p.text("action", "PLAY NOW"), pill.centre(), ink);
    }
    art.fill(outline(roundedRect(all.inset(side * 0.02f + 1), side * 0.08f), std::max(1.5f, side * 0.01f)),
             kWhite.withAlpha(0.6f));
    // Turning comes after the rim and text are painted, so they turn with the rest.
    if (turned)
        c.draw(turnedLeft(art), whole(c));
    else
        c.draw(art, whole(c));
}

void lookSnowflake(Canvas& c, const Params& p, FontLibrary&) {
    const Rect all = whole(c);
    const Vec2 centre = all.centre();
    const float r = std::min(all.w, all.h) * 0.42f;
    // Fewer than 3 arms are raised to 3, which also keeps the division for the angle away from
    // zero.
    const int arms = std::max(3, p.integer("arms", 6));
    // Both are fractions of the arm length r: where the side twigs start, and how thick the
    // strokes are.
    const float branch = p.number("branch", 0.45f), width = r * p.number("width", 0.09f);
    std::vector<Shape> parts;
    for (int k = 0; k < arms; ++k) {
        const float a = 2 * kPi * static_cast<float>(k) / static_cast<float>(arms);
        const Vec2 dir{std::cos(a), std::sin(a)};
        parts.push_back(capsule(centre, centre + dir * r, width));
        const Vec2 at = centre + dir * (r * branch);
        // One twig on each side, 45 degrees off the arm. With the defaults they start at 0.45 r
        // and reach about 0.72 r along it.
        for (float side : {-1.f, 1.f}) {
            const float b = a + side * kPi / 4;
            parts.push_back(capsule(at, at + Vec2{std::cos(b), std::sin(b)} * (r * 0.38f), width * 0.8f));
        }
    }
    // Joined into one shape so that the translucent glow is laid down once; separate strokes would
    // build it up where they overlap at the centre.
    const Shape flake = unite(parts);
    c.shadow(flake, {0, 0}, r * 0.08f, Color{0.6f, 0.8f, 1.f, 0.8f});
    c.fill(flake, kWhite);
}

}  // namespace assetgen
