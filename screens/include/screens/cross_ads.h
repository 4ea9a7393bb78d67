// CrossAds: the cross-promotion start screen. A large promotion picture, a
// "More Games" bar and four tiles that slide in; one tile, chosen at random,
// then pulses. A tile hands its slot to the host; the picture, the close
// button and the back key go on to the loading screen.
#pragma once

#include <functional>

#include "engine/menu.h"
#include "engine/ref.h"
#include "engine/scene.h"
#include "ui/graphics_base.h"

class CrossAds : public GraphicsBase {
public:
    static engine::RefPtr<engine::Scene> scene();
    // All four tile pictures can be found through the search path.
    static bool isAdready();

    // Always 0: the one layout there is.
    static int orientation;
    // The loading screen that follows this one. It lives above this layer
    // (app/), which fills it in at start-up.
    static std::function<engine::RefPtr<engine::Scene>()> loadingScene;

    CrossAds();
    ~CrossAds() override;
    bool init() override;
    void onKeyReleased(int code) override;

    void showad(engine::Node* sender);
    void showCrossAd(int slot, int market);
    void showStartAction(engine::MenuItemImage* item, float dx, float dy);
    void showBackImage(float dt);
    void gotoGameScreen(engine::Node* sender);

    engine::WeakRef<engine::MenuItemImage> highlightedAd;

    static constexpr int kTiles = 4;

private:
    bool m_leaving = false;
};
