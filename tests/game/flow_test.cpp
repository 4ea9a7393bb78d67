// The saved game, game over, pause and the back key: restoring good and
// damaged saves, the delayed game-over overlay and a new game from it, the
// pause overlay and the back key with a dialog open, and a pause that
// survives the end of the process.
#include <gtest/gtest.h>

#include "data/game_data.h"
#include "engine/file_utils.h"
#include "engine/label.h"
#include "engine/menu.h"
#include "engine/scene.h"
#include "engine/user_default.h"
#include "game/game_routes.h"
#include "game/saved_game.h"
#include "game_fixture.h"

using engine::TouchPhase;

namespace {

// A board where only the top-left three cells and the checkerboard gaps are
// free: a bar of three fits once (row 0, columns 0-2), no bar of four ever.
const std::vector<std::string> kNearlyOver = {
    "...p.p.pp", ".p.p.p.p.", "p.p.p.p.p", ".p.p.p.p.", "p.p.p.p.p",
    ".p.p.p.p.", "p.p.p.p.p", ".p.p.p.p.", "p.p.p.p.p",
};

// Searches depth first for a label whose whole string equals the text, so part of a longer label
// does not count. A null root gives false, which lets a missing overlay be passed straight in and
// show up as a failed check.
bool hasText(engine::Node* root, const std::string& text) {
    if (!root) return false;
    if (auto* label = dynamic_cast<engine::BMLabel*>(root); label && label->string() == text) return true;
    for (const auto& child : root->children())
        if (hasText(child.get(), text)) return true;
    return false;
}

// Returns the first button, parent before children, whose normal picture is this file. Unlike
// hasText it needs a root that is not null.
engine::MenuItemImage* findItem(engine::Node* root, const std::string& file) {
    if (auto* item = dynamic_cast<engine::MenuItemImage*>(root); item && item->normalFile() == file) return item;
    for (const auto& child : root->children())
        if (auto* found = findItem(child.get(), file)) return found;
    return nullptr;
}

engine::Node* overlayOf(HelloWorld& screen) { return screen.childByTag(game::tags::kOverlay); }

// Reads the types in tray order. A placed piece leaves the tray, so after a drop at index 0 the
// tray {2, 0, 5} reads {0, 5}.
std::vector<int> trayTypes(HelloWorld& screen) {
    std::vector<int> types;
    for (const auto& piece : screen.trayPieces) types.push_back(piece->nType);
    return types;
}

}  // namespace

// The two helpers belong together: gameWithAMove makes a known position and clears what was
// stored, and expectTheMoveSaved checks that the step a test took next wrote that position.
class SavedGameFlow : public GameFixture {
protected:
    // A game after one move (score 12 + 3), with nothing stored since.
    HelloWorld* gameWithAMove() {
        // Set before the screen starts, because a resumed game takes its score from the store. The
        // type 2 piece is a horizontal bar of three, so the drop below makes 12 + 3 = 15.
        store().setInt("sessionscore", 12);
        HelloWorld* screen = startFrom({"", "", "", "", "", "", "", "", "rr"}, {2, 0, 5});
        if (!screen) return nullptr;
        drop(0, {0, 0});
        // With both keys gone, finding them again later proves that the step under test wrote
        // them.
        store().remove("backup");
        store().remove("sessionscore");
        return screen;
    }
    // What the pause stores after that move.
    void expectTheMoveSaved() {
        EXPECT_EQ(store().getInt("sessionscore"), 15);
        const auto saved = game::parseSavedGame(store().getString("backup"));
        // A failed ASSERT leaves only this helper; the calling test still goes on with its own
        // checks.
        ASSERT_TRUE(saved);
        // Columns 0 and 2 are the two ends of the dropped bar, and cell (8, 1) was on the board
        // before it, so new and old blocks are both checked.
        EXPECT_EQ(saved->grid[0][0].state, 1);
        EXPECT_EQ(saved->grid[0][2].state, 1);
        EXPECT_EQ(saved->grid[8][1].image, "text-box-red1.png");
        EXPECT_EQ(saved->shapes, (std::vector<int>{0, 5}));
    }
};

TEST_F(SavedGameFlow, RestoresAWellFormedSaveInTheOtherBlockSet) {
    game::SavedGame saved;
    for (auto& row : saved.grid)
        for (auto& cell : row) cell = {0, game::kEmptyCellImage};
    // These cells cover the ways a picture name is brought into set 1: blue2 becomes blue1, red
    // without a digit becomes red1, and an unknown name falls back to green1. The free white2 cell
    // comes back as the plain white picture.
    saved.grid[8][0] = {1, "text-box-blue2.png"};
    saved.grid[8][1] = {1, "text-box-red.png"};
    saved.grid[8][2] = {1, "text-box-green2.png"};
    saved.grid[8][3] = {1, "somebody-elses.png"};
    saved.grid[0][0] = {0, "text-box-white2.png"};
    saved.shapes = {1, 5, 4};
    store().setString("backup", game::writeSavedGame(saved));
    store().setInt("bcolor", 1);

    // Started by hand and not through startResuming, which runs 13 frames: by then a slide-in
    // would be over, and the position check below could no longer tell that there had been one.
    m_director->runWithScene(HelloWorld::scene());
    HelloWorld* screen = game();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(cellPicture(*screen, 8, 0), "text-box-blue1.png");
    EXPECT_EQ(cellPicture(*screen, 8, 1), "text-box-red1.png");
    EXPECT_EQ(cellPicture(*screen, 8, 2), "text-box-green1.png");
    EXPECT_EQ(cellPicture(*screen, 8, 3), "text-box-green1.png");
    EXPECT_EQ(cellPicture(*screen, 0, 0), "text-box-white.png");
    // The cell keeps its picture name apart from the sprite's texture, and boardOf reads only the
    // name, so both have to change to the new set.
    EXPECT_EQ(screen->boardRows[8][0]->imageName, "text-box-blue1.png");

    EXPECT_EQ(trayTypes(*screen), (std::vector<int>{1, 5, 4}));
    const char* colours[] = {"text-box-green1.png", "text-box-purple1.png", "text-box-blue1.png"};
    for (int k = 0; k < 3; ++k) {
        const auto& piece = *screen->trayPieces[k];
        EXPECT_EQ(piece.imageName, colours[k]) << "the rotation continues after the three made first";
        const auto slot = game::traySlotPosition(k, piece.shape);
        EXPECT_EQ(alive(piece.pieceLayer).position(), (engine::Vec2{slot.x, slot.y})) << "no slide-in";
    }
}

TEST_F(SavedGameFlow, DamagedSavesGiveAnEmptyBoardAndAFreshTray) {
    const std::string good = saveText({"pppp"}, {1, 2});
    std::string shortRows = good;
    // Only the first match is replaced. The grid then has ten rows, the first two of them too
    // short.
    shortRows.replace(shortRows.find("},{"), 3, "}],[{");  // splits the first row into 1 + 8 cells
    struct Case {
        const char* what;
        std::string text;
    };
    // The 8-row text is cut by offset: the opening brace, the quoted key and its colon take 8
    // characters, so the copy starts at the grid's own bracket. It stops where the last row
    // begins, and the added brackets close row 8 and the grid.
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() - 40)},
        {"8 rows", "{\"grid\":" + good.substr(8, good.rfind("],[") - 8) + "]],\"shapes\":[1]}"},
        {"short rows", shortRows},
        {"cells of the wrong type", "{\"grid\":[[1,2,3,4,5,6,7,8,9],[],[],[],[],[],[],[],[]],\"shapes\":[1]}"},
        {"a huge state", [&] {
             std::string t = good;
             // 4294967297 is 2^32 + 1. Cut down to 32 bits it would turn into 1, a valid state, so
             // the reader has to judge the range before it narrows the number.
             t.replace(t.find("\"c\":1"), 5, "\"c\":4294967297");
             return t;
         }()},
        {"not JSON", "garbage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder and director, so no save or board carries over. The calls
        // stay paired, since gtest runs SetUp before the body and TearDown after the last case.
        TearDown();
        SetUp();
        ASSERT_FALSE(game::parseSavedGame(c.text)) << "the case must be damaged";
        store().setString("backup", c.text);
        HelloWorld* screen = startResuming();
        ASSERT_NE(screen, nullptr);
        for (const auto& row : boardOf(*screen)) EXPECT_EQ(row, ".........");
        EXPECT_EQ(screen->trayPieces.size(), 3u);
        EXPECT_EQ(store().getString("backup"), c.text) << "the damaged save is left as it was";
    }
}

// The save has five shapes: the first three are kept, -3 is raised to 0, and 99999 stays as a type
// although it has no shape of its own.
TEST_F(SavedGameFlow, NegativeAndExcessShapesAreBounded) {
    HelloWorld* screen = startFrom({"p"}, {-3, 2, 99999, 4, 5});
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(trayTypes(*screen), (std::vector<int>{0, 2, 99999}));
    EXPECT_EQ(screen->trayPieces[2]->nRows, 4) << "an unknown type is a vertical bar of four";
    EXPECT_EQ(boardOf(*screen)[0], "p........");
}

// Neither type 4 nor type 5 fits this board, so the game is already lost when it is restored. It
// has to start again at once, with the stored 50 points cleared and no overlay to wait for.
TEST_F(SavedGameFlow, ARestoredGameThatIsOverStartsAgain) {
    store().setInt("sessionscore", 50);
    HelloWorld* screen = startFrom(kNearlyOver, {4, 5});
    ASSERT_NE(screen, nullptr);
    for (const auto& row : boardOf(*screen)) EXPECT_EQ(row, ".........");
    EXPECT_EQ(store().getInt("sessionscore"), 0);
    EXPECT_EQ(alive(screen->scoreLabel).string(), "0");
    ASSERT_EQ(screen->trayPieces.size(), 3u);
    EXPECT_TRUE(screen->bTrayEntered);
}

TEST_F(SavedGameFlow, GameOverOpensTheOverlayOneSecondLaterAndPlayStartsANewGame) {
    HelloWorld* screen = startFrom(kNearlyOver, {2, 4});
    ASSERT_NE(screen, nullptr);
    drop(0, {0, 0});
    ASSERT_EQ(screen->trayPieces.size(), 1u);
    // The frame that handled the release counts too: 1 + 58 = 59 frames are about 0.98 s, and the
    // next one completes 60 frames, or 1.0 s. A change to the number of frames in release() shifts
    // this limit.
    frames(58);
    EXPECT_EQ(overlayOf(*screen), nullptr) << "not before 1.0 s";
    frames(1);
    engine::Node* overlay = overlayOf(*screen);
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(screen->bDialogOpen);
    EXPECT_TRUE(hasText(overlay, "GAME OVER!"));
    EXPECT_TRUE(hasText(overlay, "NO POSSIBLE MOVE!"));
    EXPECT_EQ(store().getString("backup"), "") << "a finished game is never resumed";
    EXPECT_EQ(store().getInt("sessionscore"), 0);
    EXPECT_EQ(alive(screen->scoreLabel).string(), "3") << "the overlay still shows the finished score";
    EXPECT_EQ(store().getInt("bestscore"), 3);

    // Board touches are ignored while the overlay is open.
    lift(0, 399.5f, 737.5f);
    EXPECT_FALSE(screen->bDragging);
    release();

    // The tap replaces the scene that owns this screen and its overlay. Holding a reference keeps
    // both alive for the checks after it, and keeps the new screen from getting the same address,
    // which would defeat the comparison.
    auto old = engine::retain(screen);
    ASSERT_TRUE(tapButton(overlay, "play2.png"));
    HelloWorld* fresh = game();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, screen);
    EXPECT_EQ(HelloWorld::nMode, 1);
    // One scene means that the new game replaced the old one and was not pushed on top of it.
    EXPECT_EQ(m_director->sceneCount(), 1u);
    for (const auto& row : boardOf(*fresh)) EXPECT_EQ(row, ".........");
    EXPECT_EQ(store().getInt("sessionscore"), 0);
    EXPECT_EQ(fresh->trayPieces.size(), 3u);
    // One new game per tap: the button disabled itself first.
    auto* play = findItem(overlay, "play2.png");
    ASSERT_NE(play, nullptr);
    EXPECT_FALSE(play->isEnabled());
}

// A finished game never comes back: not when the program ends before the
// overlay opens, nor after it, and not when an older pause had saved a
// position (startFrom's save stands for that pause).
TEST_F(SavedGameFlow, AFinishedGameIsNotResumed) {
    // The overlay opens after 60 frames, so 30 leaves before it and 90 after it.
    for (int leaveAfter : {30, 90}) {
        SCOPED_TRACE(leaveAfter);
        TearDown();
        SetUp();
        store().setInt("bestscore", 40);
        // 7 + 3 = 10 stays below the best score of 40, so the best score must not change on either
        // path.
        store().setInt("sessionscore", 7);
        HelloWorld* screen = startFrom(kNearlyOver, {2, 4});
        ASSERT_NE(screen, nullptr);
        drop(0, {0, 0});
        frames(leaveAfter);
        HelloWorld::saveAllOnLeaving();
        EXPECT_EQ(store().getString("backup"), "");
        EXPECT_EQ(store().getInt("sessionscore"), 0);
        EXPECT_EQ(store().getInt("bestscore"), 40);

        newProcess();
        HelloWorld* next = startResuming();
        ASSERT_NE(next, nullptr);
        for (const auto& row : boardOf(*next)) EXPECT_EQ(row, ".........");
        EXPECT_EQ(alive(next->scoreLabel).string(), "0");
        // Read before the drop, which takes the piece out of the tray. On an empty board the score
        // must then equal this piece's blocks alone.
        const int blocks = next->trayPieces[0]->nBlocks;
        drop(0, {4, 4});
        EXPECT_EQ(next->record->sessionscore, blocks) << "the finished score does not carry over";
    }
}

TEST_F(SavedGameFlow, LeavingSavesLikeThePauseWithoutItsOverlay) {
    HelloWorld* screen = gameWithAMove();
    ASSERT_NE(screen, nullptr);
    // A side screen pushed over the game: the game below still saves.
    m_director->pushScene(engine::Scene::create());
    // From here game() would return null, because it looks only at the running scene; the test
    // goes on with the pointer it already has.
    frames(1);
    ASSERT_EQ(m_director->sceneCount(), 2u);
    HelloWorld::saveAllOnLeaving();
    expectTheMoveSaved();
    EXPECT_FALSE(screen->bDialogOpen);
    EXPECT_EQ(overlayOf(*screen), nullptr);
}

TEST_F(SavedGameFlow, AnOccupiedCellStoredWhiteComesBackFree) {
    auto text = saveText({"b"}, {3});
    const std::string blue = "{\"c\":1,\"f\":\"text-box-blue1.png\"}";
    // Makes a contradiction that saveText cannot write for a named colour: state 1 with the
    // picture of a free cell. The picture wins, so the cell must be free in the state as well as
    // on the screen.
    text.replace(text.find(blue), blue.size(), "{\"c\":1,\"f\":\"text-box-white2.png\"}");
    store().setString("backup", text);
    HelloWorld* screen = startResuming();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->boardRows[0][0]->nState, 0);
    EXPECT_EQ(cellPicture(*screen, 0, 0), "text-box-white.png");
    const int before = screen->record->sessionscore;
    drop(0, {0, 0});
    EXPECT_GT(screen->record->sessionscore, before) << "the piece is placed on the freed cell";
    EXPECT_EQ(screen->boardRows[0][0]->nState, 1);
}

// The only piece is placed, which empties the tray. A game-over check made before the refill would
// find no piece that can be played, so the order decides whether the game goes on.
TEST_F(SavedGameFlow, RefillComesBeforeTheGameOverCheck) {
    HelloWorld* screen = startFrom({}, {2});
    ASSERT_NE(screen, nullptr);
    drop(0, {4, 4});
    ASSERT_EQ(screen->trayPieces.size(), 3u);
    EXPECT_GT(alive(screen->trayPieces[0]->pieceLayer).position().x, 800.f) << "the new tray slides in";
    EXPECT_FALSE(screen->isScheduled("delayShowPopup"));
    // 70 frames are more than the 60 after which a scheduled overlay would have opened.
    frames(70);
    EXPECT_EQ(overlayOf(*screen), nullptr);
}

TEST_F(SavedGameFlow, PauseSavesAndTheOverlayIsModal) {
    HelloWorld* screen = gameWithAMove();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(tapButton(screen, "pause.png"));
    engine::Node* overlay = overlayOf(*screen);
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(hasText(overlay, "GAME PAUSED"));
    expectTheMoveSaved();

    // With the overlay open: a second pause does nothing, and touches on the
    // tray pick nothing up (the back key closes it: tests/screens/back_key_test).
    store().remove("backup");
    // tapButton returns true once it has found and touched the button, whether or not the button
    // acted. The proof that nothing happened is the missing key and the single overlay.
    ASSERT_TRUE(tapButton(screen, "pause.png"));
    EXPECT_FALSE(store().hasKey("backup"));
    EXPECT_EQ(nodesWithTag(screen, game::tags::kOverlay).size(), 1u);
    lift(0, 399.5f, 737.5f);
    EXPECT_FALSE(screen->bDragging);
    release();

    ASSERT_TRUE(tapButton(overlay, "close2.png"));
    EXPECT_FALSE(screen->bDialogOpen);
    EXPECT_EQ(overlayOf(*screen), nullptr);
    lift(0, 399.5f, 737.5f);
    EXPECT_TRUE(screen->bDragging) << "touches work again at once";
    release();
}

TEST_F(SavedGameFlow, BackKeySavesAndOpensTheExitScreenWhenThereIsOne) {
    HelloWorld* screen = startFrom({"g"}, {2});
    ASSERT_NE(screen, nullptr);
    // startFrom wrote this key itself, so it has to go before the back key can be shown to save.
    store().remove("backup");
    game::GameRoutes::instance.moreGamesScene = nullptr;  // a build without the exit screen
    key(engine::kKeyBack);
    EXPECT_TRUE(store().hasKey("backup"));
    EXPECT_EQ(m_director->sceneCount(), 1u) << "without an exit screen the player stays";
    EXPECT_FALSE(m_director->isEnding());

    // The route captures this local by reference. That holds because TearDown clears the routes
    // before it destroys the director.
    int made = 0;
    game::GameRoutes::instance.moreGamesScene = [&made] {
        ++made;
        return engine::Scene::create();
    };
    key(engine::kKeyBack);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(m_director->sceneCount(), 2u);
    (void)screen;
}

TEST_F(SavedGameFlow, BackKeyEndsTheProgramWithoutAdvertising) {
    HelloWorld* screen = startFrom({"g"}, {2});
    ASSERT_NE(screen, nullptr);
    gameData::bAdSupported = false;
    // key() runs the frame that handles the press, so the flag can be put back before the checks.
    key(engine::kKeyBack);
    gameData::bAdSupported = true;
    EXPECT_TRUE(m_director->isEnding());
    EXPECT_TRUE(game::parseSavedGame(store().getString("backup")));
}

TEST_F(SavedGameFlow, APauseSurvivesTheEndOfTheProcess) {
    HelloWorld* screen = startFrom({"", "", "", "", "", "", "", "", "rr"}, {2, 0, 5});
    ASSERT_NE(screen, nullptr);
    drop(0, {0, 0});
    ASSERT_TRUE(tapButton(screen, "pause.png"));
    // Copied now, because newProcess destroys the director and the old screen with it; the screen
    // pointer must not be used after that.
    const auto board = boardOf(*screen);
    const auto types = trayTypes(*screen);

    newProcess();
    HelloWorld* again = startResuming();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(boardOf(*again), board);
    EXPECT_EQ(trayTypes(*again), types);
    EXPECT_EQ(alive(again->scoreLabel).string(), "3");
}
