// The screen base's timed effects, frame by frame on the virtual clock: the
// TTF counting label, the coin burst, snow and the sweep.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/label.h"
#include "engine/random.h"
#include "engine_fixture.h"
#include "ui/graphics_base.h"

namespace {

using engine::Vec2;

// Starts effects on a screen inside a running scene and reads its labels and sprites after a
// counted number of frames. The fixture sets 60 frames a second, so 0.3 s is 18 frames and a test
// can name the frame on which something must happen. Heights given to the screen count from the
// top, while node positions count from the bottom of a design 1280 high. The fixture holds
// references to scene and screen, which have to go before the director does.
class EffectsScreen : public GraphicsBase {
public:
    bool init() override { return initBase(); }
};

class EffectsTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        director().setDesignResolution(800, 1280);
        director().setFrameInterval(1.0 / 60.0);
        auto& files = director().files();
        files.setSearchPaths({"gfx", "fonts"});
        // Registered before the screen is made, so the name is known by the time labels are
        // created.
        engine::registerFontName("Arial Bold", files.fullPathFor("fonts/LiberationSans-Bold.ttf"));
        scene = engine::Scene::create();
        screen = engine::makeRef<EffectsScreen>();
        ASSERT_TRUE(screen->init());
        scene->addChild(screen);
        director().runWithScene(scene);
    }
    void TearDown() override {
        // The base destroys the director, so the references held here are dropped first.
        screen.reset();
        scene.reset();
        EngineFixture::TearDown();
    }
    // The screen's children drawing `texture`.
    std::vector<engine::Node*> showing(const std::string& texture) {
        // The pointers are borrowed from the screen's children and become stale once a child is
        // removed, so the tests ask again after stepping.
        std::vector<engine::Node*> out;
        for (const auto& c : screen->children())
            if (c->info().texture == texture) out.push_back(c.get());
        return out;
    }
    engine::RefPtr<engine::Scene> scene;
    engine::RefPtr<EffectsScreen> screen;
};

TEST_F(EffectsTest, TtfCountRunsUpFromZeroWhateverTheLabelShowed) {
    auto* label = screen->addLabel(400, 100, "57", 26);
    screen->updateLabelText1(label, 100, 10);
    // The first value, 10, is shown by the call itself, before a frame has passed. Nine frames
    // then lead from 20 to 100, and the tenth leaves 100 standing.
    std::vector<std::string> shown{label->string()};
    for (int f = 0; f < 10; ++f) {
        stepFrames(1);
        shown.push_back(label->string());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"10", "20", "30", "40", "50", "60", "70", "80", "90", "100", "100"}));
    EXPECT_FALSE(screen->isScheduled("updateLabel1"));

    // A target of 0 counts nothing; steps of 0 show the target at once instead of never ending.
    screen->updateLabelText1(label, 0, 10);
    EXPECT_FALSE(screen->isScheduled("updateLabel1"));
    screen->updateLabelText1(label, 40, 0);
    EXPECT_EQ(label->string(), "40");
    EXPECT_FALSE(screen->isScheduled("updateLabel1"));
}

TEST_F(EffectsTest, CoinBurstCountsThenThrowsThirtyCoins) {
    screen->showStarBurstIncrement(400, 500, "BONUS", 26, 1000);
    auto* number = screen->burstCountLabel.get();
    auto* caption = screen->burstCaption.get();
    ASSERT_TRUE(number && caption);
    EXPECT_EQ(number->string(), "0");
    // The given height 500 is measured from the top: the caption sits 50 above it and the number
    // 80 below, which is 830 and 700 from the bottom.
    EXPECT_EQ(caption->position(), (Vec2{400, 1280 - 450}));
    EXPECT_EQ(number->position(), (Vec2{400, 1280 - 580}));
    std::vector<std::string> counted;
    for (int f = 0; f < 7; ++f) {
        stepFrames(1);
        counted.push_back(number->string());
        // The coins appear in the same frame in which the count reaches its target, the seventh.
        EXPECT_EQ(showing("coin.png").size(), f < 6 ? 0u : 30u) << "frame " << f + 1;
    }
    // The count climbs by 150. Six steps make 900, and a seventh would make 1050, so the target of
    // 1000 is shown instead.
    EXPECT_EQ(counted, (std::vector<std::string>{"150", "300", "450", "600", "750", "900", "1000"}));
    ASSERT_EQ(screen->starList.size(), 30u);
    // Placed by the corner rule at the area's centre.
    auto* second = screen->starList[1]->sprite.get();
    ASSERT_NE(second, nullptr);
    const engine::Size c = second->contentSize();
    // The sprite's corner, not its middle, lies at the centre (400, 640), so its position is half
    // a width to the right and half a height down.
    const Vec2 home{400 + c.width / 2, 640 - c.height / 2};
    for (const auto& star : screen->starList) EXPECT_EQ(star->sprite->position(), home);

    // 0.3 s later they fly out for 1.0 s, then they are gone and the labels hidden.
    stepFrames(17);
    EXPECT_EQ(second->position(), home) << "still waiting";
    stepFrames(2);
    EXPECT_NE(second->position(), home) << "on its way";
    // The wait and the flight take 18 + 60 = 78 frames; this step brings the total to 17 + 2 + 61
    // = 80, just past the end.
    stepFrames(61);
    EXPECT_TRUE(showing("coin.png").empty());
    EXPECT_FALSE(number->isVisible());
    EXPECT_FALSE(caption->isVisible());

    // A new burst replaces the old labels.
    engine::WeakRef<engine::BMLabel> oldNumber(number);
    screen->showStarBurstIncrement(400, 500, "AGAIN", 26, 300);
    stepFrames(1);
    EXPECT_FALSE(oldNumber);
    ASSERT_TRUE(screen->burstCountLabel);
    EXPECT_EQ(screen->burstCountLabel->string(), "150");
}

TEST_F(EffectsTest, CoinsFlyAlongEighteenRadianSteps) {
    screen->showStarBurstIncrement(400, 500, "", 26, 100);
    // The target of 100 is below one step of 150, so the count is over in a single frame.
    stepFrames(1 + 18 + 30);  // the count, the wait, half the flight
    for (size_t k : {0u, 1u, 7u, 29u}) {
        // Coin 1 flies at 18 radians, where the cosine is about 0.66 and the sine about -0.75:
        // halfway out it is some 231 to the right and 263 down.
        const double a = 18.0 * static_cast<double>(k);
        auto* coin = screen->starList[k]->sprite.get();
        ASSERT_NE(coin, nullptr);
        const engine::Size c = coin->contentSize();
        EXPECT_NEAR(coin->position().x, 400 + c.width / 2 + 350 * std::cos(a), 20) << k;
        EXPECT_NEAR(coin->position().y, 640 - c.height / 2 + 350 * std::sin(a), 20) << k;
        EXPECT_EQ(coin->localZOrder(), 1000);
    }
}

TEST_F(EffectsTest, SnowFallsFreezesAndIsSweptInBatches) {
    screen->stopSnowFalling();  // before any snow: nothing to stop, nothing breaks
    EXPECT_FALSE(screen->snowFlakes);

    director().random().seed(99);
    // A second generator with the same seed repeats the director's draws, so the test can work out
    // the flakes in advance. Another draw from the director's generator in between would shift the
    // sequence.
    engine::Random replay(99);
    screen->showSnowFlakes();
    stepFrames(59);
    EXPECT_TRUE(showing("snow/snow1.png").empty() && screen->snowFlakes->empty()) << "the first tick is at 1 s";
    stepFrames(1);
    size_t expected = 0;
    std::vector<float> xs;
    for (int i = 0; i < 4; ++i) {
        // The first of a flake's three draws is not needed here but must be taken, or the two
        // after it would be out of step.
        replay.next();
        const uint32_t r2 = replay.next(), r3 = replay.next();
        // A third draw divisible by 1280 yields no flake, so a tick may add fewer than four.
        if (r3 % 1280 == 0) continue;
        ++expected;
        xs.push_back(static_cast<float>(r2 % 800));
    }
    ASSERT_EQ(screen->snowFlakes->size(), expected);
    for (size_t i = 0; i < expected; ++i) {
        auto* flake = (*screen->snowFlakes)[i].get();
        ASSERT_NE(flake, nullptr);
        EXPECT_NEAR(flake->position().x, xs[i] + flake->contentSize().width / 2, 1) << "by the corner rule";
        EXPECT_GT(flake->position().y, 1280) << "starts above the top";
        EXPECT_FLOAT_EQ(flake->scale(), 0.4f);
    }
    // 12 s later the first ones have landed and stopped turning.
    stepFrames(12 * 60);
    auto* first = (*screen->snowFlakes)[0].get();
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->position().y, 0);
    EXPECT_EQ(first->runningActionCount(), 0u);
    // 60 + 720 frames are 13 s, so 13 ticks of at most four flakes.
    EXPECT_LE(screen->snowFlakes->size(), 13u * 4u);
    // The 51st tick sweeps the landed ones away; the falling stay.
    engine::WeakRef<engine::Sprite> landed(first);
    // Thirteen seconds have passed; 38 more reach the tick at 51 s.
    stepFrames((51 - 13) * 60);
    EXPECT_FALSE(landed);
    for (const auto& ref : *screen->snowFlakes) {
        // The sweep must also drop the entries of removed flakes, or an empty reference would be
        // met here.
        ASSERT_TRUE(ref);
        EXPECT_GT(ref.get()->position().y, 0);
    }

    screen->stopSnowFalling();
    const size_t frozen = screen->snowFlakes->size();
    ASSERT_GT(frozen, 0u);
    engine::Sprite* still = (*screen->snowFlakes)[0].get();
    ASSERT_NE(still, nullptr);
    const Vec2 at = still->position();
    // Two seconds would bring two more ticks if the timer still ran, and would move a flake that
    // was still falling.
    stepFrames(120);
    EXPECT_EQ(screen->snowFlakes->size(), frozen);
    EXPECT_EQ(still->position(), at);
}

TEST_F(EffectsTest, SweepLoopsThroughItsFourLegs) {
    auto* sprite = screen->addGraphics(100, 600, "coin.png");
    const float y0 = sprite->position().y;
    screen->animateGraphics1(sprite, 2.0f, 1.0f, 1);
    // The sweep places the sprite at its own starting x at once; the 100 it was added at plays no
    // part, while its height is kept.
    EXPECT_EQ(sprite->position(), (Vec2{-1440, y0}));
    stepFrames(120);
    EXPECT_NEAR(sprite->position().x, 1440, 1);
    EXPECT_NEAR(sprite->position().y, y0, 1);
    stepFrames(18);
    EXPECT_NEAR(sprite->position().y, -1280, 1);
    // One round is 120 + 18 + 36 = 174 frames, or 2.9 s.
    stepFrames(36);
    EXPECT_NEAR(sprite->position().x, -1440, 1);
    EXPECT_NEAR(sprite->position().y, y0, 1) << "back at the start, and round again";
    stepFrames(60);
    // Half of the 120-frame first leg from -1440 to 1440 ends at 0. A frame covers 2880 / 120 =
    // 24, so the tolerance of 30 allows for being one frame off.
    EXPECT_NEAR(sprite->position().x, 0, 30);

    auto* other = screen->addGraphics(100, 600, "coin.png");
    const Vec2 before = other->position();
    screen->animateGraphics1(other, 1.0f, 1.0f, 7);  // no such sweep
    stepFrames(30);
    EXPECT_EQ(other->position(), before);
}

}  // namespace
