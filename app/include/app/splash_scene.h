// The loading screen: a short animation, the audio volumes, the background
// leaderboard instance, and after one second the game screen.
#pragma once

#include <string>
#include <vector>

#include "engine/ref.h"
#include "engine/scene.h"
#include "ui/graphics_base.h"

class LeaderboardScene;

class SplashScene : public GraphicsBase {
public:
    static engine::RefPtr<engine::Scene> scene();
    ~SplashScene() override;
    bool init() override;
    void changeMainScene(float dt);

    // The background leaderboard instance, kept for the rest of the process.
    static engine::RefPtr<LeaderboardScene> leaderboard;
    // It goes with the program, before the engine it listens on.
    static void releaseLeaderboard();

    // Every picture the screen shows, the background first.
    static const std::vector<std::string>& pictures();

    // Delay before the game screen replaces the loading screen.
    static constexpr float kHandOverDelay = 1.0f;
};
