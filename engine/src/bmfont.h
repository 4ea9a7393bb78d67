// Internal: AngelCode bitmap fonts in the text .fnt format, parsed by us.
// A font is parsed once per file for the process and shared by its labels.
// The parser takes hostile input: a line it cannot read is skipped and
// counted, and only a file without line height or page is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class FileUtils;

struct BMGlyph {
    int x = 0, y = 0, width = 0, height = 0;  // on its page, pixels from the top-left
    int xoffset = 0, yoffset = 0;             // from the pen and the line's top
    int xadvance = 0;
    int page = 0;
};

struct BMFont {
    std::string face;
    int size = 0, lineHeight = 0, base = 0, scaleW = 0, scaleH = 0;
    std::vector<std::string> pages;      // page file names as written, by id
    std::vector<std::string> pagePaths;  // the found files; empty when missing
    std::unordered_map<uint32_t, BMGlyph> glyphs;
    std::unordered_map<uint64_t, int> kernings;  // (first << 32 | second) -> amount

    const BMGlyph* glyph(uint32_t id) const {
        auto it = glyphs.find(id);
        return it == glyphs.end() ? nullptr : &it->second;
    }
    int kerning(uint32_t first, uint32_t second) const {
        auto it = kernings.find(uint64_t(first) << 32 | second);
        return it == kernings.end() ? 0 : it->second;
    }
};

enum class BMFontError { None, Empty, NoLineHeight, NoPage };
const char* toString(BMFontError e);

struct BMFontResult {
    std::optional<BMFont> font;  // set when error is None
    BMFontError error = BMFontError::None;
    int skippedLines = 0;  // lines that named a known tag but could not be read
};

BMFontResult parseBMFont(std::string_view text);

// The parsed font of `fntFile` (found through `files`), its pages looked up
// next to it; null when it is missing or refused. Either is logged once.
std::shared_ptr<const BMFont> loadBMFont(const FileUtils& files, const std::string& fntFile);

}  // namespace engine
