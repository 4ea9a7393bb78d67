// Contact sheet and game-screen mock-up. Placement follows the game: design
// units of an 800 x 1280 screen, pictures by their top-left corner and
// scaled about their centre, bitmap-font labels centred, scale =
// size x 1.6 / 35.
#include "preview.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "asset_error.h"
#include "bmfont.h"
#include "palette.h"
#include "parts.h"
#include "png_io.h"
#include "text.h"

namespace assetgen {

namespace fs = std::filesystem;

namespace {

// Composes pictures already on disk into one larger canvas and saves it. The contact sheet loads
// its pictures up front and lays them out in a captioned grid; the mock-up fetches them by name
// through a cache and paints them back to front. Bitmap-font text goes through one path in both:
// the font and its page are loaded, a label canvas is built glyph by glyph, then it is drawn
// scaled. Helpers throw AssetError, and the two entry points turn that into the returned text.
class PictureCache {
public:
    explicit PictureCache(std::string root) : m_root(std::move(root)) {}
    const Canvas& get(const std::string& name) {
        // operator[] creates an empty canvas for a new name, and width 0 marks it as not loaded
        // yet. If loading throws, the slot stays empty and the next call tries again. Map nodes do
        // not move, so references handed out earlier survive later insertions.
        auto& slot = m_pictures[name];
        if (slot.width() == 0) slot = loadPng((fs::path(m_root) / name).string());
        return slot;
    }

private:
    std::string m_root;
    std::map<std::string, Canvas> m_pictures;
};

struct LoadedFont {
    BitmapFont font;
    Canvas page;
};

LoadedFont loadBitmapFont(const std::string& root, const std::string& fnt) {
    std::ifstream in(fs::path(root) / fnt, std::ios::binary);
    if (!in) throw AssetError("cannot read " + fnt);
    std::ostringstream text;
    text << in.rdbuf();
    FntResult r = readFnt(text.str());
    if (!r.error.empty()) throw AssetError(fnt + ": " + r.error);
    // The page name is relative to the .fnt file, not to `root`: "fonts/a.fnt" naming "a.png"
    // loads root/fonts/a.png.
    const fs::path page = fs::path(root) / fs::path(fnt).parent_path() / r.font.pageFile;
    return {std::move(r.font), loadPng(page.string())};
}

// A label as the game lays it out: pen advances plus kerning, the box as
// tall as the font's line, white glyphs multiplied by `tint`.
Canvas bitmapLabel(const LoadedFont& lf, const std::string& text, Color tint) {
    const BitmapFont& f = lf.font;
    // The first pass only measures, because the canvas needs its width before any glyph can be
    // copied. Text is read byte by byte, so each byte is one character code; codes without a glyph
    // take no room.
    int width = 0, previous = 0;
    for (unsigned char ch : text) {
        if (const BitmapGlyph* g = f.glyph(ch)) width += g->xadvance + (previous ? f.kerning(previous, ch) : 0);
        previous = ch;
    }
    // The 16 extra pixels are 8 on each side, matching the pen's start at 8 and the 8 added to
    // each row below. Empty text still gives a canvas 16 wide.
    Canvas label(std::max(1, width + 16), f.lineHeight + 16);  // room for the baked outline
    int pen = 8;
    previous = 0;
    for (unsigned char ch : text) {
        const BitmapGlyph* g = f.glyph(ch);
        if (!g) continue;
        if (previous) pen += f.kerning(previous, ch);
        for (int y = 0; y < g->height; ++y)
            for (int x = 0; x < g->width; ++x) {
                const int tx = pen + g->xoffset + x, ty = 8 + g->yoffset + y;
                // Offsets can push a glyph's box past the margin; those pixels are clipped.
                if (tx < 0 || ty < 0 || tx >= label.width() || ty >= label.height()) continue;
                // Source-over blending with premultiplied colour: the new pixel plus what its
                // alpha leaves of the old one. Kerning and outlines let neighbouring glyph boxes
                // overlap, and a plain copy would erase the edge of the previous letter with
                // transparent pixels.
                const Premul src = lf.page.pixel(g->x + x, g->y + y), dst = label.pixel(tx, ty);
                const float k = 1.f - src.a;
                label.setPixel(tx, ty, {src.r + dst.r * k, src.g + dst.g * k, src.b + dst.b * k, src.a + dst.a * k});
            }
        pen += g->xadvance;
        previous = ch;
    }
    return label.tinted(tint);
}

// Centres the whole label canvas. Its margins are equal, so this centres the line box and the pen
// advances, not the ink as drawText does; trailing spaces that have a glyph shift the visible text
// left. Size 26 gives a scale of 41.6 / 35, about 1.19.
void placeLabel(Canvas& screen, const LoadedFont& lf, const std::string& text, Vec2 centre, int size, Color tint) {
    const Canvas label = bitmapLabel(lf, text, tint);
    const float scale = static_cast<float>(size) * 1.6f / 35.f;
    const float w = static_cast<float>(label.width()) * scale, h = static_cast<float>(label.height()) * scale;
    screen.draw(label, {centre.x - w * 0.5f, centre.y - h * 0.5f, w, h});
}

// The corner rule: (x, y) is the unscaled top-left corner; scaling keeps the
// centre where it is.
void placePicture(Canvas& screen, const Canvas& pic, float x, float y, float sx = 1.f, float sy = 1.f) {
    // A 100-pixel-wide picture at x = 40 with sx = 1.35 has its centre at 90 and is 135 wide, so
    // it is drawn from 22.5 to 157.5.
    const float w = static_cast<float>(pic.width()), h = static_cast<float>(pic.height());
    const Vec2 c{x + w * 0.5f, y + h * 0.5f};
    screen.draw(pic, {c.x - w * sx * 0.5f, c.y - h * sy * 0.5f, w * sx, h * sy});
}

// The first matching entry wins; an empty result means there is none, which writeMockup reports as
// an error.
std::string bitmapFontName(const Manifest& m) {
    for (const AssetEntry& e : m.assets)
        if (e.look == "bitmap-font") return e.name;
    return {};
}

}  // namespace

std::string writeContactSheet(const Manifest& manifest, const std::string& outputDir, const std::string& file) {
    try {
        FontLibrary fonts;
        // Aliases must be in place before get("bold"), otherwise "bold" would be taken as a file
        // name. `caption` refers to a font owned by `fonts`, so the library has to live as long as
        // the drawing below.
        for (const auto& [name, path] : manifest.fonts) fonts.alias(name, path);
        const Font& caption = fonts.get("bold", 13);
        std::vector<std::pair<std::string, Canvas>> pictures;
        for (const AssetEntry& e : manifest.assets) {
            // Entries without a width are skipped here. A bitmap font adds two tiles of its own:
            // the raw page and a tinted sample line that shows spacing and kerning.
            if (e.width > 0) pictures.emplace_back(e.name, loadPng((fs::path(outputDir) / e.name).string()));
            if (e.look == "bitmap-font") {
                const LoadedFont lf = loadBitmapFont(outputDir, e.name);
                pictures.emplace_back(e.name + " page", lf.page);
                pictures.emplace_back(e.name + " sample", bitmapLabel(lf, "SCORE: 1234", Color{0, 1, 0, 1}));
            }
        }
        constexpr int kTile = 190, kCaption = 22, kColumns = 7, kGap = 10;
        // Rounds up so that a partly filled last row still gets its space: 15 pictures give 21 / 7
        // = 3 rows, 14 give 20 / 7 = 2.
        const int rows = (static_cast<int>(pictures.size()) + kColumns - 1) / kColumns;
        Canvas sheet(kColumns * (kTile + kGap) + kGap, rows * (kTile + kCaption + kGap) + kGap);
        sheet.fill(roundedRect({0, 0, static_cast<float>(sheet.width()), static_cast<float>(sheet.height())}, 0),
                   Color{0.2f, 0.21f, 0.25f, 1.f});
        for (size_t i = 0; i < pictures.size(); ++i) {
            const auto& [name, pic] = pictures[i];
            const float x = static_cast<float>(kGap + static_cast<int>(i % kColumns) * (kTile + kGap));
            const float y = static_cast<float>(kGap + static_cast<int>(i / kColumns) * (kTile + kCaption + kGap));
            // A checkerboard shows what is transparent.
            for (int cy = 0; cy < kTile; cy += 10)
                for (int cx = 0; cx < kTile; cx += 10)
                    sheet.fill(roundedRect({x + static_cast<float>(cx), y + static_cast<float>(cy), 10, 10}, 0),
                               ((cx + cy) / 10) % 2 ? Color{0.45f, 0.46f, 0.5f, 1.f} : Color{0.55f, 0.56f, 0.6f, 1.f});
            // The cap of 1 keeps small pictures at their real size. An 800 x 1280 background gets
            // 190 / 1280, about 0.148, and is drawn about 119 x 190, centred in its tile.
            const float scale = std::min({1.f, static_cast<float>(kTile) / static_cast<float>(pic.width()),
                                          static_cast<float>(kTile) / static_cast<float>(pic.height())});
            const float w = static_cast<float>(pic.width()) * scale, h = static_cast<float>(pic.height()) * scale;
            sheet.draw(pic, {x + (kTile - w) * 0.5f, y + (kTile - h) * 0.5f, w, h});
            // The caption gives the size in the file, not the scaled size on the sheet, and drops
            // the folder.
            const std::string label = fs::path(name).filename().string() + " " + std::to_string(pic.width()) + "x" +
                                      std::to_string(pic.height());
            drawText(sheet, caption, label, {x + kTile * 0.5f, y + kTile + kCaption * 0.5f},
                     {.fill = Paint::solid(Color{0.9f, 0.9f, 0.95f, 1.f})});
        }
        savePng(sheet, file);
        return {};
    } catch (const AssetError& e) {
        // Only AssetError becomes text; other exceptions, such as a failed allocation, pass
        // through to the caller.
        return e.what();
    }
}

std::string writeMockup(const Manifest& manifest, const std::string& outputDir, const MockupOptions& o,
                        const std::string& file) {
    try {
        PictureCache pics(outputDir);
        const std::string fnt = bitmapFontName(manifest);
        if (fnt.empty()) throw AssetError("the manifest has no bitmap font");
        // Loaded ahead of the overlay check, so even the loading screen needs a manifest with a
        // readable bitmap font.
        const LoadedFont font = loadBitmapFont(outputDir, fnt);
        const Color green{0, 1, 0, 1};
        Canvas screen(800, 1280);
        auto gfx = [&](const std::string& name) -> const Canvas& { return pics.get("gfx/" + name); };
        if (o.overlay == "loading") {
            placePicture(screen, gfx("loadingbg.png"), 0, 0);
            placePicture(screen, gfx("loading2.png"), 261, 865);
            savePng(screen, file);
            return {};
        }
        // Drawing order is stacking order from here on: background, labels and buttons, grid,
        // blocks, tray, then the overlay. A theme number without a picture makes the load throw
        // and ends in the returned error.
        placePicture(screen, gfx("layer" + std::to_string(o.theme) + ".png"), 0, 0);
        placeLabel(screen, font, "XP:  ", {300, 50}, 26, kWhite);
        placeLabel(screen, font, "1375", {520, 50}, 26, green);
        placeLabel(screen, font, "SCORE: ", {205, 130}, 26, kWhite);
        placeLabel(screen, font, "128", {350, 130}, 26, green);
        placeLabel(screen, font, "BEST:  ", {540, 130}, 26, kWhite);
        placeLabel(screen, font, "2480", {680, 130}, 26, green);
        placePicture(screen, gfx("pause.png"), 40, 30, 1.35f, 1.35f);
        placePicture(screen, gfx("help.png"), 680, 10);
        placePicture(screen, gfx("gridbase.png"), 62, 205);

        // A game in progress: p b r g blocks, * a landing highlight.
        static const char* kBoard[9] = {".........", ".........", "......g..", ".p....gg.", ".pp..*...",
                                        "rrr..*b..", "bbrr.*bpp", "gbrrggbbp", "ggpp.rrrp"};
        const std::string set = std::to_string(o.blockSet);
        // Only the four hues carry the block set number: 'p' with set 2 is text-box-purple2.png.
        // The landing and empty cells are the same in each set.
        auto blockFor = [&](char ch) {
            switch (ch) {
            case 'p': return "text-box-purple" + set + ".png";
            case 'b': return "text-box-blue" + set + ".png";
            case 'r': return "text-box-red" + set + ".png";
            case 'g': return "text-box-green" + set + ".png";
            case '*': return std::string("text-box-white1.png");
            default: return std::string("text-box-white.png");
            }
        };
        // The board starts at the same corner as gridbase.png, (62, 205), and steps 75 per cell,
        // row i down and column j across: row 4, column 4 lands at (362, 505).
        for (int i = 0; i < 9; ++i)
            for (int j = 0; j < 9; ++j)
                placePicture(screen, gfx(blockFor(kBoard[i][j])), static_cast<float>(62 + 75 * j), static_cast<float>(205 + 75 * i));

        // The tray: a cross, a lying bar of three, a standing bar of two, at
        // the game's slot positions (bottom-left corners, y up), scale 0.75.
        struct Piece {
            // 'x' marks a filled cell. The first row's length sets the width of the piece, so the
            // rows should be equally long.
            std::vector<std::string> rows;
            char hue;
            // Index into kSlotX, 0 to 2.
            int slot;
        };
        const Piece tray[] = {{{".x.", "xxx", ".x."}, 'p', 0}, {{"xxx"}, 'b', 1}, {{"x", "x"}, 'r', 2}};
        constexpr float kSlotX[3] = {148, 380, 658};
        for (const Piece& piece : tray) {
            const float w = static_cast<float>(piece.rows[0].size()) * 75.f, h = static_cast<float>(piece.rows.size()) * 75.f;
            // `w` and `h` are unscaled here. For the cross, both 225, ex = 148 - 112.5 + 30 = 65.5
            // and ey = 297 - 112 = 185; the truncation drops the half pixel of odd heights.
            const float ex = kSlotX[piece.slot] - w * 0.5f + 30.f, ey = 297.f - std::trunc(h / 2.f);
            // Turns the bottom edge, measured up from the screen's bottom, into a top edge
            // measured down, using the scaled height: the cross gets 1280 - 185 - 168.75 = 926.25.
            const float top = 1280.f - ey - h * 0.75f;
            for (size_t i = 0; i < piece.rows.size(); ++i)
                for (size_t j = 0; j < piece.rows[i].size(); ++j)
                    if (piece.rows[i][j] == 'x')
                        screen.draw(gfx(blockFor(piece.hue)), {ex + 56.25f * static_cast<float>(j),
                                                               top + 56.25f * static_cast<float>(i), 56.25f, 56.25f});
        }

        // Both dialogs share the panel and the bottom row of buttons; only the text and the middle
        // buttons differ. The panel goes first because the rest lies on top of it.
        if (o.overlay == "gameover" || o.overlay == "pause") {
            placePicture(screen, gfx("bg1.png"), 107, 327, 1.2f, 1.f);
            if (o.overlay == "gameover") {
                placeLabel(screen, font, "GAME OVER!", {400, 400}, 31, kWhite);
                placeLabel(screen, font, "NO POSSIBLE MOVE!", {400, 480}, 31, kWhite);
                placePicture(screen, gfx("play2.png"), 288, 580, 1.5f, 1.5f);
            } else {
                placeLabel(screen, font, "GAME PAUSED", {400, 450}, 31, kWhite);
                placePicture(screen, gfx("goback.png"), 344, 595, 2.2f, 1.7f);
                placePicture(screen, gfx("close2.png"), 687, 326);
            }
            placePicture(screen, gfx("leadrboard.png"), 100, 770);
            placePicture(screen, gfx("rate.png"), 250, 770);
            placePicture(screen, gfx("setting.png"), 400, 770);
            placePicture(screen, gfx("share.png"), 580, 800, 1.8f, 1.8f);
        } else if (o.overlay != "none") {
            // An unknown overlay is noticed only after the scene is composed, but still before
            // savePng, so no file is written for it.
            throw AssetError("overlay must be none, gameover, pause or loading");
        }
        savePng(screen, file);
        return {};
    } catch (const AssetError& e) {
        return e.what();
    }
}

}  // namespace assetgen
