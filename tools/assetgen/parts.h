// Picture parts that several looks share: blocks in their styles, the
// raised "candy" button face, glyph painting and centred text. A block on
// the loading screen and a block on the board are drawn by the same code.
#pragma once

#include <string>

#include "canvas.h"
#include "text.h"

namespace assetgen {

enum class BlockStyle { Glossy, Gem, Plain };
enum class CellVariant { Empty, Landing, Hint };

// A block filling `cell` (the 75-pixel pitch), inset so neighbours keep a gap.
void drawBlock(Canvas& c, Rect cell, Color hue, BlockStyle style);

// A board cell at `cell` (the 75-pixel pitch) without a block.
void drawCell(Canvas& c, Rect cell, CellVariant variant, Color tint);

struct BoardStyle {
    int cells = 9;  // per side
    int box = 3;    // cells per sub-square side
    Color tone{0.03f, 0.05f, 0.14f, 1.f};
    float opacity = 0.5f;
    float radius = 22.f;
};
// The translucent panel under the cells, sub-squares marked.
void drawBoardPanel(Canvas& c, Rect area, const BoardStyle& style);

// A raised button: a darker lip under a lit face, a soft shadow, a gloss.
// `face` is the button's outline at rest; the lip shows `depth` px below it.
void drawRaisedFace(Canvas& c, const Shape& face, Rect box, Color hue, float depth);

// A glyph by name ("pause", "star", ..., "question" in the font, "coin"
// painted in gold) centred on `centre`, `size` px across, with a soft
// shadow in `shadow` below it when shadow.a > 0.
void drawGlyph(Canvas& c, FontLibrary& fonts, const std::string& font, const std::string& name, Vec2 centre,
               float size, Color ink, Color shadow);

// A coin: gold disc with a rim and an embossed star.
void drawCoin(Canvas& c, Vec2 centre, float radius);

struct TextStyle {
    Paint fill = Paint::solid(kWhite);
    Color shadow{0, 0, 0, 0};  // none when a == 0
    Vec2 shadowOffset{0, 3};
    int shadowBlur = 4;
    float tracking = 0.f;  // extra px between letters
};

// Text centred on `centre` (by its ink box, not the line box, so caps look
// centred). Returns the ink box.
Rect drawText(Canvas& c, const Font& font, const std::string& text, Vec2 centre, const TextStyle& style);

// One line of text as coverage, letters `tracking` px further apart than
// the font sets them.
Mask textMask(const Font& font, const std::string& text, float tracking);

}  // namespace assetgen
