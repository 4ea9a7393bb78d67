// GraphicsBase on a headless engine: the two placement rules, the z-order
// rule, factory fallbacks, bubbles, the counting label and dialogs.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>

#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/notification_center.h"
#include "engine/scheduler.h"
#include "engine_fixture.h"
#include "ui/graphics_base.h"

namespace {

using engine::Vec2;

// Runs GraphicsBase through a bare subclass whose init() just forwards to initBase(). The fixture
// writes a 100 by 60 picture, sets the search paths and puts a fresh screen into a running scene
// before each test body. The tests then call the screen's factories and compare positions,
// z-orders and file names, or step frames and watch labels, bubbles and dialogs change. Objects
// expected to delete themselves are held by WeakRef, which can be tested after they are gone.
class Screen : public GraphicsBase {
public:
    bool init() override { return initBase(); }
};

class GraphicsBaseTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // A 100 × 60 picture of our own, found through the search path.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 100, 60, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 10, 10, 255));
        IMG_SavePNG(s, ((dataDir() / "box.png").string()).c_str());
        SDL_FreeSurface(s);
        auto& files = engine::Director::get().files();
        // Set before the fullPathFor() call below, so that lookup already runs with these paths.
        files.setSearchPaths({dataDir().string(), "gfx", "fonts"});
        engine::registerFontName("Arial Bold", files.fullPathFor("fonts/LiberationSans-Bold.ttf"));

        scene = engine::Scene::create();
        screen = engine::makeRef<Screen>();
        // A fatal failure here leaves SetUp() early, and gtest then skips the test body, so no
        // test runs on a half-built screen.
        ASSERT_TRUE(screen->init());
        scene->addChild(screen);
        engine::Director::get().runWithScene(scene);
    }
    engine::RefPtr<engine::Scene> scene;
    engine::RefPtr<Screen> screen;
};

TEST_F(GraphicsBaseTest, FontUnitAndDerivedSizes) {
    EXPECT_FLOAT_EQ(GraphicsBase::fontUnit(), 35.f);
    // The product with 35 is cut, not rounded: 0.9 * 35 = 31.5 gives 31, and 35 / 1.2 = 29.17
    // gives 29.
    const std::pair<double, int> cases[] = {{0.9, 31}, {0.8, 28}, {0.75, 26}, {0.6, 21},
                                            {0.55, 19}, {1 / 1.2, 29}, {1.2, 42}};
    for (auto [k, size] : cases) EXPECT_EQ(GraphicsBase::fontSize(k), size) << k;
}

TEST_F(GraphicsBaseTest, PlacementRules) {
    // Pictures are asked for by their top-left corner but positioned by their centre, with y
    // counted upwards: x = 0 + 100 / 2 = 50 and y = 1280 - 0 - 60 / 2 = 1250.
    auto* picture = screen->addGraphics(0, 0, "box.png");
    EXPECT_EQ(picture->position(), (Vec2{50.f, 1250.f}));
    // Labels are asked for by their centre, so only y is flipped: 1280 - 130 = 1150, whatever size
    // the text has.
    auto* label = screen->addLabel(400, 130, "Hi", 26);
    EXPECT_EQ(label->position(), (Vec2{400.f, 1150.f}));
}

TEST_F(GraphicsBaseTest, ZOrderRule) {
    auto* a = screen->addGraphics(0, 0, "box.png");
    auto* b = screen->addBMLabel(10, 10, "1", 26);
    auto* c = screen->addLabel(10, 10, "x", 26);
    EXPECT_EQ(a->localZOrder(), 0);
    EXPECT_EQ(b->localZOrder(), 1);
    EXPECT_EQ(c->localZOrder(), 2);

    auto parent = engine::Node::create();
    // Three existing children make the parent's own numbering differ from the screen's, so the
    // next check can tell which one was used.
    for (int i = 0; i < 3; ++i) parent->addChild(engine::Node::create());
    screen->addChild(parent, 99);
    auto* inParent = screen->addGraphics(0, 0, "box.png", parent.get());
    EXPECT_EQ(inParent->localZOrder(), 4);
    // Neither the explicit z of 99 nor the picture put into another parent uses up a number: the
    // counter still stands at 3 after the three plain adds.
    EXPECT_EQ(screen->nNextZ, 3);

    // A second initBase() starts the numbering again at 0.
    ASSERT_TRUE(screen->initBase());
    EXPECT_EQ(screen->addGraphics(0, 0, "box.png")->localZOrder(), 0);
}

TEST_F(GraphicsBaseTest, ButtonImageFallbacks) {
    // A missing selected image falls back to the normal one, and a missing disabled image to the
    // selected one. Only the recorded names are compared; the fixture does not create sel.png.
    auto* plain = screen->addButton(0, 0, "box.png", nullptr, nullptr, nullptr);
    EXPECT_EQ(plain->selectedFile(), "box.png");
    EXPECT_EQ(plain->disabledFile(), "box.png");
    auto* withSelected = screen->addButton(0, 0, "box.png", "sel.png", nullptr, nullptr);
    EXPECT_EQ(withSelected->disabledFile(), "sel.png");
    // The button's menu is what joins the screen, at the screen's origin.
    EXPECT_EQ(plain->parent()->position(), (Vec2{0.f, 0.f}));
    EXPECT_EQ(plain->position(), (Vec2{50.f, 1250.f}));
}

TEST_F(GraphicsBaseTest, LabelFontChoice) {
    auto* advert = screen->addLabel(0, 0, "a", "fonts/advertregular.ttf", 20);
    EXPECT_NE(advert->fontFile().find("advertregular"), std::string::npos);
    // Three different requests, a path, a registered name and an unregistered one, all end at the
    // same bold font, and their size grows from 20 to 22.
    for (const char* other : {"leaderboard/MyriadPro-Bold.otf", "Arial Bold", "Comic"}) {
        auto* l = screen->addLabel(0, 0, "a", other, 20);
        EXPECT_NE(l->fontFile().find("LiberationSans-Bold"), std::string::npos) << other;
        EXPECT_FLOAT_EQ(l->fontSize(), 22.f);
    }
}

TEST_F(GraphicsBaseTest, BitmapLabelScale) {
    // The scale is proportional to the requested size: 0.96 at 21, so 31 gives 0.96 * 31 / 21 =
    // 1.417.
    EXPECT_FLOAT_EQ(screen->addBMLabel(0, 0, "1", 21)->scaleX(), 0.96f);
    EXPECT_NEAR(screen->addBMLabel(0, 0, "1", 31)->scaleX(), 1.417, 0.001);
}

TEST_F(GraphicsBaseTest, BubbleRisesThenGoes) {
    auto* bubble = screen->showMessageBubbleBM(400, 640, "+5", 42, 100);
    // The bubble deletes itself, so the raw pointer must not be used after the frames are stepped;
    // the weak reference shows whether it still exists.
    engine::WeakRef<engine::BMLabel> weak(bubble);
    const float startY = bubble->position().y;
    stepFrames(83);
    ASSERT_TRUE(weak);
    EXPECT_LT(weak->position().y, startY + 100.f);
    stepFrames(1);  // 1.4 s = 84 frames
    EXPECT_FALSE(weak) << "the bubble removes itself at the end of its rise";
}

// A bubble asked for at an edge, or so high it would rise over the score
// row, starts where all of its rise stays on screen and below the row.
TEST_F(GraphicsBaseTest, BubblesStayOnScreenAndOffTheScoreRow) {
    // With a margin of 160 on a 1280 high screen, a bubble's top edge may reach 1120 at most. A
    // rise of 20 therefore means that it must start with its top at 1100 or lower.
    screen->fBubbleTopMargin = 160;
    struct Case {
        const char* name;
        float x, y;  // design point asked for (top-left origin)
        bool moved;
    };
    const Case cases[] = {
        {"middle", 400, 640, false}, {"column 0", 0, 640, true},  {"right edge", 800, 640, true},
        {"score row", 400, 100, true}, {"just below the row", 400, 300, false}, {"bottom", 400, 1280, true},
    };
    const float rise = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* bubble = screen->showMessageBubbleBM(c.x, c.y, "+10", 42, rise);
        const engine::Rect box = bubble->boundingBox();
        EXPECT_GE(box.origin.x, 0.f);
        EXPECT_LE(box.origin.x + box.size.width, 800.f);
        EXPECT_GE(box.origin.y, 0.f);
        EXPECT_LE(box.origin.y + box.size.height + rise, 1280.f - 160.f);
        const engine::Vec2 asked = screen->centreToEngine(c.x, c.y);
        // Exact float comparison is intended: a bubble that already fits must sit at precisely the
        // point asked for, not merely near it.
        const bool moved = bubble->position().x != asked.x || bubble->position().y != asked.y;
        EXPECT_EQ(moved, c.moved);
        // Removed by hand because no frames are stepped here, so the rise that would end the
        // bubble never runs.
        bubble->removeFromParent(true);
    }
}

TEST_F(GraphicsBaseTest, CountingLabelCountsInSteps) {
    auto* label = screen->addBMLabel(0, 0, "120", 26);
    // The first step is taken inside the call, so 130 shows before any frame has passed. The other
    // nine steps, 140 to 220, take one frame each.
    screen->updateLabelText(label, 220, 10);
    EXPECT_EQ(label->string(), "130");
    for (int shown = 140; shown <= 220; shown += 10) {
        stepFrames(1);
        EXPECT_EQ(label->string(), std::to_string(shown));
    }
    // The schedule must end on the frame that reaches the target; the extra frames below would
    // expose a count that runs past it.
    EXPECT_FALSE(screen->isScheduled("updateLabel"));
    stepFrames(3);
    EXPECT_EQ(label->string(), "220");
}

TEST_F(GraphicsBaseTest, CountingToTheSameNumberDoesNothing) {
    auto* label = screen->addBMLabel(0, 0, "75", 26);
    screen->updateLabelText(label, 75, 10);
    EXPECT_EQ(label->string(), "75");
    EXPECT_FALSE(screen->isScheduled("updateLabel"));
}

TEST_F(GraphicsBaseTest, CountTargetIsAFloat) {
    auto* label = screen->addBMLabel(0, 0, "0", 26);
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold, and it rounds to 16777216.
    // With a step of 1 the target shows at once, without a frame being stepped.
    screen->updateLabelText(label, 16777217.0, 1);
    EXPECT_EQ(label->string(), "16777216");
}

TEST_F(GraphicsBaseTest, ZoomedDialogClearsTheFlagAtOnceAndGoesAfterItsAnimation) {
    auto dialog = engine::makeRef<GraphicsBase>();
    ASSERT_TRUE(dialog->initBase(800, 1280));
    dialog->parentScreen = screen.get();
    screen->bDialogOpen = true;
    // Centring uses the sizes of both screens; as they are equal here, the dialog lands at (0, 0).
    dialog->setPosition(static_cast<float>(screen->nWidth / 2 - dialog->nWidth / 2),
                        static_cast<float>(screen->nHeight / 2 - dialog->nHeight / 2));
    screen->addChild(dialog, 10000);
    EXPECT_EQ(dialog->position(), (Vec2{0.f, 0.f}));

    engine::WeakRef<GraphicsBase> weak(dialog.get());
    // Drops the test's own reference, so that the dialog's life depends on the scene tree and the
    // animation. Otherwise the weak reference could never become empty.
    dialog.reset();
    screen->removeDialogZoomed(weak.get());
    // Checked before any frame is stepped: the flag clears inside the call, while the dialog
    // itself lives on until its animation ends.
    EXPECT_FALSE(screen->bDialogOpen);
    stepFrames(18);  // 0.3 s
    EXPECT_FALSE(weak);
}

// The caller of removeDialogZoomed need not be the dialog's ancestor, and
// may be gone before the animation ends.
TEST_F(GraphicsBaseTest, ZoomedDialogOutlivesACallerThatGoesFirst) {
    auto dialog = engine::makeRef<GraphicsBase>();
    ASSERT_TRUE(dialog->initBase(800, 1280));
    screen->addChild(dialog, 10000);
    engine::WeakRef<GraphicsBase> weak(dialog.get());
    dialog.reset();
    {
        // This caller is never added to the scene and dies at the closing brace, before a single
        // animation frame. The removal must therefore not depend on it.
        auto caller = engine::makeRef<Screen>();
        ASSERT_TRUE(caller->init());
        caller->removeDialogZoomed(weak.get());
    }
    stepFrames(18);
    EXPECT_FALSE(weak);
}

// A screen that subscribed under names it never recorded is still
// unsubscribed when it goes: no post reaches a destroyed screen.
TEST_F(GraphicsBaseTest, DestroyedScreenReceivesNoPosts) {
    int delivered = 0;
    auto& centre = director().notifications();
    {
        auto listener = engine::makeRef<Screen>();
        ASSERT_TRUE(listener->init());
        listener->observer = listener.get();
        // Just one of the three names is recorded, so cleaning up from this list alone would leave
        // the other two subscriptions behind.
        listener->observedNames.push_back("userloggedin");
        for (const char* name : {"userloggedin", "httpresponse", "updatescore"})
            centre.addObserver(listener.get(), name, [&delivered](const auto&) { ++delivered; });
        centre.post("httpresponse", "{}");
        EXPECT_EQ(delivered, 1);
    }
    for (const char* name : {"userloggedin", "httpresponse", "updatescore"}) centre.post(name, "1");
    EXPECT_EQ(delivered, 1);
    // The count covers the whole centre, so the fixture's own screen, which is still alive, must
    // hold no subscription either.
    EXPECT_EQ(centre.observerCount(), 0u);
}

}  // namespace
