// SDL_ttf behind the Font and FontLibrary types. SDL_ttf is used here and in
// no other file of the generator.
#include "text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <climits>

#include "asset_error.h"

namespace assetgen {

namespace {

// Turns text and single glyphs into coverage masks. FontLibrary starts SDL_ttf, resolves names to
// files and opens each font on first use; Font then renders through SDL_ttf, and alphaOf turns the
// surface into a Mask. A Font can only be opened while SDL_ttf is running, so a FontLibrary has to
// exist first and outlive the references it hands out.
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The alpha channel of a blended render: SDL_ttf puts coverage there.
Mask alphaOf(SDL_Surface* rendered) {
    // Fixes the byte order so that alpha is byte 3 of each pixel, whatever format the render came
    // in.
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) throw AssetError(std::string("cannot convert rendered text: ") + SDL_GetError());
    Mask m(rgba->w, rgba->h);
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x) m.ref(x, y) = static_cast<float>(row[x * 4 + 3]) / 255.f;
    }
    return m;
}

constexpr SDL_Color kWhiteInk{255, 255, 255, 255};

}  // namespace

Font::Font(const std::string& file, int pixelSize) {
    m_font = TTF_OpenFont(file.c_str(), pixelSize);
    if (!m_font) throw AssetError("cannot open font " + file + ": " + TTF_GetError());
    TTF_SetFontHinting(m_font, TTF_HINTING_LIGHT);
    TTF_SetFontKerning(m_font, 1);
}

Font::~Font() { TTF_CloseFont(m_font); }

FontMetrics Font::metrics() const {
    return {TTF_FontAscent(m_font), TTF_FontDescent(m_font), TTF_FontLineSkip(m_font)};
}

std::string Font::family() const {
    const char* name = TTF_FontFaceFamilyName(m_font);
    // The name can be null, which std::string must not be built from.
    return name ? name : "";
}

Mask Font::render(const std::string& utf8) const {
    // Empty text has no width to render, so it gives a blank mask one pixel wide that still has
    // the line's height.
    if (utf8.empty()) return Mask(1, TTF_FontHeight(m_font));
    SurfacePtr s(TTF_RenderUTF8_Blended(m_font, utf8.c_str(), kWhiteInk));
    if (!s) throw AssetError("cannot render text \"" + utf8 + "\": " + TTF_GetError());
    return alphaOf(s.get());
}

bool Font::hasGlyph(char32_t codepoint) const { return TTF_GlyphIsProvided32(m_font, codepoint) != 0; }

GlyphInk Font::glyph(char32_t codepoint) const {
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(m_font, codepoint, &minx, &maxx, &miny, &maxy, &advance) != 0)
        throw AssetError("font has no metrics for character " + std::to_string(codepoint));
    GlyphInk ink;
    // Stored before rendering, so a blank glyph returned early below still moves the pen.
    ink.advance = advance;
    SurfacePtr s(TTF_RenderGlyph32_Blended(m_font, codepoint, kWhiteInk));
    if (!s) return ink;  // blank glyphs (space) render nothing
    const Mask full = alphaOf(s.get());
    // The render's top row is the line top; its left column is the pen,
    // moved right by any negative left bearing. Crop to the ink itself.
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x)
            if (full.at(x, y) > 0.f) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    if (x1 < 0) return ink;
    // Both ends are inclusive: ink in columns 3 to 7 is 5 wide.
    ink.mask = Mask(x1 - x0 + 1, y1 - y0 + 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) ink.mask.ref(x - x0, y - y0) = full.at(x, y);
    // With minx = -2 the render was shifted 2 to the right, so ink in column 0 really starts at
    // -2. A bearing of zero or more needs no correction.
    ink.left = x0 + std::min(0, minx);
    ink.top = y0;
    return ink;
}

int Font::kerning(char32_t first, char32_t second) const {
    return TTF_GetFontKerningSizeGlyphs32(m_font, first, second);
}

FontLibrary::FontLibrary() {
    if (TTF_Init() != 0) throw AssetError(std::string("cannot start SDL_ttf: ") + TTF_GetError());
}

FontLibrary::~FontLibrary() {
    m_fonts.clear();  // fonts close before the library shuts down
    TTF_Quit();
}

// Looks up one step only: an alias that names another alias is not followed. A name without an
// alias is returned as it is and used as a file path.
std::string FontLibrary::fileFor(const std::string& nameOrFile) const {
    const auto it = m_aliases.find(nameOrFile);
    return it == m_aliases.end() ? nameOrFile : it->second;
}

const Font& FontLibrary::get(const std::string& nameOrFile, int pixelSize) {
    const std::string file = fileFor(nameOrFile);
    // Keyed by the resolved file, so an alias and its path share one font per size. If opening
    // throws, the slot stays null and a later call tries again.
    auto& slot = m_fonts[{file, pixelSize}];
    if (!slot) slot = std::make_unique<Font>(file, pixelSize);
    return *slot;
}

}  // namespace assetgen
