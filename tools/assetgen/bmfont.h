// Bitmap fonts in the AngelCode BMFont text format: built from a TrueType
// font with a soft dark outline and shadow baked around pure white glyphs
// (the game tints labels by multiplying, so white takes any colour), and
// read back for the preview pictures and the tests.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"
#include "text.h"

namespace assetgen {

struct BitmapGlyph {
    int id = 0, x = 0, y = 0, width = 0, height = 0, xoffset = 0, yoffset = 0, xadvance = 0;
};

struct BitmapKerning {
    int first = 0, second = 0, amount = 0;
};

struct BitmapFont {
    std::string face;
    int size = 0, lineHeight = 0, base = 0, scaleW = 0, scaleH = 0;
    std::string pageFile;
    std::vector<BitmapGlyph> glyphs;
    std::vector<BitmapKerning> kernings;

    const BitmapGlyph* glyph(int id) const;
    int kerning(int first, int second) const;
};

struct BitmapFontStyle {
    int first = 32, last = 126;
    float outline = 2.f;      // px of dark edge around the fill
    float outlineAlpha = 0.85f;
    Color outlineColor{0.09f, 0.07f, 0.2f, 1.f};
    int shadowOffset = 2;     // px down
    int shadowBlur = 3;
    float shadowAlpha = 0.45f;
    int spacing = 2;          // px between glyphs on the page
};

struct BuiltFont {
    BitmapFont font;
    Canvas page;
};

// Throws AssetError when a glyph of the range is missing from the font.
BuiltFont buildBitmapFont(const Font& ttf, const std::string& face, int size, const std::string& pageFile,
                          const BitmapFontStyle& style);
std::string writeFnt(const BitmapFont& font);

struct FntResult {
    BitmapFont font;
    std::string error;  // empty on success
};
FntResult readFnt(const std::string& text);

}  // namespace assetgen
