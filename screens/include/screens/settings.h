// settings: the screen where the player picks the block colour set (two) and
// the background (seven), each unlocked at an XP threshold, and sees the ad
// personalisation status with a button to the host's consent dialog. Choices
// are stored at once; closing rebuilds the game screen when a colour changed.
#pragma once

#include <optional>
#include <string>

#include "engine/ref.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "ui/graphics_base.h"

class HelloWorld;

class settings : public GraphicsBase {
public:
    static engine::RefPtr<engine::Scene> scene();

    settings();
    ~settings() override;
    bool init() override;

    void closeCallback(engine::Node* sender);
    void selectColor(engine::Node* sender);
    void addBackColor(float x, float y, double threshold, std::string file, int tag);
    void selectBackColor(engine::Node* sender);
    void showConsent(engine::Node* sender);

    // What the consent section says for the host's status; nothing for "3",
    // which has no section.
    static std::optional<std::string> consentStatusText(const std::string& status);

    // XP at which block colour set 2 and background n unlock.
    static constexpr double kBlockColor2Xp = 50000;
    static constexpr double backColorXp(int n) { return (n - 1) * 25000.0; }

    int nBlockColorAtOpen = 1;
    int nBackColorAtOpen = 1;
    engine::WeakRef<engine::Sprite> blockTick;
    engine::WeakRef<engine::Sprite> backTick;

private:
    void addConsentSection();
    // The lock message in a bubble over the tile that was tapped.
    void showLockedBubble(int threshold, engine::Node* tile);

    // The game screen under this one, saved before it is rebuilt.
    engine::WeakRef<HelloWorld> m_game;
};
