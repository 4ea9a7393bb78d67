// The help screen: its rows, the list that scrolls because they are taller
// than the view, the privacy button only with advertising, and the way there
// and back from the game's help button.
#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "data/game_data.h"
#include "engine/director.h"
#include "engine/label.h"
#include "engine/table_view.h"
#include "game/hello_world.h"
#include "screens/help_scene.h"
#include "screens_fixture.h"

namespace {

class HelpSceneTest : public ScreensFixture {
protected:
    HelpScene* open() {
        director().runWithScene(HelpScene::scene());
        stepFrames(1);
        return running<HelpScene>();
    }
    void TearDown() override {
        gameData::bAdSupported = true;
        ScreensFixture::TearDown();
    }
};

TEST_F(HelpSceneTest, TenRowsTallerThanTheViewSoTheListScrolls) {
    auto* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->helpItems.size(), 10u);
    float total = 0;
    for (const auto& item : screen->helpItems) total += item->rowHeight;
    EXPECT_FLOAT_EQ(total, 1195);
    auto* table = screen->tableView.get();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->cellCount(), 10u);
    EXPECT_FLOAT_EQ(table->maxScrollOffset(), 1195 - 1078);
    for (size_t i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(table->cellAtIndex(i)->contentSize().width, 800) << i;
    EXPECT_EQ(screen->helpItems[0]->text, "HOW TO PLAY");
    EXPECT_FLOAT_EQ(screen->helpItems[0]->fontSize, 35);
    EXPECT_FLOAT_EQ(screen->helpItems[1]->fontSize, 26);
    EXPECT_EQ(screen->helpItems[9]->text, std::string("Send queries in email to '") + HelpScene::supportEmail + "'");
    EXPECT_NE(std::string(HelpScene::supportEmail).find('@'), std::string::npos);

    // Each row is one label in the house font, boxed to 800 by its row height.
    const auto& kids = table->cellAtIndex(2)->children();
    ASSERT_EQ(kids.size(), 1u);
    ASSERT_EQ(kids[0]->children().size(), 1u);
    auto* label = dynamic_cast<engine::Label*>(kids[0]->children()[0].get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->contentSize(), (engine::Size{800, 220}));
    EXPECT_EQ(kids[0]->localZOrder(), 2) << "a row's container takes its index as z";

    // Dragged up, the list shows its last row at the bottom and stops there.
    touch(engine::TouchPhase::Began, screenPoint(400, 900));
    for (int y = 880; y >= 500; y -= 20) touch(engine::TouchPhase::Moved, screenPoint(400, static_cast<float>(y)));
    stepFrames(10);
    touch(engine::TouchPhase::Ended, screenPoint(400, 500));
    EXPECT_FLOAT_EQ(table->scrollOffset(), 117);
    tap(screenPoint(400, 600));  // touching a row does nothing
    EXPECT_EQ(running<HelpScene>(), screen);
}

TEST_F(HelpSceneTest, ThePrivacyButtonNeedsAdvertising) {
    for (bool ads : {true, false}) {
        gameData::bAdSupported = ads;
        auto* screen = open();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(buttonsShowing(screen, "leaderboard/btprivacy.png").size(), ads ? 1u : 0u);
        EXPECT_EQ(buttonsShowing(screen, "close.png").size(), 1u);
    }
}

TEST_F(HelpSceneTest, TheGamesHelpButtonOpensItAndCloseReturns) {
    HelloWorld* game = runGame();
    ASSERT_NE(game, nullptr);
    tapButton(buttonsShowing(game, "help.png").at(0));
    stepFrames(1);
    auto* screen = running<HelpScene>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(director().sceneCount(), 2u);
    tapButton(buttonsShowing(screen, "close.png").at(0));
    stepFrames(1);
    EXPECT_EQ(running<HelloWorld>(), game);
    EXPECT_EQ(director().sceneCount(), 1u);
}

}  // namespace
