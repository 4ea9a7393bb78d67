// Fills the game screen's routes with the screens this build has. Help,
// settings, leaderboard and the exit screen join here as they are built.
#include "screens/routes.h"

#include "game/game_routes.h"
#include "game/hello_world.h"
#include "online/leaderboard_scene.h"
#include "screens/exit_layer.h"

namespace screens {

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
}

}  // namespace screens
