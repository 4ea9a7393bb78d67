// Looks of the board: the frame under the 9 x 9 cells, the empty and
// highlighted cells, and the blocks in their three styles.
#include "asset_error.h"
#include "looks.h"
#include "palette.h"
#include "parts.h"

namespace assetgen {

namespace {

// Translates manifest parameters into calls to the shared drawing code, with each look covering
// the full canvas. A missing key falls back to a default, while a style or variant that matches no
// known word throws and lists the accepted ones, so a typing error cannot pass as the default. The
// looks hold no state of their own.
Rect whole(const Canvas& c) { return {0, 0, static_cast<float>(c.width()), static_cast<float>(c.height())}; }

BlockStyle blockStyle(const Params& p) {
    const std::string s = p.text("style", "glossy");
    if (s == "glossy") return BlockStyle::Glossy;
    if (s == "gem") return BlockStyle::Gem;
    if (s == "plain") return BlockStyle::Plain;
    // Reached for a present but unknown word; an absent key has already become "glossy".
    throw AssetError("block style \"" + s + "\" is not one of glossy, gem, plain");
}

CellVariant cellVariant(const Params& p) {
    const std::string v = p.text("variant", "empty");
    if (v == "empty") return CellVariant::Empty;
    if (v == "landing") return CellVariant::Landing;
    if (v == "hint") return CellVariant::Hint;
    throw AssetError("cell variant \"" + v + "\" is not one of empty, landing, hint");
}

}  // namespace

void lookBlock(Canvas& c, const Params& p, FontLibrary&) {
    drawBlock(c, whole(c), p.color("color", palette::kPurple), blockStyle(p));
}

void lookCell(Canvas& c, const Params& p, FontLibrary&) {
    drawCell(c, whole(c), cellVariant(p), p.color("tint", kWhite));
}

void lookBoard(Canvas& c, const Params& p, FontLibrary&) {
    // A default-constructed style supplies the fallbacks, so a default changed in BoardStyle also
    // reaches manifests that leave the key out.
    const BoardStyle defaults;
    drawBoardPanel(c, whole(c),
                   {.cells = p.integer("cells", defaults.cells),
                    .box = p.integer("box", defaults.box),
                    .tone = p.color("color", defaults.tone),
                    .opacity = p.number("opacity", defaults.opacity),
                    .radius = p.number("radius", defaults.radius)});
}

}  // namespace assetgen
