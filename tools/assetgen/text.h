// TrueType text as coverage masks (SDL_ttf). Fonts are opened once per file
// and size and owned by the FontLibrary, which the generator passes to every
// recipe; nothing here is global.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "mask.h"

struct _TTF_Font;

namespace assetgen {

// Ink placement of one rendered glyph, relative to the pen on the baseline.
struct GlyphInk {
    Mask mask;         // tight around the ink; empty for blank glyphs
    int left = 0;      // ink's left edge right of the pen
    int top = 0;       // ink's top edge below the line top
    int advance = 0;   // pen movement after the glyph
};

struct FontMetrics {
    int ascent = 0, descent = 0, lineSkip = 0;
};

class Font {
public:
    Font(const std::string& file, int pixelSize);  // throws AssetError when the file cannot be opened
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    FontMetrics metrics() const;
    std::string family() const;
    // UTF-8 text in one line; the mask is as tall as the font's line.
    Mask render(const std::string& utf8) const;
    GlyphInk glyph(char32_t codepoint) const;
    int kerning(char32_t first, char32_t second) const;
    bool hasGlyph(char32_t codepoint) const;

private:
    _TTF_Font* m_font = nullptr;
};

class FontLibrary {
public:
    FontLibrary();  // starts SDL_ttf; throws AssetError when it cannot
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // Short names ("bold") the manifest gives to font files.
    void alias(const std::string& name, const std::string& file) { m_aliases[name] = file; }
    std::string fileFor(const std::string& nameOrFile) const;
    const Font& get(const std::string& nameOrFile, int pixelSize);

private:
    std::map<std::string, std::string> m_aliases;
    std::map<std::pair<std::string, int>, std::unique_ptr<Font>> m_fonts;
};

}  // namespace assetgen
