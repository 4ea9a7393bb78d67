// Bitmap-font labels: our .fnt reader on a small hand-written font (metrics,
// kerning, lines it must skip, files it must refuse), the text block's size
// and alignment, and glyphs landing on the right pixels.
#include <gtest/gtest.h>

#include "engine/director.h"
#include "engine/label.h"
#include "engine/scene.h"
#include "render_support.h"

using namespace render_test;

namespace {

// Line height 20. "A" is 10 x 12 at (1, 2), advance 12; "B" 8 x 12 at
// (0, 2), advance 9; a space advances 5; "AB" kerns by -2. "C" and "D" are
// unreadable and must be skipped; "metadata" is a tag nobody knows.
const char* kFont =
    "info face=\"Test Face\" size=16 bold=0 padding=0,0,0,0 spacing=1,1\r\n"
    "common lineHeight=20 base=16 scaleW=64 scaleH=32 pages=1 packed=0\r\n"
    "page id=0 file=\"page.png\"\r\n"
    "chars count=5\r\n"
    "char id=65 x=0  y=0 width=10 height=12 xoffset=1 yoffset=2 xadvance=12 page=0 chnl=15\r\n"
    "char id=66 x=10 y=0 width=8  height=12 xoffset=0 yoffset=2 xadvance=9  page=0 chnl=15\r\n"
    "char id=32 x=0  y=0 width=0  height=0  xoffset=0 yoffset=0 xadvance=5  page=0 chnl=15\r\n"
    "char id=67 x=abc y=0 width=8 height=12 xadvance=9\r\n"
    "char id=68 x=1 y=1 width=-4 height=12 xadvance=9\r\n"
    "metadata whatever=1\r\n"
    "kernings count=2\r\n"
    "kerning first=65 second=66 amount=-2\r\n"
    "kerning first=66 second=\r\n";

class TextBMFont : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        testsupport::writeFile(m_resources.path() / "fonts/test.fnt", kFont);
        writePicture("fonts/page.png", 64, 32, [](SDL_Surface* s) {
            fill(s, {0, 0, 10, 12}, kRed);
            fill(s, {10, 0, 8, 12}, kGreen);
        });
    }

    engine::RefPtr<engine::BMLabel> label(const std::string& text, float width = 0,
                                          engine::HAlign h = engine::HAlign::Left) {
        return engine::BMLabel::create(text, "fonts/test.fnt", width, h);
    }
};

struct SizeCase {
    const char* text;
    float width, height;
};

TEST_F(TextBMFont, BlockSizeFollowsMetricsAndKerning) {
    const SizeCase cases[] = {
        {"", 0, 0},
        {"A", 12, 20},
        {"AB", 12 - 2 + 9, 20},  // kerned
        {"BA", 9 + 12, 20},      // not kerned that way round
        {"A B", 12 + 5 + 9, 20},
        {"A\nAB", 19, 40},
        {"\n", 0, 40},
        {"ACDA", 24, 20},              // unreadable glyphs are unknown, skipped
        {"A\xC3\xA9" "A\xFF" "A", 36, 20},  // unknown and broken UTF-8 skipped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto l = label(c.text);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->contentSize(), (engine::Size{c.width, c.height}));
    }
    auto l = label("A");
    l->setString("AB A");
    EXPECT_EQ(l->contentSize(), (engine::Size{19 + 5 + 12, 20}));
    EXPECT_EQ(l->info().kind, "BMLabel");
    EXPECT_EQ(l->info().text, "AB A");
}

TEST_F(TextBMFont, WidthLimitWrapsAtSpaces) {
    // "AB AB" is 43 wide: at 30 each word gets a line; the block is 30 wide.
    auto l = label("AB AB AB", 30);
    EXPECT_EQ(l->contentSize(), (engine::Size{30, 60}));
    // A word longer than the limit keeps a line of its own.
    l = label("ABABAB A", 30);
    EXPECT_EQ(l->contentSize(), (engine::Size{30, 40}));
    l = label("AB AB", 50);
    EXPECT_EQ(l->contentSize(), (engine::Size{50, 20}));
}

struct BmfontAlignCase {
    engine::HAlign align;
    int glyphLeft;  // frame x of the glyph's left edge
};

TEST_F(TextBMFont, GlyphsLandWhereTheLayoutPutsThem) {
    // A 100-wide block with its bottom-left at engine (100, 100). The "A" is
    // drawn 1 right of the pen and 2 below the line's top: engine y 106..118,
    // frame rows 1162..1173.
    const BmfontAlignCase cases[] = {
        {engine::HAlign::Left, 101},
        {engine::HAlign::Center, 100 + 44 + 1},
        {engine::HAlign::Right, 100 + 88 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.align));
        auto l = label("A", 100, c.align);
        l->setAnchorPoint({0, 0});
        l->setPosition(100, 100);
        scene().addChild(l);
        EXPECT_TRUE(sameColor(framePixel(c.glyphLeft + 1, 1163), kRed));
        EXPECT_TRUE(sameColor(framePixel(c.glyphLeft + 8, 1172), kRed));
        EXPECT_TRUE(sameColor(framePixel(c.glyphLeft - 1, 1168), kBlack));
        EXPECT_TRUE(sameColor(framePixel(c.glyphLeft + 10, 1168), kBlack));
        EXPECT_TRUE(sameColor(framePixel(c.glyphLeft + 4, 1160), kBlack));
        EXPECT_TRUE(sameColor(framePixel(c.glyphLeft + 4, 1175), kBlack));
        l->removeFromParent();
    }

    // Two lines, centred: "A" over "AB".
    auto l = label("A\nAB", 0, engine::HAlign::Center);
    l->setAnchorPoint({0, 0});
    l->setPosition(100, 100);
    scene().addChild(l);
    // Line 1: pen at (19 - 12) / 2 = 3.5, glyph from 104.5; line 2's "B" at 100 + 10.
    EXPECT_TRUE(sameColor(framePixel(106, 1280 - 120 - 8), kRed));
    EXPECT_TRUE(sameColor(framePixel(112, 1280 - 100 - 8), kGreen));
    EXPECT_TRUE(sameColor(framePixel(102, 1280 - 120 - 8), kBlack));
}

TEST_F(TextBMFont, MissingPageMeasuresButDrawsNothing) {
    std::string font = kFont;
    font.replace(font.find("page.png"), 8, "nopage.png");
    testsupport::writeFile(m_resources.path() / "fonts/nopage.fnt", font);
    LogRecorder log;
    auto l = engine::BMLabel::create("AB", "fonts/nopage.fnt");
    EXPECT_EQ(l->contentSize(), (engine::Size{19, 20}));
    EXPECT_EQ(log.count("missing page nopage.png"), 1);
    l->setPosition(400, 640);
    scene().addChild(l);
    EXPECT_TRUE(sameColor(framePixel(395, 640), kBlack));
    EXPECT_EQ(log.count("missing picture"), 0);  // no checker glyphs either
}

struct BadFont {
    const char* name;
    std::string text;  // empty name of a file: the font is not there at all
};

TEST_F(TextBMFont, RefusedOrMissingFontLogsOnceAndMeasuresZero) {
    const BadFont cases[] = {
        {"absent.fnt", {}},
        {"empty.fnt", ""},
        {"nocommon.fnt", "info face=x\npage id=0 file=\"page.png\"\nchar id=65 x=0 y=0 width=1 height=1 xadvance=1\n"},
        {"noheight.fnt", "common lineHeight=0 base=0\npage id=0 file=\"page.png\"\n"},
        {"nopage.fnt", "common lineHeight=20\nchar id=65 x=0 y=0 width=1 height=1 xadvance=1\n"},
        {"openquote.fnt", "common lineHeight=20\npage id=0 file=\"page.png\n"},
        {"hugepage.fnt", "common lineHeight=20\npage id=999999999 file=\"page.png\"\n"},
        {"binary.fnt", std::string("\x00\xff\x01=\"\n\n=\x7f", 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string("fonts/bad-") + c.name;
        if (std::string(c.name) != "absent.fnt") testsupport::writeFile(m_resources.path() / file, c.text);
        LogRecorder log;
        auto first = engine::BMLabel::create("AB", file);
        auto second = engine::BMLabel::create("AB", file);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->contentSize(), (engine::Size{}));
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.count(file), 0);
        // Still a working label.
        first->setString("ABC");
        EXPECT_EQ(first->string(), "ABC");
        scene().addChild(first);
        EXPECT_TRUE(director().readPixel({400, 640}).has_value());
        first->removeFromParent();
    }
}

TEST_F(TextBMFont, SkippedLinesAreReportedOnce) {
    LogRecorder log;
    auto a = label("A");
    auto b = label("B");
    EXPECT_EQ(log.count("3 unreadable lines skipped"), 1);
}

}  // namespace
