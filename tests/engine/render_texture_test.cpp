// Pictures: the cache shares and purges textures, a missing or broken file
// becomes a logged placeholder, nine-slices keep their corners, and a
// texture that outlives its view is harmless.
#include <gtest/gtest.h>

#include "engine/director.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/texture_cache.h"
#include "render_support.h"

using engine::Color4;
using namespace render_test;

namespace {

using RenderTexture = RenderFixture;

TEST_F(RenderTexture, CacheSharesAndPurgesOnlyUnusedTextures) {
    writeSolid("a.png", 8, 4, kRed);
    auto& cache = director().textures();
    auto held = cache.get("a.png");
    EXPECT_EQ(cache.get("a.png"), held);
    EXPECT_EQ(held->size(), (engine::Size{8, 4}));
    EXPECT_FALSE(held->isPlaceholder());
    EXPECT_EQ(held->file(), "a.png");
    // Opaque pictures may skip blending; one translucent pixel forbids it.
    EXPECT_TRUE(held->isOpaque());
    writePicture("b.png", 8, 4, [](SDL_Surface* s) {
        fill(s, {0, 0, 8, 4}, kGreen);
        fill(s, {7, 3, 1, 1}, {0, 255, 0, 254});
    });
    EXPECT_FALSE(cache.get("b.png")->isOpaque());
    ASSERT_EQ(cache.size(), 2u);

    cache.purgeUnused();
    EXPECT_TRUE(cache.contains("a.png"));
    EXPECT_FALSE(cache.contains("b.png"));
    held.reset();
    cache.purgeUnused();
    EXPECT_EQ(cache.size(), 0u);
}

struct BadPicture {
    const char* name;
    const char* bytes;  // null: no file at all
};

TEST_F(RenderTexture, MissingOrBrokenPictureIsALoggedPlaceholder) {
    const BadPicture cases[] = {
        {"missing-in-texture-test.png", nullptr},
        {"broken-in-texture-test.png", "\x89PNG\r\n\x1a\n but then nothing a decoder wants"},
        {"empty-in-texture-test.png", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes) testsupport::writeFile(m_resources.path() / c.name, c.bytes);
        LogRecorder log;
        auto first = engine::Sprite::create(c.name);
        auto second = engine::Sprite::create(c.name);
        ASSERT_TRUE(first && first->texture());
        EXPECT_TRUE(first->texture()->isPlaceholder());
        EXPECT_EQ(first->texture()->file(), c.name);
        EXPECT_EQ(first->contentSize(), (engine::Size{64, 64}));
        EXPECT_EQ(first->info().texture, c.name);
        EXPECT_EQ(log.count(std::string("missing picture: ") + c.name), 1);

        // It draws as the checker: magenta and black cells.
        first->setPosition(400, 640);
        scene().addChild(first);
        const Color4 a = framePixel(400 - 28, 640 - 28), b = framePixel(400 - 20, 640 - 28);
        EXPECT_TRUE(sameColor(a, {255, 0, 255, 255}) || sameColor(b, {255, 0, 255, 255}));
        EXPECT_TRUE(sameColor(a, kBlack) || sameColor(b, kBlack));
        first->removeFromParent();
    }
}

TEST_F(RenderTexture, NineSliceKeepsCornersAndStretchesTheMiddle) {
    // 30 x 30: a 10-pixel red frame around a green centre.
    writePicture("panel.png", 30, 30, [](SDL_Surface* s) {
        fill(s, {0, 0, 30, 30}, kRed);
        fill(s, {10, 10, 10, 10}, kGreen);
    });
    auto panel = engine::NineSlice::create("panel.png", {.left = 10, .top = 10, .right = 10, .bottom = 10});
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->contentSize(), (engine::Size{30, 30}));
    EXPECT_EQ(panel->info().kind, "NineSlice");
    panel->setContentSize({200, 100});
    panel->setPosition(400, 640);  // frame x 300..500, y 590..690
    scene().addChild(panel);

    EXPECT_TRUE(sameColor(framePixel(305, 595), kRed));  // corner
    EXPECT_TRUE(sameColor(framePixel(315, 600), kGreen));
    EXPECT_TRUE(sameColor(framePixel(400, 594), kRed));  // top edge keeps 10 rows
    EXPECT_TRUE(sameColor(framePixel(400, 601), kGreen));
    EXPECT_TRUE(sameColor(framePixel(495, 685), kRed));
    EXPECT_TRUE(sameColor(framePixel(488, 640), kGreen));
    EXPECT_TRUE(sameColor(framePixel(492, 640), kRed));

    // Smaller than two corners: the corners shrink, nothing spills out.
    panel->setContentSize({10, 10});
    EXPECT_TRUE(sameColor(framePixel(397, 637), kRed));
    EXPECT_TRUE(sameColor(framePixel(390, 640), kBlack));
}

TEST_F(RenderTexture, TextureOutlivingItsViewDrawsNothing) {
    writeSolid("kept.png", 16, 16, kWhite);
    auto kept = engine::Sprite::create("kept.png");
    ASSERT_NE(kept->texture()->handle(), nullptr);
    // The view (and its renderer) goes; the sprite still holds the texture.
    director().setView(engine::View::createOffscreen(800, 1280));
    EXPECT_EQ(kept->texture()->handle(), nullptr);
    EXPECT_EQ(kept->contentSize(), (engine::Size{16, 16}));
    kept->setPosition(400, 640);
    scene().addChild(kept);
    EXPECT_TRUE(sameColor(framePixel(400, 640), kBlack));
    // A fresh load through the new cache draws again.
    kept->setTexture("kept.png");
    EXPECT_TRUE(sameColor(framePixel(400, 640), kWhite));
    kept->removeFromParent();

    // Past the director itself, too (a test's locals die after it).
    restartDirector();
    EXPECT_EQ(kept->texture()->handle(), nullptr);
}

TEST_F(RenderTexture, SpriteFollowsItsTexture) {
    writeSolid("wide.png", 40, 10, kBlue);
    writeSolid("tall.png", 10, 40, kGreen);
    auto sprite = engine::Sprite::create("wide.png");
    EXPECT_EQ(sprite->contentSize(), (engine::Size{40, 10}));
    EXPECT_EQ(sprite->info().kind, "Sprite");
    sprite->setTexture("tall.png");
    EXPECT_EQ(sprite->contentSize(), (engine::Size{10, 40}));
    EXPECT_EQ(sprite->info().texture, "tall.png");
    sprite->setTexture(engine::RefPtr<engine::Texture>());
    EXPECT_EQ(sprite->contentSize(), (engine::Size{}));
    scene().addChild(sprite);
    EXPECT_TRUE(director().readPixel({400, 640}).has_value());  // draws nothing, no crash
}

}  // namespace
