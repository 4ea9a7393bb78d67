// The routes to screens above the game, and pushing one.
#include "game/game_routes.h"

#include "engine/director.h"
#include "engine/log.h"

namespace game {

GameRoutes GameRoutes::instance;

bool pushRoute(const std::function<engine::RefPtr<engine::Scene>()>& route, const char* name) {
    if (!route) {
        engine::logDebug("game: no %s screen in this build", name);
        return false;
    }
    auto scene = route();
    if (!scene) {
        engine::logDebug("game: the %s screen could not be made", name);
        return false;
    }
    engine::Director::get().pushScene(std::move(scene));
    return true;
}

}  // namespace game
