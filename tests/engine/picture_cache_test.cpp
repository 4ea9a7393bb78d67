// Decoded pictures below the texture cache: a screen opened again after its
// textures were purged decodes nothing; the cache stays within its budget,
// dropping the least recently used first, and keeps no oversized picture
// and no failure. Pictures decoded ahead on another thread are not decoded
// again, and a file found later in a folder searched first still wins.
#include <gtest/gtest.h>

#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/texture_cache.h"
#include "picture_cache.h"
#include "render_support.h"

using namespace render_test;

namespace {

class PictureCacheTest : public RenderFixture {
protected:
    // The colour a texture shows, drawn as a sprite filling the screen's middle.
    std::optional<engine::Color4> colourShown(const engine::RefPtr<engine::Texture>& texture) {
        auto sprite = engine::Sprite::createWithTexture(texture);
        sprite->setPosition(400, 640);
        sprite->setScale(10.f);
        scene().addChild(sprite);
        return director().readPixel({400, 640});
    }
};

TEST_F(PictureCacheTest, APurgedPictureComesBackWithoutDecoding) {
    writeSolid("a.png", 8, 4, kRed);
    auto& cache = director().textures();
    {
        auto first = cache.get("a.png");
        ASSERT_FALSE(first->isPlaceholder());
    }
    cache.purgeUnused();
    ASSERT_FALSE(cache.contains("a.png"));
    // The file changes on disk: a texture made again shows what was decoded before.
    writeSolid("a.png", 8, 4, kBlue);
    const auto pixel = colourShown(cache.get("a.png"));
    ASSERT_TRUE(pixel);
    EXPECT_TRUE(sameColor(*pixel, kRed));
}

TEST_F(PictureCacheTest, StaysWithinItsBudgetLeastRecentlyUsedFirst) {
    // 16 × 16 RGBA pictures: 1 KiB each; a budget of 4 KiB holds four.
    const std::string a = writeSolid("a.png", 16, 16, kRed), b = writeSolid("b.png", 16, 16, kGreen),
                      c = writeSolid("c.png", 16, 16, kBlue), d = writeSolid("d.png", 16, 16, kWhite),
                      e = writeSolid("e.png", 16, 16, kRed), big = writeSolid("big.png", 40, 40, kRed);
    constexpr size_t kBudget = 4 * 1024;
    engine::PictureCache pictures(kBudget);
    struct Step {
        std::string path;
        size_t decodes;  // after the load
        size_t kept;
    };
    const Step steps[] = {
        {a, 1, 1}, {b, 2, 2}, {c, 3, 3}, {d, 4, 4},
        {a, 4, 4},    // a hit, and a is now the most recently used
        {e, 5, 4},    // b goes
        {b, 6, 4},    // decoded again; c goes
        {a, 6, 4},
        {c, 7, 4},    // d goes
        {big, 8, 4},  // larger than a quarter of the budget: not kept
        {big, 9, 4},
        {std::string(m_resources / "missing.png"), 9, 4},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.path);
        const auto picture = pictures.load(s.path);
        EXPECT_EQ(picture == nullptr, s.path.find("missing") != std::string::npos);
        EXPECT_EQ(pictures.decodes(), s.decodes);
        EXPECT_EQ(pictures.size(), s.kept);
        EXPECT_LE(pictures.bytes(), kBudget);
    }
}

TEST_F(PictureCacheTest, PrefetchedPicturesAreNotDecodedAgain) {
    const std::string a = writeSolid("a.png", 16, 16, kRed), big = writeSolid("big.png", 40, 40, kGreen),
                      other = writeSolid("other.png", 16, 16, kBlue);
    engine::PictureCache pictures(4 * 1024);
    pictures.prefetch({a, big, std::string(m_resources / "missing.png")});
    struct Step {
        std::string path;
        bool found;
        size_t decodes;  // after the load
    };
    const Step steps[] = {
        {big, true, 2},     // waits for the thread, which decoded a and big
        {a, true, 2},
        {other, true, 3},   // not prefetched: decoded here
        {big, true, 4},     // too large to keep: the prefetched copy served once
        {std::string(m_resources / "missing.png"), false, 4},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.path);
        const auto picture = pictures.load(s.path);
        EXPECT_EQ(picture != nullptr, s.found);
        EXPECT_EQ(pictures.decodes(), s.decodes);
    }
}

TEST_F(PictureCacheTest, AFileFoundEarlierInTheSearchWinsOverTheOnePrefetched) {
    writeSolid("gfx/bg.png", 8, 8, kRed);
    writeSolid("gfx/spin.png", 8, 8, kGreen);
    director().files().setSearchPaths({"gfx"});
    director().prefetchPictures({"bg.png", "spin.png"});
    // The host's folder, known only later, has its own background.
    writeSolid("host/bg.png", 8, 8, kBlue);
    director().files().setSearchPaths({"host", "gfx"});
    for (const auto& [file, colour] : {std::pair{"bg.png", kBlue}, std::pair{"spin.png", kGreen}}) {
        SCOPED_TRACE(file);
        scene().removeAllChildren();
        const auto pixel = colourShown(director().textures().get(file));
        ASSERT_TRUE(pixel);
        EXPECT_TRUE(sameColor(*pixel, colour));
    }
}

}  // namespace
