// Bitmap font baking, page packing and the .fnt text format.
#include "bmfont.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <sstream>

#include "asset_error.h"

namespace assetgen {

// Turns a TrueType font into a bitmap font and converts that to and from .fnt text.
// buildBitmapFont() bakes each character, sorts the results by height, tries growing pages until
// pack() fits them, then copies the pixels and collects the kerning. writeFnt() prints the
// description, and readFnt() parses it back line by line through fields() and readInt(). Building
// reports trouble by throwing AssetError, whereas reading returns an error text. Lookups scan the
// lists and take the first match, and a glyph pointer stays valid only while the glyph list is
// unchanged.
const BitmapGlyph* BitmapFont::glyph(int id) const {
    for (const BitmapGlyph& g : glyphs)
        if (g.id == id) return &g;
    return nullptr;
}

// An unlisted pair gives 0, which is why buildBitmapFont() can leave pairs without an adjustment
// out of the list.
int BitmapFont::kerning(int first, int second) const {
    for (const BitmapKerning& k : kernings)
        if (k.first == first && k.second == second) return k.amount;
    return 0;
}

namespace {

// A glyph on its way to the page: pack() fills in x and y of the info, while the pixels wait here
// until the page size is known. A blank glyph keeps width 0 and an empty canvas.
struct Baked {
    BitmapGlyph info;
    Canvas pixels;
};

// One glyph: shadow, then outline, then the white fill, cropped to what is
// visible. Offsets stay relative to the pen so layout is unchanged.
Baked bake(const Font& ttf, char32_t cp, const BitmapFontStyle& style) {
    const GlyphInk ink = ttf.glyph(cp);
    Baked b;
    b.info.id = static_cast<int>(cp);
    b.info.xadvance = ink.advance;
    // A character without ink, such as a space, still needs its id and advance, so both are set
    // before this return. Its width of 0 makes pack() skip it.
    if (ink.mask.width() == 0) return b;
    // Room on each side for the outline, the shadow's drop and its blur, so none of them is cut
    // off. The default style gives 2 + 2 + 3 + 2 = 9 pixels.
    const int pad = static_cast<int>(style.outline) + style.shadowOffset + style.shadowBlur + 2;
    const Mask fill = ink.mask.padded(pad);
    // A small blur pushed to full strength is a soft-edged dilation.
    const Mask edge = fill.blurred(static_cast<int>(style.outline * 1.5f + 0.5f)).amplified(3.5f);
    // Blurred from the edge rather than the fill, so the shadow follows the outlined form and
    // shows beyond it.
    const Mask shadow = edge.blurred(style.shadowBlur);
    Canvas c(fill.width(), fill.height());
    // Each layer is painted over the one before, so this order keeps the shadow lowest and the
    // fill unbroken white.
    c.fillMask(shadow, 0, style.shadowOffset, Paint::solid(style.outlineColor.withAlpha(style.shadowAlpha)));
    c.fillMask(edge, 0, 0, Paint::solid(style.outlineColor.withAlpha(style.outlineAlpha)));
    c.fillMask(fill, 0, 0, Paint::solid(kWhite));
    // Inverted start values let the first visible pixel set all four bounds.
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
    // Alpha below one 8-bit step counts as empty and does not widen the crop.
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if (c.pixel(x, y).a >= 1.f / 255.f)
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    // Both bounds are inclusive, hence the + 1: columns 3 to 12 are 10 wide.
    b.pixels = Canvas(x1 - x0 + 1, y1 - y0 + 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) b.pixels.setPixel(x - x0, y - y0, c.pixel(x, y));
    b.info.width = b.pixels.width();
    b.info.height = b.pixels.height();
    // Padding moved the ink by pad and cropping took x0 columns away again. With ink.left = 1, pad
    // = 9 and x0 = 6 the offset is -2: the outline starts two pixels left of where the pen stands.
    b.info.xoffset = ink.left - pad + x0;
    b.info.yoffset = ink.top - pad + y0;
    return b;
}

// Shelf packing, tallest first, into the narrowest power-of-two square page
// (or a page twice as wide as tall) that holds every glyph.
bool pack(std::vector<Baked*>& order, int w, int h, int spacing) {
    // x and y mark the next free spot, and shelf is the tallest glyph of the current row. Starting
    // at spacing keeps a gap along the page border as well.
    int x = spacing, y = spacing, shelf = 0;
    for (Baked* b : order) {
        if (b->info.width == 0) continue;
        // On a 64 wide page with spacing 2, glyphs 20 wide go to x = 2 and 24. The third would
        // need 46 + 20 + 2 = 68, so it opens a new row below the tallest glyph of this one.
        if (x + b->info.width + spacing > w) x = spacing, y += shelf + spacing, shelf = 0;
        // The width test catches a glyph too wide even for an empty row. A failed try leaves some
        // positions written, but the next call starts over and overwrites them.
        if (y + b->info.height + spacing > h || b->info.width + 2 * spacing > w) return false;
        b->info.x = x, b->info.y = y;
        x += b->info.width + spacing;
        shelf = std::max(shelf, b->info.height);
    }
    return true;
}

}  // namespace

BuiltFont buildBitmapFont(const Font& ttf, const std::string& face, int size, const std::string& pageFile,
                          const BitmapFontStyle& style) {
    std::vector<Baked> baked;
    for (int cp = style.first; cp <= style.last; ++cp) {
        if (!ttf.hasGlyph(static_cast<char32_t>(cp)))
            throw AssetError("font " + face + " has no glyph for character " + std::to_string(cp));
        baked.push_back(bake(ttf, static_cast<char32_t>(cp), style));
    }
    std::vector<Baked*> order;
    // The pointers are taken only after baked is complete, since a later push_back could move its
    // elements and leave them dangling.
    for (Baked& b : baked) order.push_back(&b);
    // A stable sort keeps characters of equal height in code order, so the same input gives the
    // same page layout.
    std::stable_sort(order.begin(), order.end(), [](const Baked* a, const Baked* b) { return a->info.height > b->info.height; });
    int w = 64, h = 64;
    // Each failure doubles the width of a square page or the height of a wide one: 64x64, 128x64,
    // 128x128, 256x128 and so on.
    while (!pack(order, w, h, style.spacing)) {
        if (w > 4096) throw AssetError("bitmap font " + face + " does not fit a 4096 page");
        if (w == h) w *= 2;
        else h *= 2;
    }
    BuiltFont out;
    const FontMetrics m = ttf.metrics();
    out.font = {face, size, m.lineSkip, m.ascent, w, h, pageFile, {}, {}};
    out.page = Canvas(w, h);
    // Walks baked, not order, so glyphs are listed by character code although they were placed by
    // height.
    for (const Baked& b : baked) {
        out.font.glyphs.push_back(b.info);
        for (int y = 0; y < b.info.height; ++y)
            for (int x = 0; x < b.info.width; ++x) out.page.setPixel(b.info.x + x, b.info.y + y, b.pixels.pixel(x, y));
    }
    // Asks for every ordered pair, since (a, b) and (b, a) may differ. The default range of 95
    // characters means 9025 lookups.
    for (int a = style.first; a <= style.last; ++a)
        for (int b = style.first; b <= style.last; ++b)
            if (const int k = ttf.kerning(static_cast<char32_t>(a), static_cast<char32_t>(b)); k != 0)
                out.font.kernings.push_back({a, b, k});
    return out;
}

// The order of the lines and the fixed settings do not depend on the font. readFnt() skips the
// settings and both count lines, so changing those does not affect reading back.
std::string writeFnt(const BitmapFont& f) {
    std::ostringstream o;
    o << "info face=\"" << f.face << "\" size=" << f.size
      << " bold=1 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=2,2 outline=0\n";
    o << "common lineHeight=" << f.lineHeight << " base=" << f.base << " scaleW=" << f.scaleW << " scaleH=" << f.scaleH
      << " pages=1 packed=0 alphaChnl=0 redChnl=0 greenChnl=0 blueChnl=0\n";
    o << "page id=0 file=\"" << f.pageFile << "\"\n";
    o << "chars count=" << f.glyphs.size() << "\n";
    for (const BitmapGlyph& g : f.glyphs)
        o << "char id=" << g.id << " x=" << g.x << " y=" << g.y << " width=" << g.width << " height=" << g.height
          << " xoffset=" << g.xoffset << " yoffset=" << g.yoffset << " xadvance=" << g.xadvance << " page=0 chnl=15\n";
    if (!f.kernings.empty()) {
        o << "kernings count=" << f.kernings.size() << "\n";
        for (const BitmapKerning& k : f.kernings)
            o << "kerning first=" << k.first << " second=" << k.second << " amount=" << k.amount << "\n";
    }
    return o.str();
}

namespace {

// "key=value key2=\"quoted value\"" after the line's tag.
std::map<std::string, std::string> fields(const std::string& line) {
    std::map<std::string, std::string> out;
    // Starts at the space after the tag; a line without one gives an empty map.
    size_t i = line.find(' ');
    while (i != std::string::npos && i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const size_t eq = line.find('=', i);
        if (eq == std::string::npos) break;
        const std::string key = line.substr(i, eq - i);
        std::string value;
        size_t end;
        if (eq + 1 < line.size() && line[eq + 1] == '"') {
            // A quoted value may contain spaces, so it runs to the next quote, or to the end of
            // the line if there is none. For example, file="a b.png" gives a b.png.
            end = line.find('"', eq + 2);
            if (end == std::string::npos) end = line.size();
            value = line.substr(eq + 2, end - eq - 2);
            ++end;
        } else {
            end = line.find(' ', eq + 1);
            if (end == std::string::npos) end = line.size();
            value = line.substr(eq + 1, end - eq - 1);
        }
        // If a key occurs twice, the later value wins.
        out[key] = value;
        i = end;
    }
    return out;
}

// Leaves out untouched on failure, so an optional field keeps its default.
bool readInt(const std::map<std::string, std::string>& f, const std::string& key, int& out) {
    const auto it = f.find(key);
    if (it == f.end()) return false;
    int value = 0, used = 0;
    // %n tells how many characters were consumed, which rejects trailing text: "12px" parses as 12
    // but uses 2 of 4 characters.
    if (std::sscanf(it->second.c_str(), "%d%n", &value, &used) != 1 || used != static_cast<int>(it->second.size()))
        return false;
    out = value;
    return true;
}

}  // namespace

// Picks the handling by each line's first word and ignores words it does not know. The first bad
// line ends the reading; its error names the line, and the result still holds what was read before
// it.
FntResult readFnt(const std::string& text) {
    FntResult r;
    BitmapFont& f = r.font;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    bool sawCommon = false, sawPage = false;
    while (std::getline(in, line)) {
        ++lineNo;
        // getline leaves the carriage return of a CRLF file, which would otherwise stick to the
        // last value and make readInt() reject it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string tag = line.substr(0, line.find(' '));
        const auto fs = fields(line);
        auto bad = [&](const std::string& what) {
            r.error = "line " + std::to_string(lineNo) + ": " + what;
            return r;
        };
        if (tag == "info") {
            if (fs.count("face")) f.face = fs.at("face");
            // The result is ignored because size is optional here, unlike the fields of the other
            // tags.
            readInt(fs, "size", f.size);
        } else if (tag == "common") {
            if (!readInt(fs, "lineHeight", f.lineHeight) || !readInt(fs, "base", f.base) ||
                !readInt(fs, "scaleW", f.scaleW) || !readInt(fs, "scaleH", f.scaleH))
                return bad("common needs lineHeight, base, scaleW and scaleH");
            sawCommon = true;
        } else if (tag == "page") {
            if (!fs.count("file")) return bad("page needs a file");
            f.pageFile = fs.at("file");
            sawPage = true;
        } else if (tag == "char") {
            BitmapGlyph g;
            if (!readInt(fs, "id", g.id) || !readInt(fs, "x", g.x) || !readInt(fs, "y", g.y) ||
                !readInt(fs, "width", g.width) || !readInt(fs, "height", g.height) ||
                !readInt(fs, "xoffset", g.xoffset) || !readInt(fs, "yoffset", g.yoffset) ||
                !readInt(fs, "xadvance", g.xadvance))
                return bad("char needs id, x, y, width, height, xoffset, yoffset and xadvance");
            f.glyphs.push_back(g);
        } else if (tag == "kerning") {
            BitmapKerning k;
            if (!readInt(fs, "first", k.first) || !readInt(fs, "second", k.second) || !readInt(fs, "amount", k.amount))
                return bad("kerning needs first, second and amount");
            f.kernings.push_back(k);
        }
    }
    // Reached only when no line failed, so it cannot replace a more exact message.
    if (!sawCommon || !sawPage) r.error = "a common line and a page line are required";
    return r;
}

}  // namespace assetgen
