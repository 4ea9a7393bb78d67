// Label: TrueType text through SDL_ttf. Font names ("Arial Bold") map to
// files registered by the application; any other name is a file found
// through the search path. A font that will not open is reported once and
// replaced by the first registered one. The text is measured when it
// changes and rendered (white, tinted at draw) only when a dirty label is
// drawn.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <SDL.h>
#include <SDL_ttf.h>

#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "media_libraries.h"
#include "render_context.h"
#include "texture_factory.h"

namespace engine {
namespace {

// Larger sizes are damage; SDL_ttf would try to make a huge surface.
constexpr int kMaxPixelSize = 512;
// No label of the game holds more than a few hundred bytes: text from the
// network beyond this is cut (at a character boundary) before SDL_ttf sees it.
constexpr size_t kMaxTextBytes = 4096;

struct FontNames {
    std::map<std::string, std::string> files;
    std::string first;  // the fallback font
};

FontNames& fontNames() {
    static FontNames names;
    return names;
}

std::string fullPath(const std::string& file) {
    if (file.empty() || !Director::exists()) return file;
    return Director::get().files().fullPathFor(file);
}

int pixelSizeOf(float fontSize) {
    if (!std::isfinite(fontSize)) return 1;
    return std::clamp(static_cast<int>(std::lround(fontSize)), 1, kMaxPixelSize);
}

// The file to draw `font` with, after the fallback; empty when there is none.
std::string chooseFontFile(const std::string& font, int pixelSize) {
    const FontNames& names = fontNames();
    auto it = names.files.find(font);
    std::string file = fullPath(it != names.files.end() ? it->second : font);
    if (!file.empty() && cachedFont(file, pixelSize) != nullptr) return file;

    static std::set<std::string> reported;
    const std::string fallback = fullPath(names.first);
    const bool usable = !fallback.empty() && cachedFont(fallback, pixelSize) != nullptr;
    if (reported.insert(font).second)
        logDebug("cannot open font %s; %s", font.c_str(),
                 usable ? ("using " + names.first).c_str() : "its labels stay empty");
    return usable ? fallback : std::string();
}

bool isBoxed(Size box) { return box.width > 0.f; }

std::string capped(const std::string& text) {
    if (text.size() <= kMaxTextBytes) return text;
    size_t end = kMaxTextBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

Size measureLines(TTF_Font* font, const std::string& text) {
    float width = 0.f;
    int lines = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        int w = 0, h = 0;
        if (!line.empty() && TTF_SizeUTF8(font, line.c_str(), &w, &h) == 0) width = std::max(width, float(w));
        ++lines;
        start = end + 1;
    }
    return {width, float(TTF_FontHeight(font) + (lines - 1) * TTF_FontLineSkip(font))};
}

SDL_Surface* renderText(TTF_Font* font, const std::string& text, Size box, HAlign h) {
    const SDL_Color white{255, 255, 255, 255};
    if (!isBoxed(box) && text.find('\n') == std::string::npos)
        return TTF_RenderUTF8_Blended(font, text.c_str(), white);
    // The font is shared by every label of its size: set its alignment each time.
    TTF_SetFontWrappedAlign(font, h == HAlign::Left     ? TTF_WRAPPED_ALIGN_LEFT
                                  : h == HAlign::Right  ? TTF_WRAPPED_ALIGN_RIGHT
                                                        : TTF_WRAPPED_ALIGN_CENTER);
    const auto wrap = static_cast<Uint32>(isBoxed(box) ? std::max(1.f, box.width) : 0.f);
    return TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white, wrap);
}

float alignFactor(HAlign h) { return h == HAlign::Left ? 0.f : h == HAlign::Right ? 1.f : 0.5f; }
float alignFactor(VAlign v) { return v == VAlign::Top ? 0.f : v == VAlign::Bottom ? 1.f : 0.5f; }

uint8_t multiply(uint8_t a, uint8_t b) { return static_cast<uint8_t>((unsigned(a) * b + 127) / 255); }

}  // namespace

void registerFontName(const std::string& name, const std::string& file) {
    FontNames& names = fontNames();
    names.files[name] = file;
    if (names.first.empty()) names.first = file;
}

RefPtr<Label> Label::createWithTTF(const std::string& text, const std::string& font, float fontSize,
                                   Size box, HAlign h, VAlign v) {
    RefPtr<Label> label(new Label());
    if (!label->init()) return nullptr;
    useFontLibrary();
    label->m_fontName = font;
    label->m_fontSize = label->m_askedSize = fontSize;
    label->m_fontFile = chooseFontFile(font, pixelSizeOf(fontSize));
    label->m_box = box;
    label->m_h = h;
    label->m_v = v;
    label->m_text = capped(text);
    label->relayout();
    return label;
}

Label::~Label() = default;

void Label::setString(const std::string& text) {
    const std::string kept = capped(text);
    if (kept == m_text) return;
    m_text = kept;
    relayout();
}

void Label::setTextColor(Color4 c) { m_textColor = c; }  // a tint at draw: nothing to re-render

void Label::setAlignment(HAlign h, VAlign v) {
    if (h != m_h) m_dirty = true;  // wrapped lines are aligned inside the rendering
    m_h = h;
    m_v = v;
}

void Label::setBox(Size box) {
    m_box = box;
    m_fitFloor = 0.f;  // a box of its own: wrapped, no longer fitted
    relayout();
}

void Label::fitInto(Size box, float floor) {
    if (!(box.width > 0.f)) return;
    m_fitBox = box;
    m_fitFloor = std::max(1.f, std::isfinite(floor) ? floor : 1.f);
    m_box = {};
    relayout();
}

namespace {

// Where the UTF-8 character holding byte `i` starts.
size_t characterStart(const std::string& text, size_t i) {
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    return i;
}

float widthOf(TTF_Font* font, const std::string& text) {
    int w = 0, h = 0;
    return text.empty() || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0 ? 0.f : float(w);
}

}  // namespace

void Label::applyFit() {
    std::string line = m_text;
    std::replace(line.begin(), line.end(), '\n', ' ');
    m_shown = line;
    m_fontSize = m_askedSize;
    if (m_fontFile.empty() || line.empty()) return;
    // Whole sizes from the one asked for down to the floor.
    for (float size = m_askedSize;; size -= 1.f) {
        const float tried = std::max(size, m_fitFloor);
        TTF_Font* font = cachedFont(m_fontFile, pixelSizeOf(tried));
        if (font == nullptr) return;
        const bool tallEnough = !(m_fitBox.height > 0.f) || float(TTF_FontHeight(font)) <= m_fitBox.height;
        m_fontSize = tried;
        if (widthOf(font, line) <= m_fitBox.width && tallEnough) return;
        if (tried <= m_fitFloor) break;
    }
    // At the floor: a line that is only too tall stays whole; one still too
    // wide keeps the longest start that fits with the ellipsis.
    TTF_Font* font = cachedFont(m_fontFile, pixelSizeOf(m_fontSize));
    if (font == nullptr || widthOf(font, line) <= m_fitBox.width) return;
    const std::string ellipsis = TTF_GlyphIsProvided32(font, 0x2026) ? "\xE2\x80\xA6" : "...";
    size_t lo = 0, hi = line.size();  // a start of lo bytes fits, hi does not
    while (hi - lo > 1) {
        const size_t mid = characterStart(line, (lo + hi) / 2);
        if (mid <= lo) break;
        if (widthOf(font, line.substr(0, mid) + ellipsis) <= m_fitBox.width) lo = mid;
        else hi = mid;
    }
    std::string kept = line.substr(0, lo);
    while (!kept.empty() && kept.back() == ' ') kept.pop_back();
    m_shown = kept + ellipsis;
}

void Label::relayout() {
    m_dirty = true;
    if (m_fitFloor > 0.f) applyFit();
    const std::string& text = shownString();
    TTF_Font* font = m_fontFile.empty() ? nullptr : cachedFont(m_fontFile, pixelSizeOf(m_fontSize));
    if (font == nullptr || text.empty()) {
        setContentSize(isBoxed(m_box) ? m_box : Size{});
        return;
    }
    if (!isBoxed(m_box)) {
        setContentSize(measureLines(font, text));
        return;
    }
    Size size = m_box;
    if (!(m_box.height > 0.f)) {
        // A box without a height grows with its lines: SDL_ttf alone knows
        // where it wraps, so ask it by rendering once.
        SDL_Surface* s = renderText(font, text, m_box, m_h);
        size.height = s != nullptr ? float(s->h) : 0.f;
        SDL_FreeSurface(s);
    }
    setContentSize(size);
}

void Label::draw(RenderContext& ctx, const Affine& world, float opacity) {
    const std::string& text = shownString();
    if (text.empty() || m_fontFile.empty()) return;
    if (m_dirty || !m_rendered || m_rendered->handle() == nullptr) {
        m_dirty = false;
        m_rendered = nullptr;
        if (TTF_Font* font = cachedFont(m_fontFile, pixelSizeOf(m_fontSize))) {
            if (SDL_Surface* s = renderText(font, text, m_box, m_h)) {
                m_rendered = textureFromSurface(ctx.renderer(), s, {});
                SDL_FreeSurface(s);
            }
        }
    }
    if (!m_rendered) return;

    // Place the rendering in the content box (y down from its top), then
    // keep only what lies inside a box: text taller than it starts at the
    // top and is cut off below.
    const Size box = contentSize();
    const float tw = float(m_rendered->width()), th = float(m_rendered->height());
    const bool boxed = isBoxed(m_box);
    const float x0 = (box.width - tw) * alignFactor(m_h);
    const float y0 = boxed && th > box.height ? 0.f : (box.height - th) * alignFactor(m_v);
    float vx0 = x0, vy0 = y0, vx1 = x0 + tw, vy1 = y0 + th;
    if (boxed) {
        vx0 = std::max(vx0, 0.f);
        vy0 = std::max(vy0, 0.f);
        vx1 = std::min(vx1, box.width);
        vy1 = std::min(vy1, box.height);
        if (vx1 <= vx0 || vy1 <= vy0) return;
    }
    const Color3 tint = color();
    const Color3 c{multiply(m_textColor.r, tint.r), multiply(m_textColor.g, tint.g),
                   multiply(m_textColor.b, tint.b)};
    const Affine at = world.then(Affine{1, 0, 0, 1, vx0, box.height - vy1});
    ctx.drawTexture(*m_rendered, Rect{{vx0 - x0, vy0 - y0}, {vx1 - vx0, vy1 - vy0}},
                    Size{vx1 - vx0, vy1 - vy0}, at, c, opacity * float(m_textColor.a) / 255.f);
}

NodeInfo Label::info() const { return NodeInfo{.kind = "Label", .text = m_text}; }

}  // namespace engine
