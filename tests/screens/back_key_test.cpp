// The back key (Escape on a desktop) on each side screen and on the pause
// overlay does what that screen's close button does, and nothing more: the
// game underneath does not also hear it and open the exit screen.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/director.h"
#include "game/hello_world.h"
#include "screens/games_layer.h"
#include "screens/help_scene.h"
#include "screens/settings.h"
#include "screens_fixture.h"

namespace {

class BackKey : public ScreensFixture {};

TEST_F(BackKey, ClosesEachSideScreenAsItsCloseButtonDoes) {
    struct Case {
        const char* name;
        // Opens the screen from the game; true when it shows.
        std::function<bool(HelloWorld*)> open;
        bool overlayOpenAfter;  // the pause overlay the screen was opened from stays
    };
    const Case cases[] = {
        {"help",
         [this](HelloWorld* game) {
             tapButton(buttonsShowing(game, "help.png").at(0));
             stepFrames(1);
             return running<HelpScene>() != nullptr;
         },
         false},
        {"settings, from the pause overlay",
         [this](HelloWorld* game) {
             tapButton(buttonsShowing(game, "pause.png").at(0));
             tapButton(buttonsShowing(game, "setting.png").at(0));
             stepFrames(1);
             return running<settings>() != nullptr;
         },
         true},
        {"exit screen",
         [this](HelloWorld*) {
             key(engine::kKeyBack);
             stepFrames(1);
             return running<GamesLayer>() != nullptr;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HelloWorld* game = runGame();
        ASSERT_NE(game, nullptr);
        ASSERT_TRUE(c.open(game));
        ASSERT_EQ(director().sceneCount(), 2u);
        key(engine::kKeyBack);
        stepFrames(1);
        EXPECT_EQ(running<HelloWorld>(), game);
        EXPECT_EQ(director().sceneCount(), 1u);
        EXPECT_EQ(game->bDialogOpen, c.overlayOpenAfter);
        EXPECT_FALSE(director().isEnding());
    }
}

TEST_F(BackKey, ClosesThePauseOverlayAndOnlyIt) {
    HelloWorld* game = runGame();
    ASSERT_NE(game, nullptr);
    tapButton(buttonsShowing(game, "pause.png").at(0));
    ASSERT_TRUE(game->bDialogOpen);
    key(engine::kKeyBack);
    stepFrames(1);
    EXPECT_FALSE(game->bDialogOpen) << "closed as by its close button";
    EXPECT_TRUE(buttonsShowing(game, "close2.png").empty());
    EXPECT_EQ(director().sceneCount(), 1u) << "the game did not also open the exit screen";
    // With the overlay gone the game hears the key again.
    key(engine::kKeyBack);
    stepFrames(1);
    EXPECT_NE(running<GamesLayer>(), nullptr);
}

}  // namespace
