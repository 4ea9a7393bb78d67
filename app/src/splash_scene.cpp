// The loading screen. It hands over to the game screen one second after its
// creation, whatever the network does in the meantime.
#include "app/splash_scene.h"

#include "data/game_data.h"
#include "engine/action.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "game/hello_world.h"
#include "online/leaderboard_scene.h"

engine::RefPtr<LeaderboardScene> SplashScene::leaderboard;

void SplashScene::releaseLeaderboard() { leaderboard.reset(); }

engine::RefPtr<engine::Scene> SplashScene::scene() { return makeScreenScene<SplashScene>(); }

SplashScene::~SplashScene() = default;

const std::vector<std::string>& SplashScene::pictures() {
    static const std::vector<std::string> files{"loadingbg.png", "loading1.png", "loading2.png", "loading3.png",
                                                "loading4.png"};
    return files;
}

bool SplashScene::init() {
    if (!initBase()) return false;

    const auto& files = pictures();
    addGraphics(0, 0, files[0]);

    engine::Animation animation{
        .frames = {files.begin() + 1, files.end()},
        .delayPerFrame = 0.325f,
        .restoreOriginalFrame = true,
    };
    auto* spinner = addGraphics(static_cast<float>(nWidth / 2 - 139), 865, files[1]);
    spinner->runAction(engine::RepeatForever::create(engine::Animate::create(std::move(animation))));

    auto& audio = engine::Director::get().audio();
    audio.setEffectsVolume(0.5f);
    audio.setMusicVolume(0.5f);

    // The background leaderboard instance lives for the whole run; on a first
    // start it registers the device key and posts the first entry.
    LeaderboardScene::UIType = 3;
    auto board = engine::makeRef<LeaderboardScene>();
    if (board->init()) {
        board->setKeyboardEnabled(false);  // never on screen: it listens to answers only
        leaderboard = board;
    }
    gameData* record = gameData::getData();
    if (record->devid.empty() && leaderboard) leaderboard->getUniqueKey();
    // An exchange the last run did not see settled is sent again.
    if (leaderboard) leaderboard->resendPendingExchange();

    scheduleOnce("changeMainScene", [this](float dt) { changeMainScene(dt); }, kHandOverDelay);
    return true;
}

void SplashScene::changeMainScene(float) {
    engine::Director::get().replaceScene(HelloWorld::scene());
}
