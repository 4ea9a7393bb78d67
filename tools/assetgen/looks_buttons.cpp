// Looks of buttons and panels: round icon buttons, pill buttons, the
// overlay's card and bare icons. Buttons are raised "candy" faces with a
// white glyph; the glyph's own soft shadow keeps it crisp on any hue.
#include <algorithm>

#include "asset_error.h"
#include "looks.h"
#include "palette.h"
#include "parts.h"

namespace assetgen {

namespace {

// Paints controls from back to front: shadow and thickness, then the face, then rims, and glyph or
// text last. Round and pill buttons derive their sizes from the canvas, so one recipe serves
// several resolutions, while the panel takes margins and radii in pixels. Faces sit a little above
// the middle to leave room for the depth and shadow beneath them. Shades for glyph shadows come
// from the button's own hue through darken, or from the palette's shadow colour.
Rect whole(const Canvas& c) { return {0, 0, static_cast<float>(c.width()), static_cast<float>(c.height())}; }

}  // namespace

// Sizes follow the shorter side, so a canvas that is not square still gets a true circle. "ring"
// is read in the raised branch alone, so a glass button that is given it fails the unused-key
// check in the runner.
void lookRoundButton(Canvas& c, const Params& p, FontLibrary& fonts) {
    const Rect all = whole(c);
    const Color hue = p.color("color", palette::kPurple);
    const Color ink = p.color("glyphColor", kWhite);
    const std::string glyphName = p.text("glyph", "play");
    const std::string font = p.text("font", "bold");
    const float glyphSize = p.number("glyphSize", 0.58f);
    const std::string style = p.text("style", "raised");
    const float side = std::min(all.w, all.h);
    if (style == "raised") {
        const float depth = side * 0.055f, radius = side * 0.42f;
        // Lifts the face to leave room for its depth. With a side of 200, depth is 11 and radius
        // 84, which leaves 9.4 px above the face and 22.6 px below.
        const Vec2 centre{all.w * 0.5f, all.h * 0.5f - depth * 0.6f};
        const Shape face = circle(centre, radius);
        drawRaisedFace(c, face, squareAt(centre, radius * 2), hue, depth);
        if (p.flag("ring", false)) {
            const float w = side * 0.045f;
            // The outline is centred half its width inside the rim, so its outer edge meets the
            // face's edge. With a side of 200 the ring covers radii 75 to 84.
            c.fill(outline(circle(centre, radius - w * 0.5f), w), kWhite.withAlpha(0.95f));
        }
        drawGlyph(c, fonts, font, glyphName, centre, radius * 2 * glyphSize, ink, darken(hue, 0.5f).withAlpha(0.45f));
    } else if (style == "glass") {
        const float radius = side * 0.44f;
        const Vec2 centre{all.w * 0.5f, all.h * 0.5f};
        const Shape face = circle(centre, radius);
        c.shadow(face, {0, side * 0.03f}, side * 0.04f, palette::kShadow.withAlpha(0.3f));
        // withAlpha replaces whatever alpha the manifest colour has, so both ends of the gradient
        // are equally see-through.
        c.fill(face, Paint::linear({0, centre.y - radius}, {0, centre.y + radius}, hue.withAlpha(0.85f),
                                   darken(hue, 0.2f).withAlpha(0.85f)));
        c.fill(outline(circle(centre, radius - 1.5f), 2.5f), kWhite.withAlpha(0.6f));
        drawGlyph(c, fonts, font, glyphName, centre, radius * 2 * glyphSize, ink, palette::kShadow.withAlpha(0.4f));
    } else {
        throw AssetError("round-button style \"" + style + "\" is not one of raised, glass");
    }
}

void lookPillButton(Canvas& c, const Params& p, FontLibrary& fonts) {
    const Rect all = whole(c);
    const Color hue = p.color("color", palette::kGreen);
    const float depth = all.h * p.number("depth", 0.07f);
    const float margin = all.h * 0.05f;
    // For a height of 100 and default depth the face runs from 3 to 88, its depth reaches 95, and
    // 5 px stay free for the shadow.
    const Rect faceBox{margin, margin * 0.6f, all.w - 2 * margin, all.h - margin * 1.6f - depth};
    // Half the height gives fully round ends; a larger radius would not fit the face, so the value
    // is limited there.
    const float radius = faceBox.h * std::clamp(p.number("roundness", 0.5f), 0.f, 0.5f);
    drawRaisedFace(c, roundedRect(faceBox, radius), faceBox, hue, depth);
    const std::string font = p.text("font", "bold");
    const std::string glyphName = p.text("glyph", "");
    const std::string label = p.text("text", "");
    const float glyphSize = faceBox.h * p.number("glyphSize", 0.55f);
    const Color shade = darken(hue, 0.5f).withAlpha(0.45f);
    // Without text the glyph stands alone in the middle, and with neither the plain face remains.
    // "textSize" is read further down, so giving it without text fails as an unused key.
    if (label.empty()) {
        if (!glyphName.empty()) drawGlyph(c, fonts, font, glyphName, faceBox.centre(), glyphSize, kWhite, shade);
        return;
    }
    // The size is cut to whole pixels and kept at 8 or more, so a tiny button still asks for a
    // usable font.
    const Font& f = fonts.get(font, std::max(8, static_cast<int>(faceBox.h * p.number("textSize", 0.42f))));
    const TextStyle ts{.fill = Paint::solid(kWhite), .shadow = shade, .shadowOffset = {0, 2}, .shadowBlur = 2};
    if (glyphName.empty()) {
        drawText(c, f, label, faceBox.centre(), ts);
        return;
    }
    // Glyph left of the text, the pair centred together.
    Canvas probe(c.width(), c.height());
    // Draws on a scratch canvas to learn how wide the ink is; only the returned width is used and
    // the picture is dropped.
    const Rect ink = drawText(probe, f, label, {0, 0}, ts);
    // With a 40 px glyph and 100 px of text the gap is 10 and the total 150. On a face centred at
    // x = 200 the pair starts at 125, with the glyph centred at 145 and the text at 225.
    const float gap = glyphSize * 0.25f, total = glyphSize + gap + ink.w;
    const float x0 = faceBox.centre().x - total * 0.5f;
    drawGlyph(c, fonts, font, glyphName, {x0 + glyphSize * 0.5f, faceBox.centre().y}, glyphSize, kWhite, shade);
    drawText(c, f, label, {x0 + glyphSize + gap + ink.w * 0.5f, faceBox.centre().y}, ts);
}

void lookPanel(Canvas& c, const Params& p, FontLibrary&) {
    const Rect all = whole(c);
    const float margin = p.number("margin", 14.f), radius = p.number("radius", 36.f);
    const float lip = p.number("lip", 7.f);
    // With the defaults and a height of 400 the card runs from 8.4 to 379 and the lip ends at 386,
    // which leaves 14 px below for the shadow.
    const Rect card{margin, margin * 0.6f, all.w - 2 * margin, all.h - margin * 1.6f - lip};
    const Shape body = roundedRect(card, radius);
    const Color top = p.color("body", Color{1.f, 1.f, 1.f, 1.f});
    const Color bottom = p.color("bodyBottom", Color{0.92f, 0.93f, 0.97f, 1.f});
    // A stretched picture (an edit field) has no room for a soft shadow: it
    // would show as a grey rectangle around the rounded field.
    if (p.flag("shadow", true)) c.shadow(translate(body, {0, lip + 4}), {0, 0}, 10, palette::kShadow.withAlpha(0.5f));
    const Color lipColor = p.color("lipColor", Color{0.74f, 0.76f, 0.87f, 1.f});
    // The same shape, moved down and painted before the body, so the body hides all but a strip at
    // the bottom.
    if (lip > 0) c.fill(translate(body, {0, lip}), lipColor);
    c.fill(body, Paint::linear({0, card.y}, {0, card.bottom()}, top, bottom));

    const float headerHeight = p.number("headerHeight", 190.f);
    // Zero or less leaves the header out. "header" and "header2" then go unread, so they may not
    // be given with it.
    if (headerHeight > 0) {
        const Color h1 = p.color("header", Color{0.55f, 0.36f, 0.96f, 1.f});
        const Color h2 = p.color("header2", Color{0.36f, 0.5f, 0.98f, 1.f});
        const Rect band{card.x, card.y, card.w, headerHeight};
        // Cutting the band with the body gives it the card's rounded top corners and a straight
        // lower edge.
        const Shape header = intersect(body, roundedRect(band, 0));
        // A soft shadow of the band on the body, then the band itself with
        // two faint discs for depth.
        c.shadow(intersect(body, roundedRect(band.offset({0, 3}), 0)), {0, 0}, 4, palette::kShadow.withAlpha(0.22f));
        c.fill(header, Paint::linear({band.x, band.y}, {band.right(), band.bottom()}, h1, h2));
        c.fill(intersect(header, circle({band.x + band.w * 0.12f, band.y + band.h * 0.1f}, band.h * 0.7f)),
               kWhite.withAlpha(0.07f));
        c.fill(intersect(header, circle({band.right() - band.w * 0.08f, band.bottom()}, band.h * 0.55f)),
               kWhite.withAlpha(0.06f));
        c.innerShadow(header, {0, -3}, 3, palette::kShadow.withAlpha(0.18f));
    }
    // Comes after the header so the highlight along the top lies over the band too.
    c.innerShadow(body, {0, 3}, 2, p.color("gloss", kWhite.withAlpha(0.6f)));
    // The path is 1 px inside the card with a radius 1 px smaller, which keeps the corners
    // concentric; the default 2 px line then ends right at the card's edge.
    c.fill(outline(roundedRect(card.inset(1), radius - 1), p.number("outlineWidth", 2.f)),
           p.color("outline", kWhite.withAlpha(0.35f)));
}

void lookIcon(Canvas& c, const Params& p, FontLibrary& fonts) {
    const Rect all = whole(c);
    const Color ink = p.color("color", kWhite);
    const bool shadow = p.flag("shadow", true);
    // A fully transparent shadow colour stands for no shadow, so both cases share one call.
    drawGlyph(c, fonts, p.text("font", "bold"), p.text("glyph", "star"), all.centre(),
              std::min(all.w, all.h) * p.number("size", 0.9f), ink,
              shadow ? palette::kShadow.withAlpha(0.4f) : Color{0, 0, 0, 0});
}

}  // namespace assetgen
