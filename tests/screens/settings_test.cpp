// The settings screen: what XP unlocks, where the ticks sit, which taps are
// saved, the consent section, and closing with and without a change.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "data/game_data.h"
#include "engine/director.h"
#include "engine/label.h"
#include "engine/user_default.h"
#include "game/hello_world.h"
#include "screens/settings.h"
#include "screens_fixture.h"

namespace {

// Opens the settings screen on a chosen record, finds its tiles by picture number and tells
// whether a tap reached the store.
class SettingsTest : public ScreensFixture {
protected:
    // The record is filled and saved before the scene is built, so the screen starts with the same
    // choices in memory and in the store. Colour and theme default to 1, which is what tests that
    // pass only XP start from.
    settings* open(double xp, int bcolor = 1, int btheme = 1) {
        record().xppoints = xp;
        record().bcolor = bcolor;
        record().btheme = btheme;
        record().save();
        director().runWithScene(settings::scene());
        stepFrames(1);
        return running<settings>();
    }
    // Looks in the running screen on each call, so the pointer belongs to the screen showing now.
    // Null unless exactly one button has the picture.
    engine::MenuItemImage* backButton(int n) {
        auto found = buttonsShowing(running<settings>(), "backcolor" + std::to_string(n) + ".png");
        return found.size() == 1 ? found[0] : nullptr;
    }
    engine::MenuItemImage* blockButton(int n) {
        auto found = buttonsShowing(running<settings>(), "blockcolor" + std::to_string(n) + ".png");
        return found.size() == 1 ? found[0] : nullptr;
    }
    // A snapshot in tree order, message bubbles included; it has to be taken again after frames
    // have passed.
    std::vector<std::string> bmTexts() {
        std::vector<std::string> out;
        collect(running<settings>(), out);
        return out;
    }
    // A record member changed only in memory shows whether a tap saved the record.
    void markUnsaved() { record().bestscore = ++m_mark; }
    // Each mark is a new number, so an earlier save cannot pass for a later one. The first mark
    // puts 1001 in memory, and the store gives 1001 back only once the whole record has been
    // saved.
    bool savedSinceMark() { return storedInt("bestscore", 0) == m_mark; }
    int m_mark = 1000;

private:
    static void collect(engine::Node* n, std::vector<std::string>& out) {
        if (auto* l = dynamic_cast<engine::BMLabel*>(n)) out.push_back(l->string());
        for (const auto& c : n->children()) collect(c.get(), out);
    }
};

// Background n opens at 25000 * (n - 1), the threshold itself included. At 0 XP six backgrounds
// and block colour 2 are locked, 7 in all. At 25000 one background opens and leaves 6; at 50000
// background 3 and block colour 2 open together, which takes the count from 6 to 4. At 149999 only
// background 7 is left.
TEST_F(SettingsTest, LocksFollowTheXpThresholdsExactly) {
    struct Case {
        double xp;
        size_t locks;  // block colour 2 counts one, each locked background one
    };
    // Backgrounds unlock at 0, 25000, ..., 150000; block colour 2 at 50000.
    for (const Case c : {Case{0, 7}, Case{24999.99, 7}, Case{25000, 6}, Case{49999, 6}, Case{50000, 4},
                         Case{149999, 1}, Case{150000, 0}}) {
        auto* screen = open(c.xp);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(nodesWithTexture(screen, "lock.png").size(), c.locks) << "xp " << c.xp;
    }
}

TEST_F(SettingsTest, ALockedChoiceOnlyShowsItsThreshold) {
    auto* screen = open(25000);
    // Background 3 needs 25000 * 2 = 50000 XP and the record has 25000, so the tap must leave the
    // theme alone and show the number.
    tapButton(backButton(3));
    EXPECT_EQ(record().btheme, 1);
    std::vector<std::string> texts = bmTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Unlocks at XP 50000"), texts.end());
    // In a bubble, over the tile that was tapped.
    engine::BMLabel* message = nullptr;
    // The bubble picture is a child of the message label, so the label is reached through the
    // picture's parent.
    for (auto* n : nodesWithTexture(screen, "bubble.png"))
        if (auto* l = dynamic_cast<engine::BMLabel*>(n->parent())) message = l;
    ASSERT_NE(message, nullptr);
    // The tile's centre is in world space while position() is in the space of the label's parent;
    // comparing them counts on the two spaces coinciding.
    const auto tile = backButton(3)->convertToWorldSpace(
        {backButton(3)->contentSize().width / 2, backButton(3)->contentSize().height / 2});
    EXPECT_NEAR(message->position().x, tile.x, 1.f);
    EXPECT_NEAR(message->position().y, tile.y, 40.f) << "it has begun to rise";
    tapButton(backButton(2));
    EXPECT_EQ(record().btheme, 2) << "exactly at its threshold background 2 is open";
    // Block colour 2 needs 50000 XP, so at 25000 this tap is refused too and raises a message with
    // the same text.
    tapButton(blockButton(2));
    EXPECT_EQ(record().bcolor, 1);
    // The bubbles rise and go.
    stepFrames(90);
    // Read again after 90 frames, since the earlier list still holds the message.
    texts = bmTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Unlocks at XP 50000"), 0);
    EXPECT_NE(screen, nullptr);
}

TEST_F(SettingsTest, BlockColourTapsAlwaysSaveBackgroundRepeatsDoNot) {
    // 60000 XP opens block colour 2 and background 3, both at 50000, but not background 4, which
    // needs 75000.
    open(60000);
    struct Case {
        const char* tap;
        int bcolor, btheme;
        bool saved;
    };
    // The cases run in order on one screen, and each starts from the choices the one before it
    // left: "back 1 again" expects block colour 2 because of the case above it. Reordering them
    // changes what is expected.
    const Case cases[] = {
        {"block 1 again", 1, 1, true},  // a repeated block colour is saved anyway
        {"block 2", 2, 1, true},
        {"back 1 again", 2, 1, false},  // a repeated background is not
        {"back 3", 2, 3, true},
        {"back 4 locked", 2, 3, false},
    };
    for (const Case& c : cases) {
        // Marked afresh before each tap, so that a save made by an earlier case does not count for
        // this one.
        markUnsaved();
        const std::string what = c.tap;
        // The start of the case's name picks the tile to tap, so a renamed case must keep its
        // "block n" or "back n".
        if (what.starts_with("block 1")) tapButton(blockButton(1));
        if (what.starts_with("block 2")) tapButton(blockButton(2));
        if (what.starts_with("back 1")) tapButton(backButton(1));
        if (what.starts_with("back 3")) tapButton(backButton(3));
        if (what.starts_with("back 4")) tapButton(backButton(4));
        EXPECT_EQ(record().bcolor, c.bcolor) << what;
        EXPECT_EQ(record().btheme, c.btheme) << what;
        EXPECT_EQ(savedSinceMark(), c.saved) << what;
    }
    EXPECT_EQ(storedInt("bcolor", 0), 2);
    EXPECT_EQ(storedInt("btheme", 0), 3);
}

TEST_F(SettingsTest, TicksStartOnTheStoredChoices) {
    struct Case {
        int bcolor, btheme;
        engine::Vec2 blockCorner, backCorner;  // design corners, as placed
    };
    // Block ticks lie 300 apart: 5, then 305. Background ticks go four to a row, 175 apart and 150
    // between rows, so 4 is at -20 + 3 * 175 = 505 and 7, third in the second row, at -20 + 2 *
    // 175 = 330. The stored themes 0 and 9 lie outside 1 to 7 and share one place, 530, which is
    // none of the grid's columns.
    const Case cases[] = {
        {1, 1, {5, 200.5f}, {-20, 565.5f}},   {2, 4, {305, 200.5f}, {505, 565.5f}},
        {1, 5, {5, 200.5f}, {-20, 715.5f}},   {1, 7, {5, 200.5f}, {330, 715.5f}},
        {1, 0, {5, 200.5f}, {530, 565.5f}},   {1, 9, {5, 200.5f}, {530, 565.5f}},
    };
    for (const Case& c : cases) {
        // 200000 XP is above the highest threshold, so no choice in the table is a locked one.
        auto* screen = open(200000, c.bcolor, c.btheme);
        ASSERT_NE(screen, nullptr);
        auto* block = screen->blockTick.get();
        auto* back = screen->backTick.get();
        ASSERT_TRUE(block && back);
        // The tick picture's centre by the corner rule, from its unscaled size.
        const engine::Size s = back->contentSize();
        // screenPoint flips y, so for a tick of height h at corner y 200.5 the centre is at 1280 -
        // 200.5 - h / 2. The background tick's size serves for both ticks, which holds while they
        // are equally large.
        EXPECT_EQ(block->position(), screenPoint(c.blockCorner.x + s.width / 2, c.blockCorner.y + s.height / 2))
            << c.bcolor;
        EXPECT_EQ(back->position(), screenPoint(c.backCorner.x + s.width / 2, c.backCorner.y + s.height / 2))
            << c.btheme;
    }
}

TEST_F(SettingsTest, ChosenTicksMoveOntoTheirButtons) {
    auto* screen = open(200000);
    auto* block = screen->blockTick.get();
    auto* back = screen->backTick.get();
    ASSERT_TRUE(block && back);
    // open() stores block colour 1, so this is the first tile's place, and the second lies 305 - 5
    // = 300 to its right.
    const engine::Vec2 start = block->position();
    tapButton(blockButton(2));
    EXPECT_EQ(block->position(), (engine::Vec2{start.x + 300, start.y}));
    tapButton(blockButton(1));
    EXPECT_EQ(block->position(), start);
    auto* four = backButton(4);
    ASSERT_NE(four, nullptr);
    tapButton(four);
    EXPECT_EQ(back->position(), four->position()) << "on the button's centre";
}

TEST_F(SettingsTest, ConsentTextsByStatus) {
    struct Case {
        const char* status;
        std::optional<std::string> shown;
    };
    // "13" starts with one known status and ends with another yet counts as no response, so the
    // text is matched whole. "3" gives no text at all, which is different from "No response".
    for (const Case& c : {Case{"1", "Personalized ads"}, Case{"2", "NON Personalized ads"}, Case{"3", std::nullopt},
                          Case{"", "No response"}, Case{"0", "No response"}, Case{"13", "No response"}}) {
        EXPECT_EQ(settings::consentStatusText(c.status), c.shown) << '"' << c.status << '"';
    }
}

TEST_F(SettingsTest, WithoutAHostTheConsentSectionSaysNoResponse) {
    auto* screen = open(0);
    const auto texts = bmTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Advertisement Personalization:"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "No response"), texts.end());
    EXPECT_EQ(buttonsShowing(screen, "consent.png").size(), 1u);
}

// A suite for settings opened from a running game. These tests set XP on the record themselves,
// because open() would replace the game with a lone settings scene.
class SettingsOverGame : public SettingsTest {};

TEST_F(SettingsOverGame, CloseWithoutChangesPopsBackToThePausedGame) {
    HelloWorld* game = runGame();
    ASSERT_NE(game, nullptr);
    tapButton(buttonsShowing(game, "pause.png").at(0));
    ASSERT_TRUE(game->bDialogOpen);
    tapButton(buttonsShowing(game, "setting.png").at(0));
    stepFrames(1);
    auto* screen = running<settings>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(director().sceneCount(), 2u);
    // Choosing another colour and then the first one back is no change.
    record().xppoints = 60000;
    tapButton(blockButton(2));
    tapButton(blockButton(1));
    tapButton(buttonsShowing(screen, "close.png").at(0));
    stepFrames(1);
    // The game's address is compared, since a rebuilt game would also be a HelloWorld but not this
    // one.
    EXPECT_EQ(running<HelloWorld>(), game) << "the same game screen, its overlay still open";
    EXPECT_TRUE(game->bDialogOpen);
    EXPECT_EQ(director().sceneCount(), 1u);
}

TEST_F(SettingsOverGame, AChangedColourRebuildsTheGameWhichCarriesOnAfterANewGame) {
    // A new game earlier in the run leaves nMode at 1.
    HelloWorld::nMode = 1;
    HelloWorld* game = runGame();
    ASSERT_NE(game, nullptr);
    // 37 points mark the game in progress, so a restart from zero would show in the session score
    // checked at the end.
    game->updateScore(37);
    // Enough for background 2, which opens at 25000, and set before the settings screen is built.
    record().xppoints = 30000;
    tapButton(buttonsShowing(game, "pause.png").at(0));
    tapButton(buttonsShowing(game, "setting.png").at(0));
    stepFrames(1);
    auto* screen = running<settings>();
    ASSERT_NE(screen, nullptr);
    tapButton(backButton(2));
    tapButton(buttonsShowing(screen, "close.png").at(0));
    stepFrames(1);
    HelloWorld* rebuilt = running<HelloWorld>();
    ASSERT_NE(rebuilt, nullptr);
    // The old pointer serves only as an address here; the game it pointed to has been replaced and
    // must not be read through it.
    EXPECT_NE(rebuilt, game);
    EXPECT_EQ(director().sceneCount(), 1u) << "the old game screen does not linger underneath";
    // Mode 0 is what the fixture resumes a game with. Had the 1 set above stayed, the rebuilt
    // screen would not have carried on with the 37 points.
    EXPECT_EQ(HelloWorld::nMode, 0);
    EXPECT_EQ(HelloWorld::nTheme, 2);
    EXPECT_EQ(HelloWorld::getBackgroundFile(), "layer2.png");
    EXPECT_EQ(record().sessionscore, 37) << "the game in progress goes on";
    EXPECT_FALSE(rebuilt->bDialogOpen);
}

}  // namespace
