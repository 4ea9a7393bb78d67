// The cross-promotion screen: building it, the tiles' slide-in and pulse,
// the host call of a tile, and leaving for the loading screen.
#include "screens/cross_ads.h"

#include <cstdio>

#include "data/game_data.h"
#include "engine/action.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/random.h"
#include "host/java_invoke.h"

namespace {

// Builds a promotion screen whose four tiles slide in together for one second, after which one of
// them, picked at random, starts to pulse. A tapped tile sends its slot number and the market to
// the host. The main picture, the close button and the back key share one way out, gotoGameScreen,
// which replaces the scene with whatever loadingScene makes.
constexpr int kBarTitleSize = 19;  // trunc(font unit × 0.55)

// x and y are the design units addButton takes, with y growing downwards, while dy counts upwards:
// -300 starts the lower two tiles below their places.
struct Tile {
    const char* file;
    float x, y;
    float dx, dy;  // where the slide-in starts, from home (engine units)
};
constexpr Tile kTileTable[CrossAds::kTiles] = {
    {"crossad1.png", 50, 630, -400, 0},
    {"crossad2.png", 450, 630, 400, 0},
    {"crossad3.png", 50, 930, -400, -300},
    {"crossad4.png", 450, 930, 400, -300},
};

}  // namespace

int CrossAds::orientation = 0;
// Must be set from outside before the player leaves; while it is empty, gotoGameScreen logs and
// stays on this screen.
std::function<engine::RefPtr<engine::Scene>()> CrossAds::loadingScene;

engine::RefPtr<engine::Scene> CrossAds::scene() { return makeScreenScene<CrossAds>(); }

// Looks for the four tile pictures alone, and one missing file is enough for false.
bool CrossAds::isAdready() {
    const auto& files = engine::Director::get().files();
    for (const Tile& tile : kTileTable)
        if (!files.exists(tile.file)) return false;
    return true;
}

CrossAds::CrossAds() = default;
CrossAds::~CrossAds() = default;

bool CrossAds::init() {
    if (!initBase()) return false;
    // The mask keeps the two lowest bits, 0 to 3, and the added 1 turns them into a slot: a draw
    // of 6 gives 2, so slot 3 and tiles[2].
    const int highlighted = static_cast<int>(engine::Director::get().random().next() & 3u) + 1;

    addButton(0, 0, "crossadmain1.png", "crossadmain1.png", "crossadmain1.png",
              [this](engine::Node* s) { gotoGameScreen(s); });
    addButton(static_cast<float>(nWidth - 70), -8, "adclose1.png", "adclose1.png", "adclose1.png",
              [this](engine::Node* s) { gotoGameScreen(s); })
        ->setScale(0.6f);
    addGraphics(0, 640, "adbar1.png");
    addLabel(400, 660, "More Games", "Arial Bold", kBarTitleSize);

    engine::MenuItemImage* tiles[kTiles] = {};
    for (int i = 0; i < kTiles; ++i) {
        const Tile& t = kTileTable[i];
        auto* tile = addButton(t.x, t.y, t.file, t.file, t.file, [this](engine::Node* s) { showad(s); });
        tile->setRotation(90.f);
        // showad reads this tag back and sends it to the host as the slot, so slots count from 1.
        tile->setTag(i + 1);
        tiles[i] = tile;
    }
    highlightedAd = tiles[highlighted - 1];
    for (int i = 0; i < kTiles; ++i) showStartAction(tiles[i], kTileTable[i].dx, kTileTable[i].dy);
    // The delay must stay longer than the one-second slide, so that the pulse starts on a tile
    // already at rest.
    scheduleOnce("showBackImage", [this](float dt) { showBackImage(dt); }, 1.2f);
    return true;
}

void CrossAds::showStartAction(engine::MenuItemImage* item, float dx, float dy) {
    if (item == nullptr) return;
    // Read before the tile is shifted, since this is where the slide has to end.
    const engine::Vec2 home = item->position();
    item->setScale(0.98f);
    item->setPosition(home + engine::Vec2{dx, dy});
    item->runAction(engine::MoveTo::create(1.0f, home));
}

void CrossAds::showBackImage(float) {
    // The two factors cancel out, so the size does not drift over the cycles: 0.98 grows to about
    // 1.058 and returns to 0.98 every two seconds.
    if (auto* tile = highlightedAd.get())
        tile->runAction(engine::RepeatForever::create(
            engine::Sequence::create({engine::ScaleBy::create(1.0f, 1.08f), engine::ScaleBy::create(1.0f, 1.f / 1.08f)})));
}

void CrossAds::showad(engine::Node* sender) {
    if (sender == nullptr) return;
    showCrossAd(sender->tag(), gameData::DownloadMarket);
}

void CrossAds::showCrossAd(int slot, int market) {
    JniMethodInfo info;
    // The signature stands for two ints and no result, matching slot and market below. When the
    // lookup fails there is nothing to call or release.
    if (!javaInvoke::getStaticMethodInfo(info, "showCrossAd", "(II)V")) return;
    javaInvoke::callStaticVoidMethod(info, slot, market);
    javaInvoke::releaseMethodInfo(info);
}

void CrossAds::gotoGameScreen(engine::Node*) {
    // The picture, the close button and the back key may all come in one
    // frame: the loading screen is made once.
    if (m_leaving) return;
    if (!loadingScene) {
        engine::logDebug("CrossAds: no loading screen to go on to");
        return;
    }
    auto next = loadingScene();
    if (!next) return;
    // Set only once a scene exists, so an attempt that failed above leaves the exits working for
    // another try.
    m_leaving = true;
    engine::Director::get().replaceScene(std::move(next));
}

void CrossAds::onKeyReleased(int code) {
    if (code == engine::kKeyBack) gotoGameScreen(nullptr);
}
