// Breaking lines and scoring through real drops: rows before columns, the
// fly-away of a broken line, points, XP and best score, all stored at once.
#include <gtest/gtest.h>

#include <algorithm>

#include "data/game_data.h"
#include "engine/label.h"
#include "engine/user_default.h"
#include "game_fixture.h"

namespace {

// Looks at direct children only, so a label nested deeper is not found. The cast gives null for
// other node types, and a label whose tag is zero or above is left out.
std::vector<std::string> bubbleTexts(HelloWorld& screen) {
    std::vector<std::string> texts;
    for (const auto& child : screen.children()) {
        auto* label = dynamic_cast<engine::BMLabel*>(child.get());
        if (label && label->tag() < 0) texts.push_back(label->string());
    }
    return texts;
}

int count(const std::vector<std::string>& texts, const std::string& text) {
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

}  // namespace

using Lines = GameFixture;

TEST_F(Lines, CrossOnACrossingRowAndColumnBreaksOnlyTheRow) {
    // Row 4 lacks columns 3 to 5 and column 4 lacks rows 3 to 5. A cross with its box at (3, 3)
    // fills (3, 4), (4, 3), (4, 4), (4, 5) and (5, 4), which completes both lines with one drop.
    HelloWorld* screen = startFrom({"....p....", "....p....", "....p....", ".........", "ppp...ppp", ".........",
                                    "....p....", "....p....", "....p...."},
                                   {0, 4});
    ASSERT_NE(screen, nullptr);
    drop(0, {3, 3});

    auto board = boardOf(*screen);
    EXPECT_EQ(board[4], ".........");
    int column = 0;
    for (int i = 0; i < 9; ++i) column += board[i][4] != '.' ? 1 : 0;
    EXPECT_EQ(column, 8) << "the column keeps its other eight blocks";
    // 5 points for the placed blocks plus 10 for the row make 15, and XP is 0.75 of that, 11.25. A
    // broken column would have added another 10.
    EXPECT_EQ(store().getInt("sessionscore"), 15);
    EXPECT_DOUBLE_EQ(store().getDouble("xppoints"), 11.25);
    const auto bubbles = bubbleTexts(*screen);
    EXPECT_EQ(count(bubbles, "5"), 1);
    EXPECT_EQ(count(bubbles, "10"), 1);
}

TEST_F(Lines, BrokenLinesFlyOffScreenKeepingTheirShape) {
    struct Case {
        const char* what;
        std::vector<std::string> board;
        int type;
        game::CellPos target;
        bool row;  // a row flies sideways, a column up or down
    };
    const Case cases[] = {
        {"row with a bar of three", {"...pppppp"}, 2, {0, 0}, true},
        {"column with a vertical bar of three", {"", "", "", "........p", "........p", "........p", "........p",
                                                 "........p", "........p"},
         1, {0, 8}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // gtest calls SetUp once per test, not once per table entry, so the loop repeats the pair
        // by hand. The first TearDown ends gtest's own SetUp, and gtest's final TearDown ends the
        // last one here.
        TearDown();
        SetUp();
        HelloWorld* screen = startFrom(c.board, {c.type, 4});
        ASSERT_NE(screen, nullptr);
        drop(0, c.target);
        EXPECT_EQ(store().getInt("sessionscore"), 13);
        EXPECT_DOUBLE_EQ(store().getDouble("xppoints"), 9.75);
        for (const auto& row : boardOf(*screen)) EXPECT_EQ(row, ".........") << "the board is empty at once";

        // Weak references let the last loop see that the nodes are gone; raw pointers would dangle
        // by then.
        std::vector<engine::WeakRef<engine::Node>> flying;
        for (auto* node : nodesWithTag(screen, game::tags::kFlyingBlock)) flying.emplace_back(node);
        ASSERT_EQ(flying.size(), 9u);
        // 0.2 s of shrinking, then 0.5 s of flight: one frame before its end
        // every block is already off the 800 × 1280 screen.
        frames(40);
        std::vector<float> along;
        for (auto& f : flying) {
            ASSERT_TRUE(f);
            const auto p = f->position();
            EXPECT_TRUE(p.x < 0 || p.x > 800 || p.y < 0 || p.y > 1280) << p.x << "," << p.y;
            // The coordinate across the flight must not change: 1037.5 is the centre height of row
            // 0 and 699.5 the centre of column 8.
            EXPECT_NEAR(c.row ? p.y : p.x, c.row ? 1037.5f : 699.5f, 1.f);
            along.push_back(c.row ? p.x : p.y);
        }
        // Sorting makes the gaps independent of the order in which the nodes were found.
        // Neighbours still 75 apart, the cell pitch, show that the line moved as one.
        std::sort(along.begin(), along.end());
        for (size_t k = 1; k < along.size(); ++k) EXPECT_NEAR(along[k] - along[k - 1], 75.f, 0.01f);
        frames(2);  // past 0.7 s
        for (auto& f : flying) EXPECT_FALSE(f) << "a flying block outlived its flight";
    }
}

TEST_F(Lines, TwoRowsAtOnceScoreEachWithItsBubble) {
    // Rows 7 and 8 lack only column 0, so a vertical bar at rows 6 to 8 completes both: 3 for the
    // blocks and 10 for each row, 23 in all.
    HelloWorld* screen = startFrom({"", "", "", "", "", "", "", ".pppppppp", ".pppppppp"}, {1, 4});
    ASSERT_NE(screen, nullptr);
    drop(0, {6, 0});
    EXPECT_EQ(store().getInt("sessionscore"), 23);
    const auto bubbles = bubbleTexts(*screen);
    EXPECT_EQ(count(bubbles, "3"), 1);
    EXPECT_EQ(count(bubbles, "10"), 2);
    auto board = boardOf(*screen);
    // The bar's top block stays; restored pieces continue the colour rotation
    // after the three made at creation, so the bar is green.
    EXPECT_EQ(board[6][0], 'g');
    EXPECT_EQ(board[7], ".........");
    EXPECT_EQ(board[8], ".........");
    frames(10);
    EXPECT_EQ(alive(screen->scoreLabel).string(), "23");
}

TEST_F(Lines, BestScoreFollowsTheScoreAndAllThreeAreStored) {
    store().setInt("bestscore", 100);
    store().setInt("sessionscore", 97);
    store().setDouble("xppoints", 1.0);
    HelloWorld* screen = startFrom({}, {0, 2});
    ASSERT_NE(screen, nullptr);
    // The cross adds 5: 97 becomes 102 and passes the best of 100, while XP grows by 3.75 to 4.75,
    // which the label shows rounded as 5.
    drop(0, {0, 0});
    EXPECT_EQ(store().getInt("sessionscore"), 102);
    EXPECT_EQ(store().getInt("bestscore"), 102);
    EXPECT_DOUBLE_EQ(store().getDouble("xppoints"), 4.75);
    EXPECT_EQ(alive(screen->bestLabel).string(), "102");
    EXPECT_EQ(alive(screen->xpLabel).string(), "5");

    store().setInt("bestscore", 500);
    // The game data object holds its own best score beside the stored one, so both are raised to
    // 500. The next drop, now of the bar of three, brings only 105 and must leave that record
    // alone.
    gameData::getData()->bestscore = 500;
    drop(0, {5, 5});
    EXPECT_EQ(store().getInt("sessionscore"), 105);
    EXPECT_EQ(store().getInt("bestscore"), 500);
}
