// The bitmap font: every glyph of the range on one page without overlaps,
// pure white fill (the game tints by multiplying), and a .fnt text that
// reads back to the same layout. Reading rejects damaged files.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "bmfont.h"
#include "text.h"

using namespace assetgen;

namespace {

// Bakes one bold font at size 48 and checks the result from three sides: the packing of the glyph
// boxes, the pixels of the page, and the text form written out and parsed again. The fixture's
// tests share the baked font and just read it, so their order does not matter. The parser's
// rejections are tested apart, on short texts that need no font.
constexpr const char* kBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";

class BitmapFontTest : public ::testing::Test {
protected:
    // Baking takes a moment: once for the suite.
    static void SetUpTestSuite() {
        fonts = std::make_unique<FontLibrary>();
        built = std::make_unique<BuiltFont>(
            buildBitmapFont(fonts->get(kBold, 48), "Liberation Sans", 48, "font2.png", {}));
    }
    static void TearDownTestSuite() {
        // Released in the reverse order of creation, so the library outlives the font baked from
        // it.
        built.reset();
        fonts.reset();
    }
    // Static because gtest makes a new fixture object for each test, while the suite's set-up runs
    // once and without an object.
    static inline std::unique_ptr<FontLibrary> fonts;
    static inline std::unique_ptr<BuiltFont> built;
};

}  // namespace

TEST_F(BitmapFontTest, PacksEveryPrintableAsciiGlyphWithoutOverlap) {
    const BitmapFont& f = built->font;
    // The range 32 to 126 inclusive holds 126 - 32 + 1 = 95 codes.
    ASSERT_EQ(f.glyphs.size(), 95u);
    for (int id = 32; id <= 126; ++id) ASSERT_NE(f.glyph(id), nullptr) << id;
    EXPECT_EQ(f.scaleW, built->page.width());
    EXPECT_EQ(f.scaleH, built->page.height());
    for (size_t i = 0; i < f.glyphs.size(); ++i) {
        const BitmapGlyph& a = f.glyphs[i];
        EXPECT_GE(a.x, 0);
        EXPECT_LE(a.x + a.width, f.scaleW);
        EXPECT_LE(a.y + a.height, f.scaleH);
        for (size_t j = i + 1; j < f.glyphs.size(); ++j) {
            const BitmapGlyph& b = f.glyphs[j];
            // An empty box covers no pixels, yet one lying inside another box would fail the check
            // below.
            if (a.width == 0 || b.width == 0) continue;
            // Boxes may touch: one at x 0 with width 10 and one at x 10 are apart, since 0 + 10 <=
            // 10.
            const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                               b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << char(a.id) << " overlaps " << char(b.id);
        }
    }
    EXPECT_GT(f.glyph(' ')->xadvance, 0);
    EXPECT_LT(f.kerning('A', 'V'), 0);
}

TEST_F(BitmapFontTest, GlyphFillIsPureWhiteInsideADarkEdge) {
    const BitmapFont& f = built->font;
    const BitmapGlyph& bar = *f.glyph('I');
    const auto bytes = built->page.toRgba8();
    // Four bytes a pixel, row after row: on a page 256 wide, pixel (2, 1) would start at byte (256
    // + 2) * 4 = 1032.
    auto at = [&](int x, int y) { return &bytes[static_cast<size_t>((y * built->page.width() + x) * 4)]; };
    const uint8_t* middle = at(bar.x + bar.width / 2, bar.y + bar.height / 2);
    EXPECT_EQ(middle[0], 255);
    EXPECT_EQ(middle[1], 255);
    EXPECT_EQ(middle[2], 255);
    EXPECT_EQ(middle[3], 255);
    // Just left of the stem: the outline, dark and mostly opaque.
    int x = bar.x + bar.width / 2;
    while (at(x, bar.y + bar.height / 2)[0] == 255) --x;
    // The loop stops at the first pixel whose red is below 255, which may be a blend of fill and
    // outline, so the sample is taken one pixel further left.
    const uint8_t* edge = at(x - 1, bar.y + bar.height / 2);
    EXPECT_LT(edge[0], 80);
    EXPECT_GT(edge[3], 150);
    // The baked edge sits around the glyph: the ink still starts where the
    // font puts it, so layout matches the TrueType text.
    EXPECT_LT(bar.xoffset, 3);
    EXPECT_GT(f.lineHeight, 48);
    EXPECT_GT(f.base, 30);
}

TEST_F(BitmapFontTest, TextFormatReadsBackTheSameLayout) {
    const std::string text = writeFnt(built->font);
    // Searching backwards from position 0 can match at the very start and nowhere else, which
    // makes this a prefix check.
    EXPECT_EQ(text.rfind("info face=\"Liberation Sans\" size=48", 0), 0u);
    EXPECT_NE(text.find("page id=0 file=\"font2.png\""), std::string::npos);
    EXPECT_NE(text.find("chars count=95"), std::string::npos);
    const FntResult r = readFnt(text);
    // Fatal, because the glyph pointers of the parsed font are dereferenced below.
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.font.lineHeight, built->font.lineHeight);
    EXPECT_EQ(r.font.pageFile, "font2.png");
    ASSERT_EQ(r.font.glyphs.size(), built->font.glyphs.size());
    const BitmapGlyph &a = *r.font.glyph('g'), &b = *built->font.glyph('g');
    EXPECT_EQ(std::tie(a.x, a.y, a.width, a.height, a.xoffset, a.yoffset, a.xadvance),
              std::tie(b.x, b.y, b.width, b.height, b.xoffset, b.yoffset, b.xadvance));
    EXPECT_EQ(r.font.kernings.size(), built->font.kernings.size());
}

TEST(BitmapFontRead, RejectsDamagedFiles) {
    const struct {
        std::string text, expected;
    } cases[] = {
        {"", "a common line and a page line are required"},
        {"common lineHeight=56 base=44 scaleW=512\npage id=0 file=\"p.png\"\n", "line 1: common needs"},
        {"common lineHeight=56 base=44 scaleW=512 scaleH=512\npage id=0 file=\"p.png\"\nchar id=65 x=1 y=2\n",
         "line 3: char needs"},
        {"common lineHeight=56 base=44 scaleW=512 scaleH=512\npage id=0 file=\"p.png\"\n"
         "char id=65 x=1 y=2 width=3 height=4 xoffset=0 yoffset=0 xadvance=9z page=0\n",
         "line 3: char needs"},
        {"common lineHeight=56 base=44 scaleW=512 scaleH=512\npage id=0\n", "line 2: page needs a file"},
    };
    for (const auto& c : cases) {
        const FntResult r = readFnt(c.text);
        // A damaged text that was accepted would leave the error empty; find then returns npos and
        // the case fails. The text is printed because the cases have no names.
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << c.text << "\n  gave: " << r.error;
    }
}
