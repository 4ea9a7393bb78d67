// Colours as authored (straight alpha, 0..1 per channel) and as composited
// (premultiplied). Shades of a hue are derived here so every recipe darkens
// and lightens the same way and the palette stays coherent.
#pragma once

#include <optional>
#include <string_view>

namespace assetgen {

struct Color {
    float r = 0.f, g = 0.f, b = 0.f, a = 1.f;

    constexpr Color withAlpha(float alpha) const { return {r, g, b, alpha}; }
};

// Premultiplied: r, g, b already scaled by a. Sums and interpolations of
// translucent colours are only correct in this form.
struct Premul {
    float r = 0.f, g = 0.f, b = 0.f, a = 0.f;
};

constexpr Premul premultiply(Color c) { return {c.r * c.a, c.g * c.a, c.b * c.a, c.a}; }
Color unpremultiply(Premul p);

// "#rrggbb" or "#rrggbbaa"; nothing for any other text.
std::optional<Color> parseHex(std::string_view text);

Color mix(Color a, Color b, float t);
Color lighten(Color c, float t);  // towards white, keeps alpha
Color darken(Color c, float t);   // towards a deeper shade of the same hue
Color saturate(Color c, float t); // t < 0 washes the colour out (pastel)

constexpr Color kWhite{1.f, 1.f, 1.f, 1.f};
constexpr Color kBlack{0.f, 0.f, 0.f, 1.f};

}  // namespace assetgen
