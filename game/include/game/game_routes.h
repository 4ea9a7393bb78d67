// How the game screen reaches screens that sit above it in the layering: the
// overlay, help, settings, leaderboard and the more-games screen. screens/
// (or app/) fills these at start-up; game/ never includes their headers.
// An empty route does nothing but log a line, so a build without a screen
// still runs.
#pragma once

#include <functional>

#include "engine/ref.h"
#include "engine/scene.h"

class GraphicsBase;
class HelloWorld;

namespace game {

struct GameRoutes {
    // The overlay built in its layout: mode 1 game over, 2 pause. The game
    // screen then opens it as a dialog.
    std::function<engine::RefPtr<GraphicsBase>(HelloWorld* caller, int mode)> makeOverlay;
    std::function<engine::RefPtr<engine::Scene>()> helpScene;
    // The exit screen with the catalogue (its route also marks it as the exit form).
    std::function<engine::RefPtr<engine::Scene>()> moreGamesScene;
    std::function<engine::RefPtr<engine::Scene>()> settingsScene;
    // The leaderboard in its score-list form.
    std::function<engine::RefPtr<engine::Scene>()> leaderboardScene;

    static GameRoutes instance;
};

// Pushes the route's scene over the running one; logs and does nothing for an
// empty route or an empty scene. Returns whether a scene was pushed.
bool pushRoute(const std::function<engine::RefPtr<engine::Scene>()>& route, const char* name);

}  // namespace game
