// Fills the game screen's routes with the screens this build has. The
// leaderboard joins here when it is built.
#include "screens/routes.h"

#include "game/game_routes.h"
#include "game/hello_world.h"
#include "online/leaderboard_scene.h"
#include "screens/exit_layer.h"
#include "screens/games_layer.h"
#include "screens/help_scene.h"
#include "screens/settings.h"

namespace screens {

// Stores makers rather than screens, so nothing is built here; it must run before the game screen
// follows a route. The leaderboard and more-games makers set a static first, and bExitAd is what
// lets the Exit button end the run. makeOverlay gives the pause layout for every mode except
// kGameOverMode, and null when init fails.
void registerRoutes() {
    auto& routes = game::GameRoutes::instance;
    routes.leaderboardScene = [] {
        LeaderboardScene::UIType = 0;
        return LeaderboardScene::scene();
    };
    routes.makeOverlay = [](HelloWorld* caller, int mode) -> engine::RefPtr<GraphicsBase> {
        auto overlay = engine::makeRef<ExitLayer>();
        if (!overlay->init()) return nullptr;
        if (mode == ExitLayer::kGameOverMode)
            overlay->getplayScreenLayer(caller, mode);
        else
            overlay->getplayScreenLayer1(caller, mode);
        return overlay;
    };
    routes.helpScene = [] { return HelpScene::scene(); };
    routes.settingsScene = [] { return settings::scene(); };
    routes.moreGamesScene = [] {
        GamesLayer::bExitAd = true;
        return GamesLayer::scene();
    };
}

}  // namespace screens
