// ExitLayer: the full-screen overlay the game screen puts over the board when
// the game is over (mode 1: play again) or paused (mode 2: resume or leave).
// Both layouts share the panel and the leaderboard, rate, settings and share
// buttons. It is a dialog of the game screen: closing clears the caller's
// bDialogOpen.
#pragma once

#include "engine/ref.h"
#include "ui/graphics_base.h"

class ExitLayer : public GraphicsBase {
public:
    ExitLayer();
    ~ExitLayer() override;

    bool init() override;

    // Build a layout; both return the overlay itself.
    ExitLayer* getplayScreenLayer(GraphicsBase* caller, int mode);   // game over
    ExitLayer* getplayScreenLayer1(GraphicsBase* caller, int mode);  // pause

    void noCallback(engine::Node* sender);
    void homeCallback(engine::Node* sender);
    void leaderCallback(engine::Node* sender);
    void fbCallback(engine::Node* sender);
    void settingCallback(engine::Node* sender);
    void shareCallback(engine::Node* sender);

    engine::WeakRef<GraphicsBase> callerScreen;
    int nPopupMode = 0;  // 1 game over, anything else pause

    static constexpr int kGameOverMode = 1;
    static constexpr int kPauseMode = 2;

private:
    void buildCommon(GraphicsBase* caller, int mode);
    void addBottomRow();
};
