// One-colour pictures take their fade and tint into their own pixels: they
// must land exactly where and as the same picture drawn with modulation
// would, turned, scaled, tinted and translucent alike.
#include <gtest/gtest.h>

#include "engine/sprite.h"
#include "engine/texture_cache.h"
#include "render_support.h"

namespace {

using namespace render_test;
using engine::Vec2;

class RenderUniform : public RenderFixture {};

TEST_F(RenderUniform, AOneColourPictureDrawsLikeAnyOther) {
    writeSolid("shade.png", 100, 60, {0, 0, 0, 255});
    // The same size with one pixel off: drawn as a texture.
    writePicture("almost.png", 100, 60, [](SDL_Surface* s) {
        fill(s, {0, 0, 100, 60}, {0, 0, 0, 255});
        fill(s, {0, 0, 1, 1}, {1, 0, 0, 255});
    });
    writeSolid("floor.png", 800, 1280, {200, 200, 200, 255});
    auto floor = engine::Sprite::create("floor.png");
    floor->setPosition(400, 640);
    scene().addChild(floor);

    auto shade = engine::Sprite::create("shade.png");
    auto almost = engine::Sprite::create("almost.png");
    ASSERT_TRUE(shade->texture() && shade->texture()->uniformColor());
    EXPECT_FALSE(almost->texture()->uniformColor());
    for (auto* s : {shade.get(), almost.get()}) {
        s->setRotation(90);
        s->setScale(2);
        s->setOpacity(100);
        scene().addChild(engine::RefPtr<engine::Node>(s));
    }
    shade->setPosition(200, 640);
    almost->setPosition(600, 640);
    auto frame = grabFrame();
    ASSERT_TRUE(frame);
    // Turned, each is 120 wide and 200 tall around its centre: frame rows 540..740.
    for (int dy : {-95, 0, 95}) {
        const auto a = pixelOf(frame.get(), 200, 640 + dy), b = pixelOf(frame.get(), 600, 640 + dy);
        EXPECT_TRUE(sameColor(a, b)) << dy << " " << describe(a) << " vs " << describe(b);
        EXPECT_TRUE(sameColor(a, {122, 122, 122, 255}, 3)) << describe(a);
    }
    for (int dx : {-65, 65}) EXPECT_TRUE(sameColor(pixelOf(frame.get(), 200 + dx, 640), {200, 200, 200, 255}));
    for (int dy : {-105, 105}) EXPECT_TRUE(sameColor(pixelOf(frame.get(), 200, 640 + dy), {200, 200, 200, 255}));

    // Two sprites of one picture at two opacities in one frame each show their own.
    auto lighter = engine::Sprite::create("shade.png");
    lighter->setOpacity(200);
    lighter->setPosition(400, 1000);
    scene().addChild(lighter);
    frame = grabFrame();
    EXPECT_TRUE(sameColor(pixelOf(frame.get(), 200, 640), {122, 122, 122, 255}, 3));
    EXPECT_TRUE(sameColor(pixelOf(frame.get(), 400, 280), {43, 43, 43, 255}, 3)) << describe(pixelOf(frame.get(), 400, 280));

    // A tint multiplies its colour as it does a picture's.
    writeSolid("white.png", 50, 50, kWhite);
    auto white = engine::Sprite::create("white.png");
    white->setColor({0, 255, 0});
    white->setPosition(400, 200);
    scene().addChild(white);
    frame = grabFrame();
    EXPECT_TRUE(sameColor(pixelOf(frame.get(), 400, 1080), kGreen));
}

}  // namespace
