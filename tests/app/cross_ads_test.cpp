// The cross-promotion screen: when its pictures count as ready, the slide-in
// and the one pulsing tile, and every way out to the loading screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/splash_scene.h"
#include "data/game_data.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/input.h"
#include "engine/menu.h"
#include "engine/random.h"
#include "engine_fixture.h"
#include "screens/cross_ads.h"

namespace {

namespace fs = std::filesystem;

// Runs the screen on the bare engine, without the application delegate, so SetUp itself supplies
// the resolution, frame rate, search paths and next scene that the screen needs.
class CrossAdsTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        director().setDesignResolution(800, 1280);
        // At 60 frames a second the frame counts below read as time: stepFrames(60) is one second.
        director().setFrameInterval(1.0 / 60.0);
        gameData::resetForTests();
        promotion = fs::path(director().files().resourceRoot()) / "promotion";
        // The packaged promotion folder comes first in the search path, so crossad1.png to
        // crossad4.png are found there.
        director().files().setSearchPaths({promotion.string(), "ads1", "gfx", "fonts"});
        // The screen gets its successor through this static hook. Tests may swap it, and TearDown
        // clears it because it would outlive the test.
        CrossAds::loadingScene = [] { return SplashScene::scene(); };
    }
    void TearDown() override {
        CrossAds::loadingScene = nullptr;
        EngineFixture::TearDown();
        gameData::resetForTests();
    }
    // A new screen running (after one frame when it replaces another).
    CrossAds* open() {
        // The first scene runs at once, but a replacement only takes over during the next frame,
        // hence the step in the other branch.
        if (director().sceneCount() == 0) {
            director().runWithScene(CrossAds::scene());
        } else {
            director().replaceScene(CrossAds::scene());
            stepFrames(1);
        }
        return screen();
    }
    CrossAds* screen() { return first<CrossAds>(); }
    // Null when no scene runs, when it is empty or when its first child is of another type, so the
    // tests also use it to ask which screen is showing.
    template <class T>
    T* first() {
        auto* scene = director().runningScene();
        if (!scene || scene->childCount() == 0) return nullptr;
        return dynamic_cast<T*>(scene->children().front().get());
    }
    // Looks through the items of each menu on the screen. The tag alone doesn't decide: the item's
    // picture must also be a crossad file.
    engine::MenuItemImage* tile(int tag) {
        CrossAds* ads = screen();
        if (ads == nullptr) return nullptr;
        for (const auto& menu : ads->children())
            for (const auto& child : menu->children())
                if (auto* item = dynamic_cast<engine::MenuItemImage*>(child.get()); item && item->tag() == tag &&
                                                                                    item->normalFile().starts_with("crossad"))
                    return item;
        return nullptr;
    }
    fs::path promotion;
};

TEST_F(CrossAdsTest, ReadyOnlyWhenAllFourTilesCanBeFound) {
    ASSERT_TRUE(fs::exists(promotion / "crossad1.png")) << "the build packages the promotion pictures";
    EXPECT_TRUE(CrossAds::isAdready());
    // Each tile is left out in turn: the folder partial2, for example, holds crossad1, crossad3
    // and crossad4.
    for (int missing = 1; missing <= 4; ++missing) {
        // A folder with every tile but one, first in the search path.
        const fs::path partial = dataDir() / ("partial" + std::to_string(missing));
        fs::create_directories(partial);
        for (int i = 1; i <= 4; ++i)
            if (i != missing)
                fs::copy_file(promotion / ("crossad" + std::to_string(i) + ".png"),
                              partial / ("crossad" + std::to_string(i) + ".png"));
        // Replaces the whole list, promotion folder included, otherwise the missing tile would
        // still be found there.
        director().files().setSearchPaths({partial.string(), "ads1", "gfx", "fonts"});
        EXPECT_FALSE(CrossAds::isAdready()) << "without crossad" << missing;
    }
    director().files().setSearchPaths({"", "ads1", "gfx", "fonts"});  // a host without the pictures
    EXPECT_FALSE(CrossAds::isAdready());
}

TEST_F(CrossAdsTest, TilesSlideHomeThenOneOfThemPulses) {
    std::set<int> pulsing;
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u}) {
        // Seeded before the screen is made, so each pass repeats exactly from run to run.
        director().random().seed(seed);
        auto* ads = open();
        ASSERT_NE(ads, nullptr);
        stepFrames(1);
        // Home positions by the corner rule; tiles 3 and 4 start lower by 300.
        auto* three = tile(3);
        ASSERT_NE(three, nullptr);
        EXPECT_FLOAT_EQ(three->scale(), 0.98f);
        EXPECT_FLOAT_EQ(three->rotation(), 90.f);
        const engine::Size s = three->contentSize();
        // The tile's top-left corner belongs 50 from the left and 930 from the top, while y counts
        // upwards from the bottom. A tile 200 wide and 100 high would have its centre at (150,
        // 300).
        const engine::Vec2 home{50 + s.width / 2, 1280 - (930 + s.height / 2)};
        // The tolerance of 20 allows for the distance already covered in the first frames.
        EXPECT_NEAR(three->position().x, home.x - 400, 20) << "starts off to the left";
        EXPECT_NEAR(three->position().y, home.y - 300, 20);
        stepFrames(60);
        // Compared exactly: the slide must end on the home position, not near it.
        EXPECT_EQ(three->position(), home);
        // From 1.2 s on exactly one tile grows and shrinks.
        stepFrames(12 + 30);
        // On the first pass 1 + 60 + 12 + 30 = 103 frames have run, about 1.7 s, so the pulse is
        // half a second old and the tile clearly larger.
        int grown = 0;
        for (int t = 1; t <= 4; ++t) {
            auto* item = tile(t);
            ASSERT_NE(item, nullptr);
            // 0.99 lies just above the resting scale of 0.98, so a tile at rest isn't counted.
            if (item->scale() > 0.99f) {
                ++grown;
                pulsing.insert(t);
                EXPECT_EQ(item, ads->highlightedAd.get());
            }
        }
        EXPECT_EQ(grown, 1) << "seed " << seed;
    }
    // Fails if all ten seeds picked the same tile.
    EXPECT_GT(pulsing.size(), 1u) << "the pulsing tile varies";
}

TEST_F(CrossAdsTest, BackKeyDuringTheSlideInGoesToTheLoadingScreenAtOnce) {
    ASSERT_NE(open(), nullptr);
    // Well inside the slide-in, which the test above gives about a second.
    stepFrames(10);
    director().queueInput(engine::KeyEvent{.pressed = true, .code = engine::kKeyBack});
    director().queueInput(engine::KeyEvent{.pressed = false, .code = engine::kKeyBack});
    stepFrames(1);
    EXPECT_NE(first<SplashScene>(), nullptr);
    // One scene means the loading screen replaced this one and wasn't stacked on top of it.
    EXPECT_EQ(director().sceneCount(), 1u);
}

TEST_F(CrossAdsTest, ThePictureAndTheCloseButtonLeaveTilesDoNot) {
    struct Case {
        engine::Vec2 at;
        bool leaves;
    };
    for (const Case& c : {Case{{400, 1000}, true}, Case{{770, 1260}, true}, Case{{200, 480}, false}}) {
        // A new screen for each case, since a case that leaves ends on the loading screen.
        ASSERT_NE(open(), nullptr);
        // Past the end of the slide-in, so the tiles are at home when the tap lands.
        stepFrames(70);
        tap(c.at);
        stepFrames(1);
        EXPECT_EQ(first<SplashScene>() != nullptr, c.leaves) << c.at.x << ", " << c.at.y;
        EXPECT_EQ(director().sceneCount(), 1u);
    }
}

TEST_F(CrossAdsTest, LeavingTwiceInOneFrameMakesOneLoadingScreen) {
    auto* ads = open();
    ASSERT_NE(ads, nullptr);
    stepFrames(1);
    int made = 0;
    // Replaces the fixture's hook with one that counts how often a loading screen is made.
    CrossAds::loadingScene = [&made] {
        ++made;
        return SplashScene::scene();
    };
    // Both calls come before any frame runs, so the first replacement is still pending when the
    // second arrives.
    ads->gotoGameScreen(nullptr);
    ads->gotoGameScreen(nullptr);
    stepFrames(1);
    // The count is what matters: two replacements in a row would also end on a loading screen.
    EXPECT_EQ(made, 1);
    EXPECT_NE(first<SplashScene>(), nullptr);
}

}  // namespace
