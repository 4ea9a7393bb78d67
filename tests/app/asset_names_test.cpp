// Every picture a screen names is one the build makes: each screen, overlay,
// tab and dialog is built, and every picture its nodes draw (sprites, nine
// slices, buttons, edit fields) is found through the game's search paths.
// A name without a picture would show the magenta placeholder.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/splash_scene.h"
#include "data/game_data.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/scene.h"
#include "game/hello_world.h"
#include "online/leaderboard_scene.h"
#include "online/login_dialog.h"
#include "screens/exit_layer.h"
#include "screens/games_layer.h"
#include "screens/help_scene.h"
#include "screens/settings.h"
#include "start_up_fixture.h"

namespace {

// The inherited set-up launches the whole application before each test, so the search paths a
// picture is looked up in are those of a real start.
class AssetNames : public StartUpFixture {
protected:
    // UIType and bRichest are statics and outlive the scenes built from them. They go back to 0
    // and false here so that a later test in the same process doesn't open on this one's mode.
    void TearDown() override {
        LeaderboardScene::UIType = 0;
        LeaderboardScene::bRichest = false;
        StartUpFixture::TearDown();
    }

    // Runs `scene`, lets it settle and names what its pictures lack.
    void expectPicturesOf(const std::string& name, engine::RefPtr<engine::Scene> scene,
                          const std::function<void(engine::Node* screen)>& more = {}) {
        SCOPED_TRACE(name);
        // An ASSERT leaves only this helper, so a screen that fails to build is reported and the
        // caller still goes on to the next one.
        ASSERT_TRUE(scene);
        director().replaceScene(scene);
        stepFrames(2);
        ASSERT_FALSE(scene->children().empty());
        engine::Node* screen = scene->children().front().get();
        if (more) {
            // `more` runs on the live screen, after its first frames, and gets two further frames
            // so that what it adds is in the tree before the walk.
            more(screen);
            stepFrames(2);
        }
        // A set, so a picture shared by many nodes is reported once per screen.
        std::set<std::string> missing;
        // Counts the nodes that name a picture. Without it a screen that drew nothing would have
        // nothing missing and would pass.
        size_t named = 0;
        walk(scene.get(), [&](const engine::Node* n) {
            const auto info = n->info();
            // Nodes without a picture are skipped and not counted.
            if (!info.texture || info.texture->empty()) return;
            ++named;
            if (!director().files().exists(*info.texture)) missing.insert(*info.texture);
        });
        EXPECT_GT(named, 0u);
        for (const auto& file : missing) ADD_FAILURE() << name << " names a missing picture: " << file;
    }

    // Parent first, then each child's subtree. Visibility isn't looked at, so a hidden node's
    // picture must exist too.
    static void walk(const engine::Node* n, const std::function<void(const engine::Node*)>& fn) {
        fn(n);
        for (const auto& child : n->children()) walk(child.get(), fn);
    }
};

// scene() takes no argument, so the mode has to be in UIType before the call. The callers below
// use 0 for the leaderboard, 1 for the coin store and 2 for the challenges.
engine::RefPtr<engine::Scene> board(int mode) {
    LeaderboardScene::UIType = mode;
    return LeaderboardScene::scene();
}

TEST_F(AssetNames, EveryScreenOverlayTabAndDialogNamesPicturesThatExist) {
    expectPicturesOf("loading", SplashScene::scene());
    expectPicturesOf("game", HelloWorld::scene());
    for (int mode : {ExitLayer::kPauseMode, ExitLayer::kGameOverMode}) {
        // Each mode gets a game screen of its own, so the game-over overlay isn't laid over the
        // pause overlay.
        expectPicturesOf(mode == ExitLayer::kPauseMode ? "pause overlay" : "game-over overlay", HelloWorld::scene(),
                         [mode](engine::Node* screen) {
                             auto* game = dynamic_cast<HelloWorld*>(screen);
                             ASSERT_NE(game, nullptr);
                             auto overlay = engine::makeRef<ExitLayer>();
                             ASSERT_TRUE(overlay->init());
                             // The two modes are filled by different methods: getplayScreenLayer1
                             // for pause, getplayScreenLayer for game over.
                             if (mode == ExitLayer::kPauseMode) overlay->getplayScreenLayer1(game, mode);
                             else overlay->getplayScreenLayer(game, mode);
                             game->addChild(overlay, 100);
                         });
    }
    expectPicturesOf("settings", settings::scene());
    expectPicturesOf("help", HelpScene::scene());
    expectPicturesOf("exit screen and catalogue", GamesLayer::scene());
    // (The cross-promotion screen shows pictures the host downloads into its
    // file folder, none of the build's.)

    LeaderboardScene::bRichest = true;
    expectPicturesOf("leaderboard and its tabs", board(0), [](engine::Node* screen) {
        auto* b = dynamic_cast<LeaderboardScene*>(screen);
        ASSERT_NE(b, nullptr);
        for (int tab = 1; tab <= 5; ++tab) b->showScreen(tab);
    });
    expectPicturesOf("coin store", board(1));
    expectPicturesOf("challenges and their tabs", board(2), [](engine::Node* screen) {
        auto* b = dynamic_cast<LeaderboardScene*>(screen);
        ASSERT_NE(b, nullptr);
        for (int tab = 1; tab <= 3; ++tab) b->showScreen1(tab);
    });
    using Builder = std::function<void(LoginDialog&)>;
    // One class builds all four dialogs, and the method called after init() decides which.
    const std::pair<const char*, Builder> dialogs[] = {
        {"login dialog", [](LoginDialog& d) { d.getLoginLayer(false); }},
        {"sign-up dialog", [](LoginDialog& d) { d.getSignupLayer(); }},
        {"password dialog", [](LoginDialog& d) { d.getForgotPasswordLayer(); }},
        {"profile dialog", [](LoginDialog& d) { d.getEditProfileLayer("P-1"); }},
    };
    for (const auto& [name, build] : dialogs) {
        // Every dialog opens on a new board. Capturing `build` by reference is fine because
        // expectPicturesOf calls the lambda before it returns.
        expectPicturesOf(name, board(0), [&build](engine::Node* screen) {
            auto* b = dynamic_cast<LeaderboardScene*>(screen);
            ASSERT_NE(b, nullptr);
            auto dialog = engine::makeRef<LoginDialog>();
            ASSERT_TRUE(dialog->init());
            build(*dialog);
            LoginDialog::openOn(b, dialog.get());
        });
    }
}

}  // namespace
