// The bot through the real handlers: it finishes whole games, a new one from
// each game-over overlay, and a seeded run replays exactly.
#include <gtest/gtest.h>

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
