// The game screen as a player meets it: creation and repaired records, the
// tray and its slide-in, picking up, the target rule through real touches,
// placing and returning a piece.
#include <gtest/gtest.h>

#include "data/game_data.h"
#include "engine/label.h"
#include "engine/notification_center.h"
#include "engine/sprite.h"
#include "engine/user_default.h"
#include "game/bot.h"
#include "game_fixture.h"

using engine::TouchPhase;

namespace {

const std::vector<std::string> kEmpty(9, ".........");

std::string labelText(const engine::WeakRef<engine::BMLabel>& label) {
    return label ? label->string() : std::string("<none>");
}

// Cells come row by row, left to right. Tests compare the result with ==, so their expected lists
// must use the same order.
std::vector<game::CellPos> occupied(HelloWorld& screen) {
    std::vector<game::CellPos> cells;
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j)
            if (screen.boardRows[i][j]->nState == 1) cells.push_back({i, j});
    return cells;
}

}  // namespace

using GameScreen = GameFixture;

TEST_F(GameScreen, NewGameShowsAnEmptyBoardAndThreeSlidingPieces) {
    store().setInt("bestscore", 120);
    store().setInt("sessionscore", 55);
    store().setDouble("xppoints", 12.75);
    // The backup holds three blocks and a cross on purpose: a new game that read it would show
    // them on the board or in the tray. The records are stored before the scene is created,
    // because its labels are checked against them straight away.
    store().setString("backup", saveText({"ppp"}, {0}));
    HelloWorld::nMode = 1;
    m_director->runWithScene(HelloWorld::scene());
    HelloWorld* screen = game();
    ASSERT_NE(screen, nullptr);

    // Mode 1 starts from 0 although 55 is stored, while the best score and XP carry over; 12.75 XP
    // is shown rounded, as 13.
    EXPECT_EQ(labelText(screen->scoreLabel), "0");
    EXPECT_EQ(labelText(screen->bestLabel), "120");
    EXPECT_EQ(labelText(screen->xpLabel), "13");
    EXPECT_TRUE(occupied(*screen).empty()) << "the saved game must not be read";
    EXPECT_EQ(cellPicture(*screen, 0, 0), "text-box-white.png");

    ASSERT_EQ(screen->trayPieces.size(), 3u);
    const char* colours[] = {"text-box-purple1.png", "text-box-blue1.png", "text-box-red1.png"};
    for (int k = 0; k < 3; ++k) {
        const auto& piece = *screen->trayPieces[k];
        EXPECT_EQ(piece.imageName, colours[k]);
        auto* layer = piece.pieceLayer.get();
        ASSERT_NE(layer, nullptr);
        // 1200 lies beyond the right edge of the 800 wide screen, so the pieces start out of
        // sight.
        EXPECT_FLOAT_EQ(layer->position().x, 1200.f) << "slides in from the right";
        EXPECT_FLOAT_EQ(layer->scale(), 0.75f);
    }
    frames(12);  // 0.2 s
    for (int k = 0; k < 3; ++k) {
        const auto& piece = *screen->trayPieces[k];
        const auto home = game::traySlotPosition(k, piece.shape);
        // Compared exactly: the slide must end on the slot position itself, with no rounding left
        // over from its steps.
        EXPECT_EQ(alive(piece.pieceLayer).position(), (engine::Vec2{home.x, home.y}));
    }
}

// A restore or a coin exchange on the online screens changes the XP points:
// the game screen below shows the record's value when it says so.
TEST_F(GameScreen, XpLineFollowsTheRecordAfterARestore) {
    HelloWorld::nMode = 1;
    m_director->runWithScene(HelloWorld::scene());
    HelloWorld* screen = game();
    ASSERT_NE(screen, nullptr);
    // Changes only the value in memory. The label has to take it over when the notice is posted,
    // without a new screen or another frame.
    gameData::getData()->xppoints = 4321;
    m_director->notifications().post("updateinventory", "ignored");
    EXPECT_EQ(labelText(screen->xpLabel), "4321");
}

TEST_F(GameScreen, RepairsColourNumbersOutOfRange) {
    struct Case {
        int theme, colour;
        const char* background;
        int savedTheme, savedColour;
        const char* blockOfRed;
    };
    // Themes 0 and 8 fall back to 1 while 7 is kept; colour set 3 falls back to 1 while 2 is kept.
    // Each number is repaired by itself: in the first case the theme changes and the colour set 2
    // stays.
    const Case cases[] = {
        {0, 2, "layer1.png", 1, 2, "text-box-red2.png"},
        {8, 3, "layer1.png", 1, 1, "text-box-red1.png"},
        {7, 1, "layer7.png", 7, 1, "text-box-red1.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "btheme " << c.theme << " bcolor " << c.colour);
        // Each case needs its own stored numbers in place before a screen is made, so the fixture
        // is restarted here instead of once per test.
        TearDown();
        SetUp();
        store().setInt("btheme", c.theme);
        store().setInt("bcolor", c.colour);
        HelloWorld* screen = startNewGame();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(HelloWorld::getBackgroundFile(), c.background);
        // The repaired numbers are also written back, so the store no longer holds the bad ones
        // after the screen has opened.
        EXPECT_EQ(store().getInt("btheme"), c.savedTheme);
        EXPECT_EQ(store().getInt("bcolor"), c.savedColour);
        EXPECT_EQ(screen->getBlockImage(2), c.blockOfRed);
        EXPECT_EQ(screen->getBlockImage(4), "");
    }
}

TEST_F(GameScreen, TargetRuleThroughTouches) {
    // Types: 4 horizontal bar of four, 5 vertical bar of four, 2 horizontal
    // bar of three, 0 cross. Cell (4, 4)'s picture is centred at (399.5, 737.5).
    const float cx = 399.5f, cy = 737.5f, pitch = 75.f;
    struct Case {
        const char* what;
        int type;
        float x, y;  // the lifted piece's centre
        std::vector<game::CellPos> lands;  // empty: nothing lights, the piece goes back
    };
    // For the bar of four centred at 399, the first block's centre is at 286.5: 37 from column 2
    // (249.5) and 38 from column 3 (324.5), so it starts in column 2. At 400 the distances swap
    // and it starts in column 3. The vertical bar does the same with rows: centred at 738, its top
    // block is at 850.5, nearer row 2 (887.5) than row 3 (812.5).
    const Case cases[] = {
        {"even width, centre just left of a cell centre", 4, cx - 0.5f, cy, {{4, 2}, {4, 3}, {4, 4}, {4, 5}}},
        {"even width, centre just right of it", 4, cx + 0.5f, cy, {{4, 3}, {4, 4}, {4, 5}, {4, 6}}},
        {"even height, centre just above a cell centre", 5, cx, cy + 0.5f, {{2, 4}, {3, 4}, {4, 4}, {5, 4}}},
        {"even height, centre just below it", 5, cx, cy - 0.5f, {{3, 4}, {4, 4}, {5, 4}, {6, 4}}},
        {"held far above the board", 2, cx, 1250.f, {{0, 3}, {0, 4}, {0, 5}}},
        {"below the board", 2, cx, cy - 4 * pitch - 40.f, {}},
        {"off the board to the left", 2, 20.f, cy, {}},
        {"cross sticking out on the right", 0, cx + 4 * pitch, cy, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        HelloWorld* screen = startFrom(kEmpty, {c.type});
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->trayPieces.size(), 1u);
        lift(0, c.x, c.y);
        // An empty cell under the held piece shows "text-box-white1.png" instead of the plain
        // white picture, so collecting that name gives the cells that light up.
        std::vector<game::CellPos> lit;
        for (int i = 0; i < 9; ++i)
            for (int j = 0; j < 9; ++j)
                if (cellPicture(*screen, i, j) == "text-box-white1.png") lit.push_back({i, j});
        EXPECT_EQ(lit, c.lands);
        release();
        // The same list is checked before and after the release: the piece must land exactly where
        // the light showed, and where nothing lit the board must stay empty.
        EXPECT_EQ(occupied(*screen), c.lands);
        for (int i = 0; i < 9; ++i)
            for (int j = 0; j < 9; ++j) EXPECT_NE(cellPicture(*screen, i, j), "text-box-white1.png");
    }
}

TEST_F(GameScreen, ReturnedPieceIsBackExactlyAsItWas) {
    // Row 4 is full except for its middle cell, so the cross finds a target there but no room for
    // its side arms.
    HelloWorld* screen = startFrom({"", "", "", "", "pppp.pppp"}, {2, 0, 4});
    ASSERT_NE(screen, nullptr);
    layerDesign* piece = screen->trayPieces[1].get();
    auto* layer = &alive(piece->pieceLayer);
    const auto home = layer->position();

    lift(1, 399.5f, 737.5f);  // the cross centred on (4, 4): (4, 3) is taken
    EXPECT_TRUE(screen->bDragging);
    // Layer and block scales trade places: 0.75 and 1.0 in the tray, 1.0 and 0.75 in the hand.
    // Their product stays 0.75, so the blocks keep their size while the distance between them
    // grows to that of the board.
    EXPECT_FLOAT_EQ(layer->scale(), 1.0f);
    EXPECT_FLOAT_EQ(alive(piece->cells[1][1]->blockSprite).scale(), 0.75f);
    release();

    EXPECT_FALSE(screen->bDragging);
    EXPECT_EQ(layer->position(), home);
    EXPECT_FLOAT_EQ(layer->scale(), 0.75f);
    for (const auto& row : piece->cells) {
        for (const auto& cell : row) {
            // The cross has no block in the corners of its box, so only cells with state 1 are
            // compared.
            if (cell->nState == 1) {
                EXPECT_FLOAT_EQ(alive(cell->blockSprite).scale(), 1.0f);
            }
        }
    }
    EXPECT_EQ(screen->trayPieces.size(), 3u);
    // A refused drop costs and earns nothing: no points are stored and the board still has its
    // eight blocks.
    EXPECT_EQ(store().getInt("sessionscore"), 0);
    EXPECT_EQ(occupied(*screen).size(), 8u);
}

TEST_F(GameScreen, APieceCaughtWhileTheTraySlidesInStaysWithTheFinger) {
    HelloWorld::nMode = 1;
    m_director->runWithScene(HelloWorld::scene());
    HelloWorld* screen = game();
    ASSERT_NE(screen, nullptr);
    frames(6);  // half-way through the slide-in
    layerDesign* piece = screen->trayPieces[0].get();
    auto* layer = &alive(piece->pieceLayer);
    const auto home = game::traySlotPosition(0, piece->shape);
    const auto mid = layer->position();
    // Makes sure the slide is still under way; with the piece already at home the rest would prove
    // nothing.
    ASSERT_GT(mid.x, home.x);

    const engine::Vec2 finger{mid.x + 10.f, mid.y + 10.f};
    touch(engine::TouchPhase::Began, finger);
    frames(1);
    ASSERT_TRUE(screen->bDragging);
    // Taken after the first frame of the drag, when the piece has jumped to its place above the
    // finger. With 6, 1 and 12 frames gone the 12-frame slide would be over, so a slide still
    // running would have moved the layer.
    const auto lifted = layer->position();
    frames(12);  // the slide would have ended by now
    EXPECT_EQ(layer->position(), lifted);

    touch(engine::TouchPhase::Ended, {750.f, 40.f});  // off the board: back to the tray
    frames(1);
    // The piece goes to its slot, not to the half-way point where it was caught.
    EXPECT_EQ(layer->position(), (engine::Vec2{home.x, home.y}));
}

TEST_F(GameScreen, PlacedPieceFillsItsCellsAndLeavesTheTray) {
    HelloWorld* screen = startFrom(kEmpty, {2, 0, 4});
    ASSERT_NE(screen, nullptr);
    // The layer is looked at after its piece has left the tray, so the test relies on the node
    // still existing then, merely hidden. The picture name is copied for the same reason: the
    // piece it belongs to is removed.
    auto* crossLayer = screen->trayPieces[1]->pieceLayer.get();
    const std::string crossPicture = screen->trayPieces[1]->imageName;
    const auto barHome = alive(screen->trayPieces[2]->pieceLayer).position();

    drop(1, {2, 2});
    EXPECT_FALSE(crossLayer->isVisible());
    ASSERT_EQ(screen->trayPieces.size(), 2u);
    // The list closes up, so the bar of four moves from index 2 to index 1, while its layer stays
    // where it was drawn. An index in trayPieces is therefore not a slot number.
    EXPECT_EQ(screen->trayPieces[0]->nType, 2);
    EXPECT_EQ(screen->trayPieces[1]->nType, 4);
    EXPECT_EQ(alive(screen->trayPieces[1]->pieceLayer).position(), barHome) << "the tray is not re-packed";
    // The target (2, 2) is the corner of the cross's box, which has no block there, so (2, 2)
    // itself stays empty.
    const std::vector<game::CellPos> cross = {{2, 3}, {3, 2}, {3, 3}, {3, 4}, {4, 3}};
    EXPECT_EQ(occupied(*screen), cross);
    for (auto p : cross) EXPECT_EQ(cellPicture(*screen, p.row, p.col), crossPicture);
    EXPECT_EQ(store().getInt("sessionscore"), 5);
    EXPECT_DOUBLE_EQ(store().getDouble("xppoints"), 3.75);
}

TEST_F(GameScreen, TouchesAwayFromThePiecesStartNothing) {
    HelloWorld* screen = startFrom(kEmpty, {2});
    ASSERT_NE(screen, nullptr);
    // The touch starts on the board, far above the tray. Moving and lifting the finger afterwards
    // must not start a drag either.
    touch(TouchPhase::Began, {400, 700});
    touch(TouchPhase::Moved, {400, 650});
    touch(TouchPhase::Ended, {400, 650});
    frames(1);
    EXPECT_FALSE(screen->bDragging);
    EXPECT_TRUE(occupied(*screen).empty());
}

TEST_F(GameScreen, CancelledTouchEndsTheDragLikeARelease) {
    HelloWorld* screen = startFrom(kEmpty, {2, 1});
    ASSERT_NE(screen, nullptr);
    const auto finger = game::fingerPointFor({6, 0}, screen->trayPieces[0]->shape, screen->boardGeometry());
    ASSERT_TRUE(finger);
    // lift expects the centre of the held piece, not the finger. The layer's bottom edge is 100
    // above the finger and half of a 75 high bar is 37.5, which gives 137.5.
    lift(0, finger->x, finger->y + 137.5f);
    // The cancel comes at the last finger position, so the bar is still over its target and must
    // be placed rather than sent back.
    touch(TouchPhase::Cancelled, m_last);
    frames(1);
    EXPECT_EQ(occupied(*screen), (std::vector<game::CellPos>{{6, 0}, {6, 1}, {6, 2}}));
    EXPECT_FALSE(screen->bDragging);
}

namespace {

// A label's drawn horizontal extent in design units.
struct Span {
    float left, right;
};
Span spanOf(const engine::Node& label) {
    // The anchor is a fraction of the width: 0 puts the left edge at the position, 0.5 half a
    // width before it. Positions are used as they are, so spans compare only between labels placed
    // in the same coordinates.
    const float w = label.contentSize().width * label.scaleX();
    const float x = label.position().x - w * label.anchorPoint().x;
    return {x, x + w};
}

// Searches depth first, starting with the root itself, and returns the first label whose text
// matches exactly, trailing spaces included, or null.
const engine::Node* labelWithText(engine::Node* root, const std::string& text) {
    if (auto* label = dynamic_cast<engine::BMLabel*>(root); label && label->string() == text) return label;
    for (const auto& child : root->children())
        if (auto* found = labelWithText(child.get(), text)) return found;
    return nullptr;
}

}  // namespace

// Six-digit scores keep clear of their captions and of each other.
TEST_F(GameScreen, SixDigitScoresNeverTouchTheirCaptions) {
    // Digits can differ in width, so three values of repeated digits are tried rather than one.
    for (int value : {888888, 999999, 111111}) {
        SCOPED_TRACE(value);
        TearDown();
        SetUp();
        store().setInt("bestscore", value);
        store().setInt("sessionscore", value);
        // Resuming matters here: a new game sets the score to 0, and the six digits would never be
        // shown.
        HelloWorld* screen = startResuming();
        ASSERT_NE(screen, nullptr);
        const auto* score = labelWithText(screen, "SCORE: ");
        const auto* best = labelWithText(screen, "BEST:  ");
        ASSERT_TRUE(score && best);
        // Listed from left to right as they should stand on the screen, since the loop below
        // compares each label only with the next one.
        const Span row[] = {spanOf(*score), spanOf(alive(screen->scoreLabel)), spanOf(*best),
                            spanOf(alive(screen->bestLabel))};
        // The captions' boxes hold their trailing spaces: boxes that do not
        // overlap leave a visible gap.
        for (int k = 0; k + 1 < 4; ++k) EXPECT_LE(row[k].right, row[k + 1].left) << "label " << k;
        // The last label has no neighbour, so its limit is the screen's right edge at 800.
        EXPECT_LE(row[3].right, 800.f);
    }
}
