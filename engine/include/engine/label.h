// Text. Label draws TrueType text (SDL_ttf); BMLabel draws an AngelCode bitmap
// font (.fnt text format). Both measure at setString and render lazily at draw
// time, so frames that are not drawn pay nothing for text changes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/node.h"

namespace engine {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

class Texture;

class Label : public Node {
public:
    // `font` is a registered font name ("Arial Bold") or a font file found
    // through the search path ("fonts/advertregular.ttf"). With a non-zero
    // `box` the text wraps at its width and is cut off below its height.
    static RefPtr<Label> createWithTTF(const std::string& text, const std::string& font,
                                       float fontSize, Size box = {},
                                       HAlign h = HAlign::Center, VAlign v = VAlign::Top);
    ~Label() override;

    // Text beyond 4096 bytes (only damaged data is that long) is cut off.
    void setString(const std::string& text);
    const std::string& string() const { return m_text; }
    // The font file in use after name mapping.
    const std::string& fontFile() const { return m_fontFile; }
    float fontSize() const { return m_fontSize; }
    void setTextColor(Color4 c);
    Color4 textColor() const { return m_textColor; }
    void setAlignment(HAlign h, VAlign v);
    void setBox(Size box);

    // The fit rule, for text that may be longer than its place (a name from
    // the network, a caption): the text is one line (line breaks become
    // spaces) at the label's font size or, when that is too wide, at the
    // largest whole size down to `floor` that fits `box`; still too wide at
    // `floor`, it is cut with an ellipsis. A box height of 0 limits only the
    // width. The rule holds for later setString calls; string() stays the
    // whole text, shownString() is what is drawn.
    void fitInto(Size box, float floor);
    const std::string& shownString() const { return m_fitFloor > 0.f ? m_shown : m_text; }

    void draw(RenderContext& ctx, const Affine& world, float opacity) override;
    NodeInfo info() const override;

protected:
    Label() = default;
    void relayout();

    void applyFit();

    std::string m_text, m_fontName, m_fontFile;
    float m_fontSize = 12.f;
    // The fit rule: the size asked for, the box, the floor (0: no rule), the text shown.
    float m_askedSize = 12.f;
    Size m_fitBox;
    float m_fitFloor = 0.f;
    std::string m_shown;
    Size m_box;
    HAlign m_h = HAlign::Center;
    VAlign m_v = VAlign::Top;
    Color4 m_textColor;
    RefPtr<Texture> m_rendered;
    bool m_dirty = true;
};

struct BMFont;    // parsed .fnt file, shared by every label using it
struct BMLayout;  // where each glyph of the text goes

class BMLabel : public Node {
public:
    static RefPtr<BMLabel> create(const std::string& text, const std::string& fntFile,
                                  float width = 0.f, HAlign h = HAlign::Left, Vec2 imageOffset = {});
    ~BMLabel() override;

    void setString(const std::string& text);
    const std::string& string() const { return m_text; }
    const std::string& fntFile() const { return m_fntFile; }

    void draw(RenderContext& ctx, const Affine& world, float opacity) override;
    NodeInfo info() const override;

protected:
    BMLabel() = default;
    void relayout();

    std::string m_text, m_fntFile;
    std::shared_ptr<const BMFont> m_font;  // shared by the font cache and labels
    std::shared_ptr<const BMLayout> m_layout;  // made at setString, drawn at draw
    std::vector<RefPtr<Texture>> m_pages;     // the font's pages, loaded at first draw
    float m_width = 0.f;
    HAlign m_h = HAlign::Left;
};

// Registers a TTF name ("Arial Bold") for a font file path.
void registerFontName(const std::string& name, const std::string& file);

}  // namespace engine
