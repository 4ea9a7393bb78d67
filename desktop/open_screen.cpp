// The launcher's way to a screen no button of the game opens.
#include "open_screen.h"

#include <memory>

#include "engine/director.h"
#include "engine/scene.h"
#include "game/hello_world.h"
#include "online/leaderboard_scene.h"

namespace desktop {
namespace {

// "leaderboard" has no case of its own and gets 0, as does any unknown name; parseOptions lets
// only the three names through.
int modeOf(const std::string& screen) {
    if (screen == "coinstore") return 1;
    if (screen == "challenges") return 2;
    return 0;
}

// Looks only at the direct children of the running scene, not deeper.
bool gameIsRunning(engine::Director& director) {
    const engine::Scene* scene = director.runningScene();
    if (!scene) return false;
    for (const auto& child : scene->children())
        if (dynamic_cast<const HelloWorld*>(child.get())) return true;
    return false;
}

}  // namespace

void openWhenGameIsUp(engine::Director& director, const std::string& screen) {
    if (screen.empty()) return;
    // The hook needs its own id, which exists only after addFrameHook returns, so both share it
    // through this pointer; 0 means not yet known or already done.
    auto hook = std::make_shared<uint64_t>(0);
    *hook = director.addFrameHook([&director, screen, hook] {
        if (*hook == 0 || !gameIsRunning(director)) return;
        LeaderboardScene::UIType = modeOf(screen);
        director.pushScene(LeaderboardScene::scene());
        director.removeFrameHook(*hook);
        *hook = 0;
    });
}

}  // namespace desktop
