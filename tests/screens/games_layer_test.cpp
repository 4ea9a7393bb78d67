// The exit screen and its catalogue: the table's cells, the shuffle's rule
// for the last entry, icons that keep their entry after scrolling, and the
// way there and back from the game by the back key.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/random.h"
#include "engine/table_view.h"
#include "engine/user_default.h"
#include "game/hello_world.h"
#include "screens/catalogue.h"
#include "screens/games_layer.h"
#include "screens_fixture.h"

namespace {

// GamesLayer::bExitAd is static and outlives a test, so open() sets it before the screen is built
// and TearDown clears it for whichever test runs next.
class GamesLayerTest : public ScreensFixture {
protected:
    // Runs the exit screen as the only scene, without a game underneath. The frame lets the scene
    // change happen before running() looks for the layer; the result is null when no GamesLayer is
    // showing, so callers assert it first.
    GamesLayer* open() {
        GamesLayer::bExitAd = true;
        director().runWithScene(GamesLayer::scene());
        stepFrames(1);
        return running<GamesLayer>();
    }
    void TearDown() override {
        GamesLayer::bExitAd = false;
        ScreensFixture::TearDown();
    }
};

TEST_F(GamesLayerTest, TheCatalogueIsComplete) {
    const auto entries = screens::catalogue();
    ASSERT_EQ(entries.size(), 21u);
    std::set<std::string> packages, titles;
    bool hasOwn = false;
    for (const auto& e : entries) {
        packages.insert(e.packageId);
        titles.insert(e.title);
        hasOwn = hasOwn || std::string(e.packageId) == "com.qn.gridora";
        EXPECT_TRUE(director().files().exists(e.icon)) << e.icon << " is made by the asset generator";
    }
    // A set drops duplicates, so 21 packages and 21 titles from 21 entries mean that none occurs
    // twice. Later tests rely on this when they tell entries apart by title.
    EXPECT_EQ(packages.size(), 21u);
    EXPECT_EQ(titles.size(), 21u);
    EXPECT_TRUE(hasOwn);
}

// With three icons to a cell, 21 entries fill cells 0 to 6, and the count is 21 / 3 + 1 = 8, which
// leaves cell 7 empty. With 20 entries it is 20 / 3 + 1 = 7, and cell 6 holds the remaining 20 -
// 18 = 2.
TEST_F(GamesLayerTest, EightCellsOfThreeWithAnEmptyLastOne) {
    auto* screen = open();
    ASSERT_NE(screen, nullptr);
    auto* table = screen->tableView.get();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->cellCount(), 8u);
    for (size_t n = 0; n < 8; ++n) {
        const size_t icons = n < 7 ? 3 : 0;
        size_t found = 0;
        // The order is shuffled, so which icons a cell holds is unknown. Each catalogue icon is
        // looked for in turn and the hits are added up, which gives the right sum only while no
        // two entries share a picture.
        for (const auto& e : screens::catalogue()) found += buttonsShowing(table->cellAtIndex(n), e.icon).size();
        EXPECT_EQ(found, icons) << "cell " << n;
        EXPECT_EQ(table->cellAtIndex(n)->contentSize(), (engine::Size{800, 250}));
    }
    // One entry fewer would leave seven cells, the last with two icons.
    screen->games.pop_back();
    // The screen is asked directly as the table's data source, so the shortened list shows without
    // reloading the table.
    EXPECT_EQ(screen->numberOfCellsInTableView(table), 7u);
    auto last = screen->tableCellAtIndex(table, 6);
    size_t found = 0;
    for (const auto& e : screens::catalogue()) found += buttonsShowing(last.get(), e.icon).size();
    EXPECT_EQ(found, 2u);
}

TEST_F(GamesLayerTest, TheLastEntryNeverStaysLastAndOrdersVary) {
    const std::string lastTitle = screens::catalogue().back().title;
    std::set<std::string> firsts;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        // Seeded before init(), which fills the list, so that each order can be repeated from the
        // seed named in a failure.
        director().random().seed(seed);
        auto layer = engine::makeRef<GamesLayer>();
        ASSERT_TRUE(layer->init());
        ASSERT_EQ(layer->games.size(), 21u);
        EXPECT_NE(layer->games.back()->title, lastTitle) << "seed " << seed;
        firsts.insert(layer->games.front()->title);
        std::set<std::string> all;
        for (const auto& g : layer->games) all.insert(g->title);
        EXPECT_EQ(all.size(), 21u) << "a shuffle, nothing lost or doubled";
    }
    // An order that ignored the seed would give a single first title over the 200 rounds.
    EXPECT_GT(firsts.size(), 10u);
}

TEST_F(GamesLayerTest, IconsKeepTheirEntryAfterScrolling) {
    auto* screen = open();
    ASSERT_NE(screen, nullptr);
    auto* table = screen->tableView.get();
    ASSERT_NE(table, nullptr);
    // Drag the list up to its end: the sixth cell's icons come into view.
    touch(engine::TouchPhase::Began, screenPoint(400, 1000));
    // The finger goes from 1000 to 220 in steps of 40 and lifts at 200, a drag of 800 design units
    // in all.
    for (int y = 980; y >= 200; y -= 40) touch(engine::TouchPhase::Moved, screenPoint(400, static_cast<float>(y)));
    stepFrames(10);
    touch(engine::TouchPhase::Ended, screenPoint(400, 200));
    EXPECT_GT(table->scrollOffset(), 500);
    // Cell 5 holds entries 15 to 17, so its middle icon is entry 16. The button's tag must be that
    // same index into games, wherever the cell is drawn after the scroll.
    const size_t k = 3 * 5 + 1;  // cell 5, middle column
    auto icons = buttonsShowing(table->cellAtIndex(5), screen->games[k]->icon);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0]->tag(), static_cast<int>(k));
    // The tap reaches that button where it shows now; the screen stays.
    int taps = 0;
    // Replaces the button's callback with one that counts the tap and checks the sender, then
    // hands it on to gameClicked.
    icons[0]->setCallback([&](engine::Node* sender) {
        ++taps;
        EXPECT_EQ(sender->tag(), static_cast<int>(k));
        screen->gameClicked(sender);
    });
    tapButton(icons[0]);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(running<GamesLayer>(), screen);
}

TEST_F(GamesLayerTest, BackKeyOpensItAndCancelReturnsToTheGame) {
    HelloWorld* game = runGame();
    ASSERT_NE(game, nullptr);
    key(engine::kKeyBack);
    stepFrames(1);
    auto* screen = running<GamesLayer>();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(GamesLayer::bExitAd);
    EXPECT_FALSE(director().userDefault().getString("backup", "").empty()) << "progress saved before the exit screen";
    tapButton(buttonsShowing(screen, "leaderboard/btcancel.png").at(0));
    stepFrames(1);
    // The same object as before, not a new game: the exit screen lay over it and was taken off
    // again.
    EXPECT_EQ(running<HelloWorld>(), game);
    EXPECT_FALSE(director().isEnding());

    key(engine::kKeyBack);
    stepFrames(1);
    // Fetched anew, because the key opens another exit screen and the earlier pointer belongs to
    // the one that was closed.
    screen = running<GamesLayer>();
    ASSERT_NE(screen, nullptr);
    tapButton(buttonsShowing(screen, "leaderboard/btexit.png").at(0));
    EXPECT_TRUE(director().isEnding());
}

}  // namespace
