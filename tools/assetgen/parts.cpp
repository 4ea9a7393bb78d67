// Shared picture parts. Block and button measures are authored at the game's
// 75-pixel cell pitch and scale with the box they are given.
#include "parts.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "asset_error.h"
#include "glyphs.h"
#include "palette.h"

namespace assetgen {

namespace {

// Draws the shared pieces onto a Canvas: blocks, board cells, the board panel, raised faces,
// coins, glyphs and text. Pieces are layered from back to front, so the order of calls decides
// what covers what. drawBlock derives a scale from the cell width and passes it to one of three
// style painters. drawGlyph sends coins to drawCoin and question marks to drawText, which gets its
// pixels from textMask, measures the ink and centres it.
void drawGlossy(Canvas& c, Rect cell, Color hue, float s) {
    const Rect r = cell.inset(3 * s);
    const float radius = 13 * s;
    c.shadow(roundedRect(r, radius), {0, 1.5f * s}, 1.4f * s, palette::kShadow.withAlpha(0.45f));
    c.fill(roundedRect(r, radius), darken(hue, 0.38f));
    // The face stops short of the bottom: the darker band left below it
    // reads as the block's side.
    const Rect faceBox{r.x, r.y, r.w, r.h - 5 * s};
    const Shape face = roundedRect(faceBox, radius);
    c.fill(face, Paint::linear({0, faceBox.y}, {0, faceBox.bottom()},
                               {{0.f, lighten(hue, 0.24f)}, {0.55f, hue}, {1.f, saturate(darken(hue, 0.08f), 0.1f)}}));
    c.innerShadow(face, {0, 2.5f * s}, 1.2f * s, kWhite.withAlpha(0.55f));
    c.innerShadow(face, {0, -2.f * s}, 1.5f * s, darken(hue, 0.5f).withAlpha(0.25f));
    // Intersecting with a shrunken face keeps the gloss off the rim. The ellipse is centred at 16%
    // of the face height with a vertical radius of 30%, so it ends at 46%, about where its
    // gradient stops at 45%.
    const Shape gloss = intersect(inflate(face, -3.5f * s),
                                  ellipse({faceBox.centre().x, faceBox.y + faceBox.h * 0.16f}, faceBox.w * 0.5f,
                                          faceBox.h * 0.3f));
    c.fill(gloss, Paint::linear({0, faceBox.y}, {0, faceBox.y + faceBox.h * 0.45f}, kWhite.withAlpha(0.42f),
                                kWhite.withAlpha(0.04f)));
    const Vec2 spark{r.x + 12.5f * s, r.y + 11.5f * s};
    c.shadow(circle(spark, 2.f * s), {0, 0}, 2.f * s, kWhite.withAlpha(0.5f));
    c.fill(circle(spark, 2.4f * s), kWhite.withAlpha(0.9f));
}

// Four facets run from the outer rectangle to an inner one, and a flat table is laid over the
// middle.
void drawGem(Canvas& c, Rect cell, Color hue, float s) {
    const Rect r = cell.inset(3 * s);
    const Shape outer = roundedRect(r, 9 * s);
    // A touch lighter and softer than the glossy set: the same hue family
    // in a pastel key.
    const Color base = saturate(lighten(hue, 0.1f), -0.08f);
    c.shadow(outer, {0, 1.5f * s}, 1.4f * s, palette::kShadow.withAlpha(0.4f));
    c.fill(outer, base);
    const Rect in = r.inset(12 * s);
    const Vec2 tl{r.x, r.y}, tr{r.right(), r.y}, br{r.right(), r.bottom()}, bl{r.x, r.bottom()};
    const Vec2 itl{in.x, in.y}, itr{in.right(), in.y}, ibr{in.right(), in.bottom()}, ibl{in.x, in.bottom()};
    // The polygons have sharp corners, so each is cut with the rounded outer shape or it would
    // stick out at the corners. The shades imitate light from the upper left: top lightest, then
    // left, right, and bottom darkest.
    c.fill(intersect(outer, polygon({tl, tr, itr, itl})), lighten(base, 0.42f));
    c.fill(intersect(outer, polygon({tl, itl, ibl, bl})), lighten(base, 0.18f));
    c.fill(intersect(outer, polygon({tr, br, ibr, itr})), darken(base, 0.16f));
    c.fill(intersect(outer, polygon({bl, ibl, ibr, br})), darken(base, 0.32f));
    const Shape table = roundedRect(in, 3 * s);
    c.fill(table, Paint::linear({0, in.y}, {0, in.bottom()}, lighten(base, 0.16f), base));
    c.innerShadow(table, {0, -1.5f * s}, 1.f * s, darken(base, 0.3f).withAlpha(0.35f));
    c.fill(capsule({in.x + 5 * s, in.y + 5 * s}, {in.x + in.w * 0.5f, in.y + 5 * s}, 1.7f * s), kWhite.withAlpha(0.75f));
    c.fill(circle({in.x + in.w * 0.5f + 6 * s, in.y + 5 * s}, 1.7f * s), kWhite.withAlpha(0.6f));
    // The rectangle is inset by half the stroke width, so a stroke centred on its edge stays
    // within the block. The other outlines drawn this way follow the same rule.
    c.fill(outline(roundedRect(r.inset(0.5f * s), 9 * s), 1.f * s), darken(base, 0.5f).withAlpha(0.35f));
}

// The simplest style: the face fills the whole rectangle, with no side band and no gloss.
void drawPlain(Canvas& c, Rect cell, Color hue, float s) {
    const Rect r = cell.inset(3 * s);
    const Shape face = roundedRect(r, 12 * s);
    c.shadow(face, {0, 1.f * s}, 1.2f * s, palette::kShadow.withAlpha(0.35f));
    c.fill(face, Paint::linear({0, r.y}, {0, r.bottom()}, lighten(hue, 0.12f), darken(hue, 0.12f)));
    c.innerShadow(face, {0, 2.f * s}, 1.f * s, kWhite.withAlpha(0.35f));
    c.fill(outline(roundedRect(r.inset(0.5f * s), 12 * s), 1.f * s), darken(hue, 0.4f).withAlpha(0.4f));
}

}  // namespace

void drawBlock(Canvas& c, Rect cell, Color hue, BlockStyle style) {
    // A cell 150 wide gives s = 2 and doubles each measure. The height plays no part in the scale.
    const float s = cell.w / 75.f;
    switch (style) {
    case BlockStyle::Glossy: drawGlossy(c, cell, hue, s); break;
    case BlockStyle::Gem: drawGem(c, cell, hue, s); break;
    case BlockStyle::Plain: drawPlain(c, cell, hue, s); break;
    }
}

// The tint is applied with partial alpha in each variant, so what was drawn underneath, such as
// the board panel, shows through.
void drawCell(Canvas& c, Rect cell, CellVariant variant, Color tint) {
    const float s = cell.w / 75.f;
    const Rect r = cell.inset(3 * s);
    const Shape slot = roundedRect(r, 12 * s);
    switch (variant) {
    case CellVariant::Empty:
        // A soft recess: faint fill, darker top edge as if pressed in.
        c.fill(slot, Paint::linear({0, r.y}, {0, r.bottom()}, tint.withAlpha(0.12f), tint.withAlpha(0.07f)));
        c.innerShadow(slot, {0, 2.5f * s}, 2.f * s, palette::kShadow.withAlpha(0.35f));
        c.fill(outline(roundedRect(r.inset(0.5f * s), 12 * s), 1.f * s), tint.withAlpha(0.07f));
        break;
    case CellVariant::Landing:
        // Where a dragged piece will land: bright, with a glow that spills
        // into the gutter so neighbouring highlights join up.
        // Lit from the rim inwards, so it reads as light, not as a grey block.
        c.shadow(slot, {0, 0}, 2.f * s, tint.withAlpha(0.6f));
        // In a square slot the corners lie about 0.707 widths from the centre, so t reaches 0.707
        // / 0.72 = 0.98 there and the rim gets almost the full 0.6 alpha. The middle of an edge is
        // at 0.5 / 0.72 = 0.69.
        c.fill(slot, Paint::radial(r.centre(), r.w * 0.72f, {{0.f, tint.withAlpha(0.22f)}, {1.f, tint.withAlpha(0.6f)}}));
        c.fill(outline(roundedRect(r.inset(1.3f * s), 11 * s), 2.6f * s), tint.withAlpha(0.97f));
        break;
    case CellVariant::Hint:
        c.fill(slot, Paint::linear({0, r.y}, {0, r.bottom()}, tint.withAlpha(0.34f), tint.withAlpha(0.24f)));
        c.fill(outline(roundedRect(r.inset(0.8f * s), 12 * s), 1.5f * s), tint.withAlpha(0.6f));
        break;
    }
}

void drawBoardPanel(Canvas& c, Rect area, const BoardStyle& st) {
    // Both counts are raised to at least 1: they are divisors below, and a box of 0 would keep the
    // separator loop from advancing.
    const int cells = std::max(1, st.cells), box = std::max(1, st.box);
    const float pitch = area.w / static_cast<float>(cells), radius = st.radius;
    const Shape panel = roundedRect(area, radius);
    // The 1.1 factor can pass full opacity, so it is capped: 0.95 * 1.1 = 1.045 becomes 1.
    c.fill(panel, Paint::linear({0, area.y}, {0, area.bottom()}, st.tone.withAlpha(st.opacity * 0.92f),
                                st.tone.withAlpha(std::min(1.f, st.opacity * 1.1f))));
    // Every other sub-square is a shade lighter, so the boxes read at a
    // glance without lines crossing the cells.
    const float side = pitch * static_cast<float>(box);
    // Division rounded up: 9 cells in boxes of 3 give (9 + 2) / 3 = 3 boxes per side.
    const int boxes = (cells + box - 1) / box;
    for (int by = 0; by < boxes; ++by)
        for (int bx = 0; bx < boxes; ++bx) {
            // Skips odd sums, so with 3 by 3 boxes the four corners and the centre are tinted.
            if ((bx + by) % 2) continue;
            const Rect sq{area.x + static_cast<float>(bx) * side, area.y + static_cast<float>(by) * side, side, side};
            // Only the panel's own corners are fully round.
            const bool left = bx == 0, top = by == 0, right = bx == boxes - 1, bottom = by == boxes - 1;
            // A corner is fully round only where two outer sides meet. Taking 1.5 off the radius
            // matches the 1.5 inset below, which keeps the curve parallel to the panel's own.
            auto corner = [&](bool a, bool b) { return a && b ? radius - 1.5f : 6.f; };
            c.fill(roundedRect(sq.inset(1.5f), corner(left, top), corner(right, top), corner(right, bottom),
                               corner(left, bottom)),
                   kWhite.withAlpha(0.045f));
        }
    // Thin separators in the gutters between the boxes.
    for (int k = box; k < cells; k += box) {
        // k starts at box and stops before cells, so no line falls on the panel's edge: 9 cells in
        // boxes of 3 give lines at 3 and 6.
        const float at = pitch * static_cast<float>(k);
        c.fill(capsule({area.x + at, area.y + 14.f}, {area.x + at, area.bottom() - 14.f}, 1.f), kWhite.withAlpha(0.16f));
        c.fill(capsule({area.x + 14.f, area.y + at}, {area.right() - 14.f, area.y + at}, 1.f), kWhite.withAlpha(0.16f));
    }
    // Drawn after the boxes and separators so that the edge shading and the rim lie over them.
    c.innerShadow(panel, {0, 4}, 4, palette::kShadow.withAlpha(0.35f));
    c.fill(outline(roundedRect(area.inset(0.75f), radius), 1.5f), kWhite.withAlpha(0.14f));
}

// box should be the bounds of face, since the gradients and the gloss are placed from it. The side
// and the shadow reach below box, so the caller has to leave room there.
void drawRaisedFace(Canvas& c, const Shape& face, Rect box, Color hue, float depth) {
    // The shadow scales with the button so small ones are not smudged.
    c.shadow(translate(face, {0, depth * 1.3f}), {0, 0}, std::max(1.f, depth * 0.45f), palette::kShadow.withAlpha(0.4f));
    // The same shape moved down by depth; once the face covers its upper part, a band depth high
    // is left as the side. With depth 10 the shadow sits 13 down and shows beneath it.
    c.fill(translate(face, {0, depth}), darken(hue, 0.35f));
    c.fill(face, Paint::linear({0, box.y}, {0, box.bottom()},
                               {{0.f, lighten(hue, 0.28f)}, {0.6f, hue}, {1.f, darken(hue, 0.04f)}}));
    // These offsets and blurs are fixed, unlike the outer shadow, which follows depth.
    c.innerShadow(face, {0, 3}, 2, kWhite.withAlpha(0.45f));
    c.innerShadow(face, {0, -3}, 3, darken(hue, 0.45f).withAlpha(0.3f));
    const Shape gloss = intersect(inflate(face, -4.f),
                                  ellipse({box.centre().x, box.y + box.h * 0.18f}, box.w * 0.5f, box.h * 0.32f));
    c.fill(gloss, Paint::linear({0, box.y}, {0, box.y + box.h * 0.5f}, kWhite.withAlpha(0.32f), kWhite.withAlpha(0.02f)));
}

void drawCoin(Canvas& c, Vec2 centre, float radius) {
    const Color gold = palette::kGold;
    c.shadow(circle(centre, radius), {0, radius * 0.08f}, radius * 0.06f, palette::kShadow.withAlpha(0.35f));
    c.fill(circle(centre, radius), darken(gold, 0.28f));
    // Lifting the smaller face makes the rim thicker at the bottom. For radius 100 the rim is 100
    // - 93 - 5 = 2 at the top and 100 - 93 + 5 = 12 at the bottom.
    const Vec2 faceCentre{centre.x, centre.y - radius * 0.05f};
    const Shape face = circle(faceCentre, radius * 0.93f);
    c.fill(face, Paint::linear({0, centre.y - radius}, {0, centre.y + radius},
                               {{0.f, lighten(gold, 0.4f)}, {0.55f, gold}, {1.f, darken(gold, 0.08f)}}));
    c.fill(outline(circle(faceCentre, radius * 0.72f), radius * 0.07f), darken(gold, 0.22f).withAlpha(0.55f));
    const Shape mark = place(glyph::star(), {faceCentre.x, faceCentre.y - radius * 0.02f}, radius * 0.95f);
    // The pale copy goes first and slightly lower, so only its lower edges show under the dark
    // star.
    c.fill(translate(mark, {0, radius * 0.05f}), lighten(gold, 0.5f).withAlpha(0.8f));
    c.fill(mark, darken(gold, 0.2f));
}

void drawGlyph(Canvas& c, FontLibrary& fonts, const std::string& font, const std::string& name, Vec2 centre,
               float size, Color ink, Color shadow) {
    // The coin brings its own colours, so ink and shadow are ignored, and size is its diameter.
    if (name == "coin") {
        drawCoin(c, centre, size * 0.5f);
        return;
    }
    // The question mark comes from the font instead of the glyph shapes. For size 40 the font size
    // is 48 and the shadow offset and blur are 2; the lower limits of 8 and 1 keep tiny sizes
    // usable.
    if (name == "question") {
        const Font& f = fonts.get(font, std::max(8, static_cast<int>(size * 1.2f)));
        TextStyle style{.fill = Paint::solid(ink), .shadow = shadow, .shadowOffset = {0, size * 0.05f},
                        .shadowBlur = std::max(1, static_cast<int>(size * 0.05f))};
        drawText(c, f, "?", centre, style);
        return;
    }
    const auto unit = glyph::byName(name);
    // An unknown name stops with an error instead of leaving a gap in the picture.
    if (!unit) throw AssetError("unknown glyph \"" + name + "\"");
    const Shape g = place(*unit, centre, size);
    if (shadow.a > 0.f) c.shadow(g, {0, size * 0.05f}, std::max(0.8f, size * 0.03f), shadow);
    c.fill(g, ink);
}

Mask textMask(const Font& font, const std::string& text, float tracking) {
    // Without extra tracking the font lays out the whole string itself.
    if (tracking == 0.f) return font.render(text);
    // Letter by letter: kerning from the font plus the extra tracking.
    const FontMetrics m = font.metrics();
    std::vector<std::pair<GlyphInk, int>> placed;
    // extent starts at 1 so that an empty text still gives a mask with some width.
    int pen = 0, extent = 1;
    char32_t previous = 0;
    for (unsigned char ch : text) {
        const char32_t cp = ch;  // the generator's own texts are ASCII
        // previous is 0 before the first letter, which therefore gets neither kerning nor
        // tracking. The cast drops fractions, so a tracking of 1.8 adds 1 pixel.
        if (previous) pen += font.kerning(previous, cp) + static_cast<int>(tracking);
        GlyphInk ink = font.glyph(cp);
        // A letter's ink can reach past its advance, so the right edge of the ink is tracked apart
        // from the pen.
        extent = std::max(extent, pen + ink.left + ink.mask.width());
        // Read before the move below, after which ink should no longer be used.
        const int advance = ink.advance;
        placed.emplace_back(std::move(ink), pen);
        pen += advance;
        previous = cp;
    }
    Mask out(std::max(extent, pen), m.ascent - m.descent + 1);
    for (const auto& [ink, x] : placed)
        for (int y = 0; y < ink.mask.height(); ++y)
            for (int i = 0; i < ink.mask.width(); ++i) {
                const int ox = x + ink.left + i, oy = ink.top + y;
                // Ink can start left of the pen or reach outside the line box. Such pixels are
                // dropped, because ref() does not check its bounds.
                if (ox >= 0 && oy >= 0 && ox < out.width() && oy < out.height())
                    out.ref(ox, oy) = std::max(out.at(ox, oy), ink.mask.at(i, y));
            }
    return out;
}

Rect drawText(Canvas& c, const Font& font, const std::string& text, Vec2 centre, const TextStyle& style) {
    // The padding gives the shadow room to spread; shadow and text share this padded mask and so
    // stay aligned.
    const int pad = style.shadowBlur + 2;
    const Mask m = textMask(font, text, style.tracking).padded(pad);
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x)
            if (m.at(x, y) > 0.f) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    // x1 is still -1 when no pixel has ink, as with a text of spaces. Nothing is drawn, and the
    // result is an empty rectangle at the centre.
    if (x1 < 0) return {centre.x, centre.y, 0, 0};
    // Centres the visible ink, not the advance width or the line height. With centre 100 and ink
    // in columns 5 to 24, the middle is (5 + 24 + 1) / 2 = 15, so the mask starts at 85.
    const int left = static_cast<int>(std::lround(centre.x - static_cast<float>(x0 + x1 + 1) * 0.5f));
    const int top = static_cast<int>(std::lround(centre.y - static_cast<float>(y0 + y1 + 1) * 0.5f));
    if (style.shadow.a > 0.f)
        c.fillMask(m.blurred(style.shadowBlur), left + static_cast<int>(std::lround(style.shadowOffset.x)),
                   top + static_cast<int>(std::lround(style.shadowOffset.y)), Paint::solid(style.shadow));
    c.fillMask(m, left, top, style.fill);
    // Covers the ink only, without padding or shadow. In the example above it starts at 85 + 5 =
    // 90 and is 24 - 5 + 1 = 20 wide.
    return {static_cast<float>(left + x0), static_cast<float>(top + y0), static_cast<float>(x1 - x0 + 1),
            static_cast<float>(y1 - y0 + 1)};
}

}  // namespace assetgen
