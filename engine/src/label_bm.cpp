// BMLabel: text in an AngelCode bitmap font. The layout (where each glyph
// goes) is made when the text changes; drawing copies each glyph's part of
// its page with the label's transform, colour and opacity. A label whose
// font is missing or refused keeps working: it measures 0 and draws nothing.
#include <algorithm>
#include <string_view>

#include "bmfont.h"
#include "engine/director.h"
#include "engine/label.h"
#include "engine/sprite.h"
#include "engine/texture_cache.h"
#include "render_context.h"

namespace engine {

struct BMLayout {
    struct Quad {
        BMGlyph glyph;
        float x = 0.f, y = 0.f;  // the glyph's top-left from the block's top-left, y down
    };
    std::vector<Quad> quads;
    Size size;
};

namespace {

constexpr uint32_t kNewline = '\n';
constexpr uint32_t kSpace = ' ';
constexpr uint32_t kInvalid = 0xFFFFFFFF;

// UTF-8 to code points. A broken sequence becomes kInvalid, which no font
// has, so it is skipped like any unknown character.
std::vector<uint32_t> decodeUtf8(std::string_view s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        const int extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || i + size_t(extra) >= s.size()) {
            out.push_back(kInvalid);
            ++i;
            continue;
        }
        uint32_t cp = c & (0x3Fu >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = cp << 6 | (cc & 0x3Fu);
        }
        out.push_back(ok ? cp : kInvalid);
        i += ok ? size_t(extra) + 1 : 1;
    }
    return out;
}

// Pen advance over [begin, end): advances plus kerning between neighbours.
float advanceOf(const BMFont& font, const std::vector<uint32_t>& text, size_t begin, size_t end) {
    float pen = 0.f;
    uint32_t previous = kInvalid;
    for (size_t i = begin; i < end; ++i) {
        const BMGlyph* g = font.glyph(text[i]);
        if (g == nullptr) continue;
        if (previous != kInvalid) pen += float(font.kerning(previous, text[i]));
        pen += float(g->xadvance);
        previous = text[i];
    }
    return pen;
}

using Span = std::pair<size_t, size_t>;

// One paragraph into lines no wider than `width` (0: no limit), broken at
// spaces; a word longer than the width keeps a line of its own.
void wrapParagraph(const BMFont& font, const std::vector<uint32_t>& text, Span paragraph, float width,
                   std::vector<Span>& lines) {
    size_t lineStart = paragraph.first;
    size_t lastSpace = paragraph.second;  // none yet
    for (size_t i = paragraph.first; width > 0.f && i < paragraph.second; ++i) {
        if (text[i] == kSpace) {
            lastSpace = i;
            continue;
        }
        if (lastSpace != paragraph.second && advanceOf(font, text, lineStart, i + 1) > width) {
            lines.emplace_back(lineStart, lastSpace);
            lineStart = lastSpace + 1;
            lastSpace = paragraph.second;
        }
    }
    lines.emplace_back(lineStart, paragraph.second);
}

float alignFactor(HAlign h) {
    switch (h) {
        case HAlign::Left: return 0.f;
        case HAlign::Center: return 0.5f;
        case HAlign::Right: return 1.f;
    }
    return 0.f;
}

BMLayout layoutText(const BMFont& font, const std::string& utf8, float width, HAlign h) {
    BMLayout layout;
    if (utf8.empty()) return layout;
    const std::vector<uint32_t> text = decodeUtf8(utf8);

    std::vector<Span> lines;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == kNewline) {
            wrapParagraph(font, text, {start, i}, width, lines);
            start = i + 1;
        }
    }

    std::vector<float> widths;
    float widest = 0.f;
    for (const Span& line : lines) {
        widths.push_back(advanceOf(font, text, line.first, line.second));
        widest = std::max(widest, widths.back());
    }
    layout.size = {width > 0.f ? width : widest, float(font.lineHeight) * float(lines.size())};

    for (size_t li = 0; li < lines.size(); ++li) {
        float pen = (layout.size.width - widths[li]) * alignFactor(h);
        const float top = float(font.lineHeight) * float(li);
        uint32_t previous = kInvalid;
        for (size_t i = lines[li].first; i < lines[li].second; ++i) {
            const BMGlyph* g = font.glyph(text[i]);
            if (g == nullptr) continue;
            if (previous != kInvalid) pen += float(font.kerning(previous, text[i]));
            if (g->width > 0 && g->height > 0)
                layout.quads.push_back({*g, pen + float(g->xoffset), top + float(g->yoffset)});
            pen += float(g->xadvance);
            previous = text[i];
        }
    }
    return layout;
}

}  // namespace

RefPtr<BMLabel> BMLabel::create(const std::string& text, const std::string& fntFile, float width,
                                HAlign h, Vec2 /*imageOffset: glyphs sit on one page here*/) {
    RefPtr<BMLabel> label(new BMLabel());
    if (!label->init()) return nullptr;
    label->m_fntFile = fntFile;
    label->m_width = std::max(0.f, width);
    label->m_h = h;
    if (Director::exists()) label->m_font = loadBMFont(Director::get().files(), fntFile);
    label->m_text = text;
    label->relayout();
    return label;
}

BMLabel::~BMLabel() = default;

void BMLabel::setString(const std::string& text) {
    if (text == m_text && m_layout) return;
    m_text = text;
    relayout();
}

void BMLabel::relayout() {
    m_layout = m_font ? std::make_shared<const BMLayout>(layoutText(*m_font, m_text, m_width, m_h))
                      : std::make_shared<const BMLayout>();
    setContentSize(m_layout->size);
}

void BMLabel::draw(RenderContext& ctx, const Affine& world, float opacity) {
    if (!m_font || !m_layout || m_layout->quads.empty()) return;
    // Pages load at the first draw, and again if the view (and with it the
    // textures) was replaced since.
    const size_t pageCount = m_font->pagePaths.size();
    if (m_pages.size() != pageCount) m_pages.assign(pageCount, nullptr);
    for (size_t p = 0; p < pageCount; ++p) {
        if (m_font->pagePaths[p].empty()) continue;
        if (!m_pages[p] || m_pages[p]->handle() == nullptr)
            m_pages[p] = Director::get().textures().get(m_font->pagePaths[p]);
    }

    const float height = m_layout->size.height;
    for (const BMLayout::Quad& q : m_layout->quads) {
        const BMGlyph& g = q.glyph;
        if (size_t(g.page) >= pageCount) continue;
        const Texture* page = m_pages[size_t(g.page)].get();
        if (page == nullptr || page->isPlaceholder()) continue;
        const Affine at = world.then(Affine{1, 0, 0, 1, q.x, height - q.y - float(g.height)});
        ctx.drawTexture(*page, Rect{{float(g.x), float(g.y)}, {float(g.width), float(g.height)}},
                        Size{float(g.width), float(g.height)}, at, color(), opacity);
    }
}

NodeInfo BMLabel::info() const { return NodeInfo{.kind = "BMLabel", .text = m_text}; }

}  // namespace engine
