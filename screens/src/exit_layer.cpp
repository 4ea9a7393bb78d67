// The game-over and pause overlay: its two layouts and its buttons.
#include "screens/exit_layer.h"

#include "data/game_data.h"
#include "engine/director.h"
#include "engine/menu.h"
#include "game/game_routes.h"
#include "game/hello_world.h"
#include "host/java_invoke.h"

namespace {

// Draws one overlay in two layouts, game over and paused, which share the panel from buildCommon
// and the button row from addBottomRow. The mode stored by buildCommon later decides what
// noCallback does: replace the scene with a new game, or remove the overlay and let the caller go
// on. Leaderboard and settings are opened through the game's routes, while rating and sharing are
// passed to the host.
constexpr int kTitleSize = 31;  // trunc(font unit × 0.9)
constexpr const char* kShareTitle = "Gridora Game";

}  // namespace

ExitLayer::ExitLayer() = default;
ExitLayer::~ExitLayer() = default;

bool ExitLayer::init() { return initBase(); }

// Has to run first in either layout, because the positions that follow are worked out from nWidth
// and nHeight. With 800 by 1280 the panel's corner lands at 107, 327.
void ExitLayer::buildCommon(GraphicsBase* caller, int mode) {
    initBase(800, 1280);
    callerScreen = caller;
    nPopupMode = mode;
    auto* panel = addGraphics(static_cast<float>(nWidth / 2 - 293), static_cast<float>(nHeight / 2 - 313), "bg1.png");
    panel->setScaleX(1.2f);
}

void ExitLayer::addBottomRow() {
    const int w = nWidth / 2, h = nHeight / 2;
    addButton(static_cast<float>(w - 300), static_cast<float>(h + 130), "leadrboard.png", "leadrboard.png",
              "leadrboard.png", [this](engine::Node* s) { leaderCallback(s); });
    addButton(static_cast<float>(w - 150), static_cast<float>(h + 130), "rate.png", "rate.png", "rate.png",
              [this](engine::Node* s) { fbCallback(s); });
    addButton(static_cast<float>(w), static_cast<float>(h + 130), "setting.png", "setting.png", "setting.png",
              [this](engine::Node* s) { settingCallback(s); });
    // Without this flag the share button is left out, and fbCallback takes its other branch.
    if (gameData::bAdSupported) {
        auto* share = addButton(static_cast<float>(w + 180), static_cast<float>(h + 160), "share.png", "share.png",
                                "share.png", [this](engine::Node* s) { shareCallback(s); });
        share->setScale(1.8f);
    }
}

// Returns this object itself, not a new one, so the caller's reference remains the owner. Unlike
// the pause layout, it sets no back action.
ExitLayer* ExitLayer::getplayScreenLayer(GraphicsBase* caller, int mode) {
    buildCommon(caller, mode);
    const auto w = static_cast<float>(nWidth / 2);
    const int h = nHeight / 2;
    addBMLabel(w, 400, "GAME OVER!", kTitleSize);
    addBMLabel(w, 480, "NO POSSIBLE MOVE!", kTitleSize);
    auto* play = addButton(w - 112, static_cast<float>(h - 60), "play2.png", "play2.png", "play2.png",
                           [this](engine::Node* s) { noCallback(s); });
    play->setScale(1.5f);
    addBottomRow();
    return this;
}

ExitLayer* ExitLayer::getplayScreenLayer1(GraphicsBase* caller, int mode) {
    buildCommon(caller, mode);
    const auto w = static_cast<float>(nWidth / 2);
    const int h = nHeight / 2;
    addBMLabel(w, 450, "GAME PAUSED", kTitleSize);
    auto* home = addButton(w - 56, static_cast<float>(h - 45), "goback.png", "goback.png", "goback.png",
                           [this](engine::Node* s) { homeCallback(s); });
    home->setScaleX(2.2f);
    home->setScaleY(1.7f);
    addButton(w + 287, static_cast<float>(h - 314), "close2.png", "close2.png", "close2.png",
              [this](engine::Node* s) { noCallback(s); });
    // The back key has no button to pass, so noCallback must accept a null sender; its cast then
    // yields null and the disabling is skipped.
    setBackAction([this] { noCallback(nullptr); });
    addBottomRow();
    return this;
}

void ExitLayer::noCallback(engine::Node* sender) {
    // Disabled first, so a second tap before the scene changes does nothing.
    if (auto* item = dynamic_cast<engine::MenuItemImage*>(sender)) item->setEnabled(false);
    if (nPopupMode == kGameOverMode) {
        // Set before the scene is made: 1 has the new game screen start afresh, while 0 would
        // resume the saved game.
        HelloWorld::nMode = 1;
        engine::Director::get().replaceScene(HelloWorld::scene());
    } else {
        // The caller is looked up again here because it may be gone by now; its flag is cleared
        // before the overlay goes.
        if (auto* caller = callerScreen.get()) caller->bDialogOpen = false;
        // This may release the last reference to the overlay, so no member may be used after it.
        removeFromParent(true);
    }
    javaInvoke::showAds(1);
}

// Ends the whole run; it does not lead to another screen.
void ExitLayer::homeCallback(engine::Node*) { engine::Director::get().end(); }

void ExitLayer::leaderCallback(engine::Node*) {
    // The settings screen makes this same call while it is being built, which is why
    // settingCallback has none.
    javaInvoke::showAds(0);
    game::pushRoute(game::GameRoutes::instance.leaderboardScene, "leaderboard");
}

// One button with two meanings: the rating page where bAdSupported is set, the host's showFB where
// it is not.
void ExitLayer::fbCallback(engine::Node*) {
    if (gameData::bAdSupported)
        javaInvoke::showRatingPage(kShareTitle, gameData::packageID, gameData::DownloadMarket);
    else
        javaInvoke::showFB();
}

void ExitLayer::settingCallback(engine::Node*) {
    game::pushRoute(game::GameRoutes::instance.settingsScene, "settings");
}

void ExitLayer::shareCallback(engine::Node*) {
    javaInvoke::showAppSharing(kShareTitle, gameData::packageID, gameData::DownloadMarket);
}
