// Drawing lands on the right pixels: the design area letterboxed into the
// frame with y flipped, sprites turned, mirrored and scaled, opacity and tint, the
// triangle path for skewed transforms, colour layers, and screenshots.
#include <gtest/gtest.h>

#include "engine/director.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/view.h"
#include "render_support.h"

using engine::Color4;
using engine::Vec2;
using namespace render_test;

namespace {

class RenderView : public RenderFixture {
protected:
    // 100 x 100: red top-left, green top-right, blue bottom-left, white bottom-right.
    engine::RefPtr<engine::Sprite> quadrantSprite() {
        writePicture("quadrants.png", 100, 100, [](SDL_Surface* s) {
            fill(s, {0, 0, 50, 50}, kRed);
            fill(s, {50, 0, 50, 50}, kGreen);
            fill(s, {0, 50, 50, 50}, kBlue);
            fill(s, {50, 50, 50, 50}, kWhite);
        });
        return engine::Sprite::create("quadrants.png");
    }

    engine::RefPtr<engine::Sprite> whiteSprite() {
        writeSolid("white.png", 100, 100, kWhite);
        return engine::Sprite::create("white.png");
    }

    void expectPixel(Vec2 engineAt, Color4 want, int tolerance = 2) {
        auto got = director().readPixel(engineAt);
        ASSERT_TRUE(got.has_value());
        EXPECT_TRUE(sameColor(*got, want, tolerance))
            << "at engine (" << engineAt.x << ", " << engineAt.y << "): " << describe(*got) << ", want "
            << describe(want);
    }
};

struct OrientationCase {
    const char* name;
    float rotation, scaleX, scaleY;
    float dx, dy;        // frame offset of the quadrant centres from the sprite's centre
    Color4 expected[4];  // frame top-left, top-right, bottom-left, bottom-right
};

TEST_F(RenderView, SpriteOrientationOnTheFrame) {
    const OrientationCase cases[] = {
        {"identity", 0, 1, 1, 25, 25, {kRed, kGreen, kBlue, kWhite}},
        {"turned 90 clockwise", 90, 1, 1, 25, 25, {kBlue, kRed, kWhite, kGreen}},
        {"turned 90 counter-clockwise", -90, 1, 1, 25, 25, {kGreen, kWhite, kRed, kBlue}},
        {"turned 180", 180, 1, 1, 25, 25, {kWhite, kBlue, kGreen, kRed}},
        {"mirrored left-right", 0, -1, 1, 25, 25, {kGreen, kRed, kWhite, kBlue}},
        {"mirrored top-bottom", 0, 1, -1, 25, 25, {kBlue, kWhite, kRed, kGreen}},
        {"both mirrors", 0, -1, -1, 25, 25, {kWhite, kBlue, kGreen, kRed}},
        {"mirrored and turned", 90, -1, 1, 25, 25, {kWhite, kGreen, kBlue, kRed}},
        {"doubled", 0, 2, 2, 50, 50, {kRed, kGreen, kBlue, kWhite}},
        // Stretched to 200 x 50, then stood up: 50 wide and 200 tall.
        {"stretched and turned", 90, 2, 0.5f, 12.5f, 50, {kBlue, kRed, kWhite, kGreen}},
    };
    auto sprite = quadrantSprite();
    sprite->setPosition(400, 640);  // frame centre (400, 640) too
    scene().addChild(sprite);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sprite->setRotation(c.rotation);
        sprite->setScaleX(c.scaleX);
        sprite->setScaleY(c.scaleY);
        const int x0 = int(400 - c.dx), x1 = int(400 + c.dx), y0 = int(640 - c.dy), y1 = int(640 + c.dy);
        const int at[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
        for (int q = 0; q < 4; ++q) {
            const Color4 got = framePixel(at[q][0], at[q][1]);
            EXPECT_TRUE(sameColor(got, c.expected[q]))
                << "quadrant " << q << " at frame (" << at[q][0] << ", " << at[q][1] << "): " << describe(got);
        }
    }
}

TEST_F(RenderView, TheDesignAreaKeepsItsShapeInAFrameOfAnother) {
    // Half as wide, as tall: the design shows at half size, centred, with
    // bars above and below (frame rows 320..959 hold it).
    director().setView(engine::View::createOffscreen(400, 1280));
    ASSERT_EQ(director().view()->designSize(), (engine::Size{800, 1280}));
    ASSERT_EQ(director().view()->viewport(), (engine::PixelRect{0, 320, 400, 640}));
    auto sprite = quadrantSprite();
    sprite->setPosition(200, 300);  // covers engine x 150..250, y 250..350
    scene().addChild(sprite);
    auto below = engine::ColorLayer::create({0, 255, 0, 255});
    below->setContentSize({800, 100});  // engine y 0..100: frame rows 910..959
    scene().addChild(below, -1);

    Surface frame = grabFrame();
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->w, 400);
    ASSERT_EQ(frame->h, 1280);
    // Engine (175, 325) is the red top-left quadrant: frame (87, 797).
    EXPECT_TRUE(sameColor(pixelOf(frame.get(), 87, 797), kRed));
    EXPECT_TRUE(sameColor(pixelOf(frame.get(), 112, 822), kWhite));
    // The picture's edges: engine x 150 and y 250 are frame x 75 and row 835.
    EXPECT_TRUE(sameColor(pixelOf(frame.get(), 73, 820), kBlack));
    EXPECT_TRUE(sameColor(pixelOf(frame.get(), 77, 820), kBlue));
    EXPECT_TRUE(sameColor(pixelOf(frame.get(), 90, 833), kBlue));
    EXPECT_TRUE(sameColor(pixelOf(frame.get(), 90, 837), kBlack));
    // The design's bottom edge is the viewport's, not the frame's.
    EXPECT_TRUE(sameColor(pixelOf(frame.get(), 200, 958), kGreen));
    EXPECT_TRUE(sameColor(pixelOf(frame.get(), 200, 961), kBlack));
    EXPECT_TRUE(sameColor(pixelOf(frame.get(), 200, 100), kBlack));
    // Reading by engine point goes through the same mapping.
    expectPixel({175, 325}, kRed);
    expectPixel({400, 50}, kGreen);
}

TEST_F(RenderView, OpacityAndTintModulateThePicture) {
    auto parent = engine::Node::create();
    scene().addChild(parent);
    auto sprite = whiteSprite();
    sprite->setPosition(400, 640);
    parent->addChild(sprite);

    sprite->setOpacity(128);
    expectPixel({400, 640}, {128, 128, 128, 255});
    parent->setOpacity(128);  // opacity multiplies down the tree
    expectPixel({400, 640}, {64, 64, 64, 255});
    parent->setOpacity(255);
    sprite->setOpacity(255);
    sprite->setColor({255, 0, 0});
    expectPixel({400, 640}, kRed);
    sprite->setOpacity(0);
    expectPixel({400, 640}, kBlack);
}

TEST_F(RenderView, SkewedTransformDrawsTheTrueShape) {
    // A square turned 45 degrees inside a parent stretched 2x sideways is a
    // flat diamond (half-widths 141 and 71): no rectangle can draw it.
    auto parent = engine::Node::create();
    parent->setPosition(400, 640);
    parent->setScaleX(2);
    scene().addChild(parent);
    auto sprite = whiteSprite();
    sprite->setRotation(45);
    parent->addChild(sprite);

    expectPixel({400, 640}, kWhite);
    expectPixel({520, 640}, kWhite);
    expectPixel({400, 700}, kWhite);
    expectPixel({460, 690}, kBlack);
    expectPixel({400, 715}, kBlack);
    expectPixel({550, 640}, kBlack);
}

TEST_F(RenderView, ColorLayerFillsItsArea) {
    auto layer = engine::ColorLayer::create({0, 0, 255, 128});
    scene().addChild(layer);
    expectPixel({1, 1}, {0, 0, 128, 255});
    expectPixel({799, 1279}, {0, 0, 128, 255});

    // Turned about its bottom-left corner: a diamond from x 400 to 541.
    layer->setOpacity(255);
    layer->setContentSize({100, 100});
    layer->setPosition(400, 640);
    layer->setRotation(45);
    expectPixel({470, 640}, kBlue);
    expectPixel({410, 690}, kBlack);
    expectPixel({530, 600}, kBlack);
}

TEST_F(RenderView, ScreenshotIsAPngOfTheFrame) {
    auto layer = engine::ColorLayer::create({0, 255, 0, 255});
    scene().addChild(layer);
    const std::string path = m_resources / "shot.png";
    ASSERT_TRUE(director().saveScreenshot(path));
    Surface shot(IMG_Load(path.c_str()));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->w, 800);
    EXPECT_EQ(shot->h, 1280);
    Surface rgba(SDL_ConvertSurfaceFormat(shot.get(), SDL_PIXELFORMAT_RGBA32, 0));
    EXPECT_TRUE(sameColor(pixelOf(rgba.get(), 400, 640), kGreen));

    EXPECT_FALSE(director().saveScreenshot(m_resources / "no-such-folder/shot.png"));
}

TEST_F(RenderView, PixelsOutsideTheDesignAreaAreNone) {
    EXPECT_TRUE(director().readPixel({0, 0}).has_value());
    EXPECT_TRUE(director().readPixel({800, 1280}).has_value());
    EXPECT_FALSE(director().readPixel({-1, 10}).has_value());
    EXPECT_FALSE(director().readPixel({10, 1281}).has_value());
}

TEST(RenderViewMapping, WindowPixelsToEngineCoordinates) {
    auto view = engine::View::createOffscreen(400, 640);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isOffscreen());
    view->setDesignResolution({800, 1280});
    EXPECT_EQ(view->windowToEngine(0, 0), (Vec2{0, 1280}));
    EXPECT_EQ(view->windowToEngine(400, 640), (Vec2{800, 0}));
    EXPECT_EQ(view->windowToEngine(100, 160), (Vec2{200, 960}));
    // A senseless design size is refused and the last one kept.
    view->setDesignResolution({0, 1280});
    EXPECT_EQ(view->designSize(), (engine::Size{800, 1280}));
    EXPECT_EQ(engine::View::createOffscreen(0, 10), nullptr);
}

}  // namespace
