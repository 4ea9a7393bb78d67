// Start-up: the first-scene choice, the loading screen's hand-over to the
// game screen after one second, and background/foreground.
#include <gtest/gtest.h>

#include <SDL.h>

#include "app/app_delegate.h"
#include "app/splash_scene.h"
#include "data/game_data.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/user_default.h"
#include "engine/view.h"
#include "engine_fixture.h"
#include "game/autoplay.h"
#include "game/hello_world.h"
#include "position_text.h"
#include "start_up_fixture.h"

namespace {

TEST(FirstScene, ChoiceTable) {
    struct Case {
        bool adSupported, adReady;
        const char* consent;
        app::FirstScene expected;
        bool consentAsked;
    };
    using app::FirstScene;
    const Case cases[] = {
        {false, true, "1", FirstScene::Loading, false},
        {true, false, "1", FirstScene::Loading, false},
        {true, true, "0", FirstScene::Loading, true},
        {true, true, "1", FirstScene::CrossPromotion, true},
        {true, true, "", FirstScene::CrossPromotion, true},
        {true, true, "01", FirstScene::CrossPromotion, true},
    };
    for (const auto& c : cases) {
        bool asked = false;
        auto result = app::chooseFirstScene(
            c.adSupported, [&] { return c.adReady; },
            [&] { asked = true; return std::string(c.consent); });
        EXPECT_EQ(result, c.expected) << c.adSupported << c.adReady << c.consent;
        EXPECT_EQ(asked, c.consentAsked) << c.adSupported << c.adReady << c.consent;
    }
}

class StartUpTest : public StartUpFixture {
protected:
    template <class T>
    T* screenOf(engine::Scene* scene) {
        if (!scene || scene->childCount() != 1) return nullptr;
        return dynamic_cast<T*>(scene->children().front().get());
    }
};

TEST_F(StartUpTest, ConfiguresTheEngine) {
    auto& d = engine::Director::get();
    EXPECT_EQ(d.visibleSize().width, 800.f);
    EXPECT_EQ(d.visibleSize().height, 1280.f);
    EXPECT_DOUBLE_EQ(d.frameInterval(), static_cast<double>(1.0f / 60.0f));
    const std::vector<std::string> paths{"", "ads1", "gfx", "fonts"};
    EXPECT_EQ(d.files().searchPaths(), paths);  // no host: its file folder is empty
}

TEST_F(StartUpTest, LoadingScreenHandsOverAfterOneSecond) {
    auto& d = engine::Director::get();
    ASSERT_NE(screenOf<SplashScene>(d.runningScene()), nullptr);
    EXPECT_FLOAT_EQ(d.audio().effectsVolume(), 0.5f);
    stepFrames(59);
    EXPECT_NE(screenOf<SplashScene>(d.runningScene()), nullptr);
    stepFrames(1);
    EXPECT_NE(screenOf<HelloWorld>(d.runningScene()), nullptr);
    EXPECT_EQ(d.sceneCount(), 1u);
}

TEST_F(StartUpTest, BackgroundStopsTheLoopAndForegroundResumesOnlyMusic) {
    auto& d = engine::Director::get();
    auto* app = engine::Application::instance();
    app->applicationDidEnterBackground();
    EXPECT_FALSE(d.isAnimating());
    EXPECT_TRUE(d.audio().isMusicPaused());
    EXPECT_TRUE(d.audio().areEffectsPaused());
    stepFrames(120);  // nothing advances while in the background
    EXPECT_NE(screenOf<SplashScene>(d.runningScene()), nullptr);

    app->applicationWillEnterForeground();
    EXPECT_TRUE(d.isAnimating());
    EXPECT_FALSE(d.audio().isMusicPaused());
    EXPECT_TRUE(d.audio().areEffectsPaused());
    stepFrames(60);
    EXPECT_NE(screenOf<HelloWorld>(d.runningScene()), nullptr);
}

// Leaving saves the game without a pause: sent to the background and then
// killed (no code of the program runs any more), or closed. A new process on
// the same data folder shows the same board, tray and score.
TEST_F(StartUpTest, LeavingKeepsTheGameInProgress) {
    for (auto leave : {engine::AppEvent::Background, engine::AppEvent::Quit}) {
        SCOPED_TRACE(leave == engine::AppEvent::Background ? "background, then killed" : "window closed");
        TearDown();
        SetUp();
        game::Autoplay bot(engine::Director::get());
        stepFrames(60 + 13);  // the hand-over and the tray's slide-in
        HelloWorld* screen = bot.findGame();
        ASSERT_NE(screen, nullptr);
        for (int move = 0; move < 4; ++move) ASSERT_TRUE(bot.playMove(*screen));
        stepFrames(13);
        const std::string before = positionText(*screen);
        ASSERT_FALSE(engine::Director::get().userDefault().hasKey("backup"));

        director().queueInput(engine::AppEvent{leave});
        stepFrames(1);
        EXPECT_EQ(director().isEnding(), leave == engine::AppEvent::Quit);

        // Killed: the delegate and the engine vanish without another frame.
        gridora_app_shutdown();
        gameData::resetForTests();
        restartDirector();
        gridora_app_init();
        ASSERT_TRUE(engine::Application::instance()->applicationDidFinishLaunching());
        stepFrames(60 + 13);
        HelloWorld* again = game::Autoplay(director()).findGame();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(positionText(*again), before);
    }
}

engine::Node* withTag(engine::Node* node, int tag) {
    if (node->tag() == tag) return node;
    for (const auto& child : node->children())
        if (auto* found = withTag(child.get(), tag)) return found;
    return nullptr;
}

// The game in a window (SDL's dummy driver, a 1024 × 768 display): it opens
// at the largest 5 : 8 size that fits, and after a resize to another shape
// (letterboxed) a click on the pause button still opens the pause overlay.
class WindowedStartUp : public StartUpTest {
protected:
    engine::EngineConfig makeConfig() override { return {.headless = false, .seed = 1}; }
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        StartUpTest::SetUp();
        if (!director().view() || director().view()->isOffscreen()) GTEST_SKIP() << "no window with this driver";
    }
};

TEST_F(WindowedStartUp, TheWindowFitsAndTouchesMapAtAnySize) {
    SDL_Window* window = director().view()->window();
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 480);
    EXPECT_EQ(h, 768);
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Gridora");

    SDL_SetWindowSize(window, 1000, 900);
    for (int n = 0; n < 60 + 13; ++n) ASSERT_TRUE(director().runWindowFrame());
    HelloWorld* screen = game::Autoplay(director()).findGame();
    ASSERT_NE(screen, nullptr);
    ASSERT_FALSE(screen->bDialogOpen);

    // The pause button's centre in design units (from the top-left), in window pixels.
    auto* pause = withTag(screen, game::tags::kPauseButton);
    ASSERT_NE(pause, nullptr);
    const auto size = pause->contentSize();
    const auto centre = pause->convertToWorldSpace({size.width * 0.5f, size.height * 0.5f});
    const engine::PixelRect box = engine::letterbox({800, 1280}, {1000, 900});
    ASSERT_GT(box.x, 0) << "bars left and right";
    const int px = box.x + static_cast<int>(centre.x * float(box.width) / 800.f);
    const int py = box.y + static_cast<int>((1280.f - centre.y) * float(box.height) / 1280.f);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = px;
        e.button.y = py;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        ASSERT_TRUE(director().runWindowFrame());
    }
    EXPECT_TRUE(screen->bDialogOpen) << "a click at " << px << "," << py;
}

}  // namespace
