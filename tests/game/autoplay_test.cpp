// The bot through the real handlers: it finishes whole games, a new one from
// each game-over overlay, and a seeded run replays exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/random.h"
#include "game/autoplay.h"
#include "game_fixture.h"

using Autoplay = GameFixture;

TEST_F(Autoplay, SeededGamesFinishAndReplayExactly) {
    auto run = [this] {
        startNewGame();
        return game::Autoplay(*m_director).play(3, nullptr);
    };
    const auto first = run();
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.games, 3);
    EXPECT_GT(first.moves, 3 * 10);
    TearDown();
    SetUp();
    const auto second = run();
    EXPECT_EQ(second.scores, first.scores);
    EXPECT_EQ(second.moves, first.moves);
}

// The same seeds give the same games on every processor the core is built
// for (x86-64, and arm64 and 32-bit ARM under qemu): a difference in integer
// sizes, char signedness or floating point would show as another score.
TEST_F(Autoplay, KnownSeedsGiveTheKnownScoresOnEveryProcessor) {
    struct Case {
        uint32_t seed;
        std::vector<int> scores;
    };
    const Case cases[] = {
        {1, {1676, 359, 260, 753}},
        {7, {885, 549, 480, 366}},
        {2024, {196, 613, 753, 200}},
    };
    for (const auto& c : cases) {
        m_director->random().seed(c.seed);
        startNewGame();
        const auto stats = game::Autoplay(*m_director).play(4, nullptr);
        ASSERT_TRUE(stats.ok) << "seed " << c.seed;
        EXPECT_EQ(stats.scores, c.scores) << "seed " << c.seed;
        TearDown();
        SetUp();
    }
}
