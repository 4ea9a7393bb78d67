// The .fnt text format: one tag per line ("info", "common", "page", "chars",
// "char", "kerning") followed by key=value pairs, values quoted when they may
// hold spaces. Unknown tags and keys are ignored, as newer tools add some.
#include "bmfont.h"

#include <charconv>
#include <filesystem>
#include <map>
#include <set>

#include "engine/file_utils.h"
#include "engine/log.h"

namespace engine {
namespace {

// Real fonts have one to a few pages; an id beyond this is damage.
constexpr int kMaxPages = 64;

using Pairs = std::map<std::string_view, std::string_view>;

// '\r' counts as space because parseBMFont cuts lines at '\n' alone; with Windows line ends the
// '\r' stays on the line and would otherwise become part of the last value.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits `tag key=value key="quoted value" ...`; false when a quote is left open.
bool tokenize(std::string_view line, std::string_view& tag, Pairs& pairs) {
    // The tag and pairs are views into `line`, so they last only as long as the text behind it.
    // When a quote is left open, the tag and the pairs read before it stay filled in.
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < line.size() && isSpace(line[i])) ++i;
    };
    skipSpace();
    const size_t tagStart = i;
    while (i < line.size() && !isSpace(line[i])) ++i;
    tag = line.substr(tagStart, i - tagStart);
    while (true) {
        skipSpace();
        if (i >= line.size()) return true;
        const size_t keyStart = i;
        while (i < line.size() && line[i] != '=' && !isSpace(line[i])) ++i;
        const std::string_view key = line.substr(keyStart, i - keyStart);
        // With spaces around the sign, `x = 5` gives no x: the word ends before the '=' and is
        // dropped here.
        if (i >= line.size() || line[i] != '=') continue;  // a bare word: ignored
        ++i;
        std::string_view value;
        if (i < line.size() && line[i] == '"') {
            // There are no escapes: a quoted value runs to the next quote, so `file="my font.png"`
            // keeps its space.
            const size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) return false;
            value = line.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            const size_t valueStart = i;
            while (i < line.size() && !isSpace(line[i])) ++i;
            value = line.substr(valueStart, i - valueStart);
        }
        // A repeated key keeps its last value.
        pairs[key] = value;
    }
}

// A whole integer or nothing: "12px" or "" is as bad as a missing key.
bool readInt(const Pairs& pairs, std::string_view key, int& out) {
    auto it = pairs.find(key);
    if (it == pairs.end()) return false;
    const std::string_view v = it->second;
    int value = 0;
    // from_chars takes no leading space or plus sign and reports overflow through ec, so "+5" and
    // "99999999999" both fail. `out` is written only on success, which lets callers keep their
    // defaults.
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    if (ec != std::errc() || end != v.data() + v.size()) return false;
    out = value;
    return true;
}

// An absent key succeeds and leaves `out` at its default; a key that is present but unreadable
// fails the whole line.
bool readOptionalInt(const Pairs& pairs, std::string_view key, int& out) {
    return pairs.find(key) == pairs.end() || readInt(pairs, key, out);
}

bool readChar(const Pairs& p, BMFont& font) {
    int id = 0;
    // The glyph is filled locally and stored only after the range checks, so a bad line leaves no
    // half-read glyph. Offsets and the advance may be negative. A repeated id replaces the earlier
    // glyph.
    BMGlyph g;
    if (!readInt(p, "id", id) || id < 0 || !readInt(p, "x", g.x) || !readInt(p, "y", g.y) ||
        !readInt(p, "width", g.width) || !readInt(p, "height", g.height) ||
        !readInt(p, "xadvance", g.xadvance) || !readOptionalInt(p, "xoffset", g.xoffset) ||
        !readOptionalInt(p, "yoffset", g.yoffset) || !readOptionalInt(p, "page", g.page))
        return false;
    if (g.x < 0 || g.y < 0 || g.width < 0 || g.height < 0 || g.page < 0 || g.page >= kMaxPages)
        return false;
    font.glyphs[uint32_t(id)] = g;
    return true;
}

bool readKerning(const Pairs& p, BMFont& font) {
    int first = 0, second = 0, amount = 0;
    if (!readInt(p, "first", first) || !readInt(p, "second", second) || !readInt(p, "amount", amount) ||
        first < 0 || second < 0)
        return false;
    // Must match the key BMFont::kerning builds: first 1 and second 2 give 4294967298. The shift
    // needs 64 bits, or the first id would be lost.
    font.kernings[uint64_t(uint32_t(first)) << 32 | uint32_t(second)] = amount;
    return true;
}

bool readPage(const Pairs& p, BMFont& font) {
    int id = 0;
    auto file = p.find("file");
    if (!readInt(p, "id", id) || id < 0 || id >= kMaxPages || file == p.end() || file->second.empty())
        return false;
    // Pages may come in any order: id 2 on its own makes three entries, with 0 and 1 left empty
    // until their lines arrive. The kMaxPages check above bounds this resize.
    if (font.pages.size() <= size_t(id)) font.pages.resize(size_t(id) + 1);
    font.pages[size_t(id)] = std::string(file->second);
    return true;
}

bool readCommon(const Pairs& p, BMFont& font) {
    // Writes straight into the font, so a line that fails at a later key has already stored its
    // line height. That is why parseBMFont tracks a good common line separately.
    return readInt(p, "lineHeight", font.lineHeight) && readOptionalInt(p, "base", font.base) &&
           readOptionalInt(p, "scaleW", font.scaleW) && readOptionalInt(p, "scaleH", font.scaleH);
}

}  // namespace

const char* toString(BMFontError e) {
    switch (e) {
        case BMFontError::None: return "no error";
        case BMFontError::Empty: return "empty file";
        case BMFontError::NoLineHeight: return "no common line with a line height";
        case BMFontError::NoPage: return "no page";
    }
    return "unknown error";
}

BMFontResult parseBMFont(std::string_view text) {
    BMFontResult result;
    BMFont font;
    bool sawCommon = false, sawAnything = false;
    size_t start = 0;
    // `<=` is meant: at the end of the text the last line may be empty, and `start` then becomes
    // size + 1, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;

        std::string_view tag;
        Pairs pairs;
        const bool complete = tokenize(line, tag, pairs);
        if (tag.empty()) continue;
        sawAnything = true;
        bool ok = complete;
        if (tag == "info") {
            // The face is kept even when the rest of the line cannot be read.
            if (auto face = pairs.find("face"); face != pairs.end()) font.face = std::string(face->second);
            ok = ok && readOptionalInt(pairs, "size", font.size);
        } else if (tag == "common") {
            ok = ok && readCommon(pairs, font);
            sawCommon = sawCommon || ok;
        } else if (tag == "page") {
            ok = ok && readPage(pairs, font);
        } else if (tag == "char") {
            ok = ok && readChar(pairs, font);
        } else if (tag == "kerning") {
            ok = ok && readKerning(pairs, font);
        }
        // Tags without a branch, such as "chars", pass as read unless a quote was left open.
        if (!ok) ++result.skippedLines;
    }

    // The first failing check names the error, so a file lacking both line height and pages
    // reports NoLineHeight.
    if (!sawAnything) result.error = BMFontError::Empty;
    else if (!sawCommon || font.lineHeight <= 0) result.error = BMFontError::NoLineHeight;
    else if (font.pages.empty()) result.error = BMFontError::NoPage;
    else result.font = std::move(font);
    return result;
}

std::shared_ptr<const BMFont> loadBMFont(const FileUtils& files, const std::string& fntFile) {
    // Found fonts by their full path (two resource roots may hold different
    // files of one name); misses and refusals are remembered, so each is
    // reported once.
    static std::map<std::string, std::shared_ptr<const BMFont>> byPath;
    static std::set<std::string> missing;
    const std::string path = files.fullPathFor(fntFile);
    if (path.empty()) {
        // Only the log line is held back for a repeated miss; the path is looked up again on each
        // call.
        if (missing.insert(fntFile).second) logDebug("missing bitmap font: %s", fntFile.c_str());
        return nullptr;
    }
    if (auto it = byPath.find(path); it != byPath.end()) return it->second;
    // The entry is made before reading, so every early return below leaves a null that the next
    // call finds. References into a std::map survive later inserts.
    auto& slot = byPath[path];

    const std::optional<std::string> text = files.readText(path);
    if (!text) {
        logDebug("missing bitmap font: %s", fntFile.c_str());
        return nullptr;
    }
    BMFontResult parsed = parseBMFont(*text);
    if (!parsed.font) {
        logDebug("bitmap font %s refused: %s", fntFile.c_str(), toString(parsed.error));
        return nullptr;
    }
    if (parsed.skippedLines > 0)
        logDebug("bitmap font %s: %d unreadable lines skipped", fntFile.c_str(), parsed.skippedLines);

    BMFont& font = *parsed.font;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // One path is pushed per page, empty ones included, so pagePaths keeps the same indices as
    // pages. A missing page does not refuse the font.
    for (const std::string& page : font.pages) {
        std::string found;
        if (!page.empty()) {
            std::error_code ec;
            const std::filesystem::path candidate = folder / page;
            if (std::filesystem::is_regular_file(candidate, ec)) found = candidate.string();
            else logDebug("bitmap font %s: missing page %s", fntFile.c_str(), page.c_str());
        }
        font.pagePaths.push_back(std::move(found));
    }
    // The slot is filled last, once the page paths are in, because the shared font is const from
    // here on.
    slot = std::make_shared<const BMFont>(std::move(font));
    return slot;
}

}  // namespace engine
