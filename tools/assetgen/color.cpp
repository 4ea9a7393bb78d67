// Hex parsing and shade arithmetic for the palette.
#include "color.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

// Converts between colour forms and derives shades by moving channels along straight lines.
// lighten and darken both go through mix, which interpolates alpha as well, so they first give
// their target the source's alpha and the result keeps it. mix does not limit t, so values outside
// 0..1 run past either end. A premultiplied colour with no alpha comes back as transparent black,
// as there is nothing to divide by.
Color unpremultiply(Premul p) {
    if (p.a <= 0.f) return {0.f, 0.f, 0.f, 0.f};
    return {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
}

namespace {

std::optional<int> hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

}  // namespace

std::optional<Color> parseHex(std::string_view text) {
    // The length test runs first, so text[0] is not read from an empty view; it also leaves an
    // even number of digits, which keeps text[i + 1] in range.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
    float channels[4] = {0.f, 0.f, 0.f, 1.f};
    for (size_t i = 1, n = 0; i < text.size(); i += 2, ++n) {
        const auto hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
        if (!hi || !lo) return std::nullopt;
        channels[n] = static_cast<float>(*hi * 16 + *lo) / 255.f;
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
}

Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

Color lighten(Color c, float t) { return mix(c, kWhite.withAlpha(c.a), t); }

Color darken(Color c, float t) {
    // Plain mixing with black greys a hue out; squaring the channels first
    // keeps dark shades rich, as paint does.
    const Color deep{c.r * c.r, c.g * c.g, c.b * c.b, c.a};
    // With t = 0.5 a channel of 0.5 goes 60% of the way to 0.25, giving 0.35, then 17.5% towards
    // black, giving about 0.289. The min stops the first step from overshooting once t passes
    // 0.83.
    return mix(mix(c, deep, std::min(1.f, t * 1.2f)), kBlack.withAlpha(c.a), t * 0.35f);
}

Color saturate(Color c, float t) {
    const float grey = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    auto push = [&](float v) { return std::clamp(grey + (v - grey) * (1.f + t), 0.f, 1.f); };
    return {push(c.r), push(c.g), push(c.b), c.a};
}

}  // namespace assetgen
