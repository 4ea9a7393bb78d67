// TrueType labels: font names and files with their fallback, measuring at
// setString, wrapping and cutting off in a box, alignment in the box, and
// the text colour. Ink is found by scanning the frame for lit pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "engine/director.h"
#include "engine/label.h"
#include "engine/scene.h"
#include "render_support.h"

using engine::HAlign;
using engine::Size;
using engine::VAlign;
using namespace render_test;

namespace {

const char* kBoldFont = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
const char* kOtherFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* kLongText = "one two three four five six seven eight nine ten";

struct Ink {
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN, count = 0;
};

Ink inkOf(SDL_Surface* frame) {
    Ink ink;
    for (int y = 0; y < frame->h; ++y)
        for (int x = 0; x < frame->w; ++x) {
            const engine::Color4 c = pixelOf(frame, x, y);
            if (c.r + c.g + c.b < 96) continue;
            ink.minX = std::min(ink.minX, x);
            ink.maxX = std::max(ink.maxX, x);
            ink.minY = std::min(ink.minY, y);
            ink.maxY = std::max(ink.maxY, y);
            ++ink.count;
        }
    return ink;
}

class TextLabel : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        // The first name registered in the process is the fallback font.
        engine::registerFontName("Test Bold", kBoldFont);
    }

    // A label whose box has its bottom-left at engine (100, 500).
    engine::RefPtr<engine::Label> boxed(const std::string& text, Size box, HAlign h, VAlign v) {
        auto l = engine::Label::createWithTTF(text, "Test Bold", 24, box, h, v);
        l->setAnchorPoint({0, 0});
        l->setPosition(100, 500);
        scene().addChild(l);
        return l;
    }
};

TEST_F(TextLabel, MeasuresItsTextAtSetString) {
    auto one = engine::Label::createWithTTF("Hello", "Test Bold", 20);
    const Size s = one->contentSize();
    EXPECT_GT(s.width, 30);
    EXPECT_LT(s.width, 80);
    EXPECT_GE(s.height, 20);
    EXPECT_LE(s.height, 30);

    one->setString("Hello Hello");
    EXPECT_GT(one->contentSize().width, 1.9f * s.width);
    EXPECT_EQ(one->contentSize().height, s.height);
    one->setString("Hello\nHello");
    EXPECT_EQ(one->contentSize().width, s.width);
    EXPECT_GT(one->contentSize().height, 1.8f * s.height);

    one->setString("");
    EXPECT_EQ(one->contentSize(), (Size{}));
    scene().addChild(one);
    Surface frame = grabFrame();
    EXPECT_EQ(inkOf(frame.get()).count, 0);
    EXPECT_EQ(one->info().kind, "Label");
    EXPECT_EQ(one->info().text, "");

    // Damaged, endless text is cut at a character boundary, not drawn whole.
    std::string endless;
    while (endless.size() < 20000) endless += "\xC3\xA9";
    one->setString(endless);
    EXPECT_EQ(one->string().size(), 4096u);
    EXPECT_TRUE(director().readPixel({400, 640}).has_value());
}

TEST_F(TextLabel, WrapsInItsBoxAndIsCutOffBelowIt) {
    // Box frame columns 100..300, rows 580..780.
    auto l = boxed(kLongText, {200, 200}, HAlign::Left, VAlign::Top);
    EXPECT_EQ(l->contentSize(), (Size{200, 200}));
    Surface frame = grabFrame();
    Ink ink = inkOf(frame.get());
    EXPECT_GE(ink.minX, 100);
    EXPECT_LE(ink.maxX, 300);
    EXPECT_GE(ink.minY, 580);
    EXPECT_LE(ink.minY, 590);
    EXPECT_GT(ink.maxY, 580 + 60);  // three lines or more
    EXPECT_LE(ink.maxY, 780);

    // 30 high: one line shows, the rest is cut off below the box.
    l->setBox({200, 30});
    EXPECT_EQ(l->contentSize(), (Size{200, 30}));
    frame = grabFrame();
    ink = inkOf(frame.get());
    EXPECT_GT(ink.count, 0);
    EXPECT_GE(ink.minY, 750);
    EXPECT_LE(ink.maxY, 780);
}

struct LabelAlignCase {
    HAlign h;
    VAlign v;
    int left, right;   // allowed columns of the ink
    int top, bottom;   // allowed rows of the ink
};

TEST_F(TextLabel, AlignsInsideItsBox) {
    // Box frame columns 100..400, rows 680..780; the ink of "Hi" is about
    // 21 x 17 inside a 28-high line.
    const LabelAlignCase cases[] = {
        {HAlign::Left, VAlign::Top, 100, 125, 680, 705},
        {HAlign::Center, VAlign::Center, 235, 265, 715, 745},
        {HAlign::Right, VAlign::Bottom, 370, 400, 750, 780},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.h) * 10 + int(c.v));
        auto l = boxed("Hi", {300, 100}, c.h, c.v);
        Surface frame = grabFrame();
        const Ink ink = inkOf(frame.get());
        ASSERT_GT(ink.count, 0);
        EXPECT_GE(ink.minX, c.left);
        EXPECT_LE(ink.maxX, c.right);
        EXPECT_GE(ink.minY, c.top);
        EXPECT_LE(ink.maxY, c.bottom);
        l->removeFromParent();
    }
}

TEST_F(TextLabel, TextColourTintsTheInk) {
    auto l = boxed("Hello", {300, 100}, HAlign::Center, VAlign::Center);
    l->setTextColor({255, 0, 0, 255});
    Surface frame = grabFrame();
    int red = 0, other = 0;
    for (int y = 680; y < 780; ++y)
        for (int x = 100; x < 400; ++x) {
            const engine::Color4 c = pixelOf(frame.get(), x, y);
            if (c.r > 200) ++red;
            if (c.g > 8 || c.b > 8) ++other;
        }
    EXPECT_GT(red, 20);
    EXPECT_EQ(other, 0);
}

TEST_F(TextLabel, FontNamesFilesAndFallback) {
    testsupport::writeFile(m_resources.path() / "fonts/custom.ttf",
                               testsupport::readFile(kOtherFont));
    LogRecorder log;
    struct Case {
        const char* font;
        std::string file;
    } cases[] = {
        {"Test Bold", kBoldFont},
        {"fonts/custom.ttf", (m_resources.path() / "fonts/custom.ttf").string()},
        {"fonts/not-there-in-label-test.ttf", kBoldFont},
        {"fonts/not-there-in-label-test.ttf", kBoldFont},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        auto l = engine::Label::createWithTTF("Text", c.font, 20);
        EXPECT_EQ(l->fontFile(), c.file);
        EXPECT_GT(l->contentSize().width, 0);
    }
    EXPECT_EQ(log.count("cannot open font fonts/not-there-in-label-test.ttf"), 1);
}

// The fit rule: text that fits keeps its size; longer text shrinks a whole
// size at a time down to the floor; longer still is cut with an ellipsis on
// one line. The whole text stays the label's string, and a later setString
// is fitted again.
TEST_F(TextLabel, TheFitRuleShrinksThenCutsOnOneLine) {
    struct Case {
        const char* name;
        std::string text;
        Size box;
        float floor;
        bool shrunk, cut;
    };
    const Case cases[] = {
        {"short", "Week", {160, 0}, 16, false, false},
        {"a little long", "Ahead Players", {150, 0}, 16, true, false},
        {"a 20-letter name", "Maximilian Alexander", {150, 0}, 18, true, true},
        {"a long city and country", "Llanfairpwllgwyngyll / United Kingdom of Great Britain", {260, 0}, 16, true,
         true},
        {"line breaks become spaces", "My\nChallenges", {400, 0}, 16, false, false},
        {"a box too low for the size", "Short", {400, 20}, 12, true, false},
        {"a box too low even at the floor: whole, not cut", "Short", {400, 5}, 12, true, false},
        {"UTF-8 is cut between characters", "\xC3\x85s\xC3\xA5 \xC3\x98stergaard-Kj\xC3\xA6rgaard", {150, 0}, 20,
         true, true},
        {"empty", "", {100, 0}, 16, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto l = engine::Label::createWithTTF(c.text, "Test Bold", 24);
        l->fitInto(c.box, c.floor);
        EXPECT_EQ(l->string(), c.text) << "the whole text stays the label's";
        EXPECT_LE(l->contentSize().width, c.box.width);
        // A box lower than a line at the floor cannot hold it: the only case
        // where the height is not kept.
        if (c.box.height > c.floor) {
            EXPECT_LE(l->contentSize().height, c.box.height);
        }
        EXPECT_EQ(l->fontSize() < 24.f, c.shrunk) << l->fontSize();
        EXPECT_GE(l->fontSize(), c.floor);
        const std::string& shown = l->shownString();
        EXPECT_EQ(shown.find('\n'), std::string::npos);
        const bool cut = shown.size() >= 3 && shown.compare(shown.size() - 3, 3, "\xE2\x80\xA6") == 0;
        EXPECT_EQ(cut, c.cut) << shown;
        if (c.cut) {
            EXPECT_EQ(l->fontSize(), c.floor) << "cut only at the floor";
            // What is kept is the start of the text, whole characters only.
            const std::string kept = shown.substr(0, shown.size() - 3);
            EXPECT_EQ(c.text.compare(0, kept.size(), kept), 0) << kept;
            EXPECT_FALSE(kept.empty());
            EXPECT_NE(static_cast<unsigned char>(c.text[kept.size()]) & 0xC0, 0x80) << "not inside a character";
        }
    }

    // A later text is fitted by the same rule.
    auto l = engine::Label::createWithTTF("Ann", "Test Bold", 24);
    l->fitInto({200, 0}, 18);
    EXPECT_EQ(l->shownString(), "Ann");
    l->setString("Maximilian Alexander Montgomery");
    EXPECT_LE(l->contentSize().width, 200.f);
    EXPECT_NE(l->shownString(), l->string());
    l->setString("Bo");
    EXPECT_EQ(l->shownString(), "Bo");
    EXPECT_EQ(l->fontSize(), 24.f);
}

}  // namespace
