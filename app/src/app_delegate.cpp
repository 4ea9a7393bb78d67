// Launch configuration and the first-scene choice.
#include "app/app_delegate.h"

#include <memory>
#include <string>
#include <vector>

#include "app/splash_scene.h"
#include "data/game_data.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/view.h"
#include "game/hello_world.h"
#include "host/java_invoke.h"
#include "screens/cross_ads.h"
#include "screens/routes.h"

namespace app {

FirstScene chooseFirstScene(bool adSupported, const std::function<bool()>& isAdReady,
                            const std::function<std::string()>& queryConsent) {
    if (!adSupported) return FirstScene::Loading;
    if (!isAdReady || !isAdReady()) return FirstScene::Loading;
    return queryConsent() == "0" ? FirstScene::Loading : FirstScene::CrossPromotion;
}

}  // namespace app

namespace {

constexpr int kDesignWidth = 800;
constexpr int kDesignHeight = 1280;

// TTF names the screens use, mapped to the font files we ship.
void registerFonts(engine::FileUtils& files) {
    const std::string bold = files.fullPathFor("fonts/LiberationSans-Bold.ttf");
    if (!bold.empty()) engine::registerFontName("Arial Bold", bold);
}

constexpr engine::Color3 kBackdrop{13, 16, 42};

}  // namespace

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() {
    SplashScene::releaseLeaderboard();
    if (engine::Director::exists()) engine::Director::get().audio().end();
}

void AppDelegate::initContextAttributes() {
    engine::Application::setContextAttributes(
        {.red = 8, .green = 8, .blue = 8, .alpha = 8, .depth = 24, .stencil = 8, .multisampling = 0});
}

bool AppDelegate::applicationDidFinishLaunching() {
    auto& director = engine::Director::get();
    // The loading screen's pictures are decoded while the window is made and
    // the host starts, from the folders the game ships. A picture in the host's
    // folder (asked for below) takes precedence: it is found then and decoded
    // instead.
    const std::vector<std::string> shipped{"ads1", "gfx", "fonts"};
    director.files().setSearchPaths(shipped);
    director.prefetchPictures(SplashScene::pictures());
    if (!director.view()) director.setView(director.createView("Gridora", kDesignWidth, kDesignHeight));
    // Around the design area in a window of another shape: the deep navy of the
    // game's night backgrounds, so the bars read as part of the picture.
    if (director.view()) director.view()->setBackdrop(kBackdrop);
    director.setDesignResolution(kDesignWidth, kDesignHeight);

    std::vector<std::string> searchPaths{javaInvoke::getFileDir()};
    searchPaths.insert(searchPaths.end(), shipped.begin(), shipped.end());
    director.files().setSearchPaths(std::move(searchPaths));
    registerFonts(director.files());
    director.setFrameInterval(static_cast<double>(1.0f / 60.0f));

    screens::registerRoutes();
    CrossAds::loadingScene = [] { return SplashScene::scene(); };

    const auto first = app::chooseFirstScene(gameData::bAdSupported, [] { return CrossAds::isAdready(); },
                                             [] { return javaInvoke::QueryConsent(); });
    director.runWithScene(first == app::FirstScene::CrossPromotion ? CrossAds::scene() : SplashScene::scene());
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    HelloWorld::saveAllOnLeaving();
    auto& director = engine::Director::get();
    director.stopAnimation();
    director.audio().pauseMusic();
    director.audio().pauseAllEffects();
}

void AppDelegate::applicationWillEnterForeground() {
    auto& director = engine::Director::get();
    director.startAnimation();
    director.audio().resumeMusic();
}

void AppDelegate::applicationWillTerminate() { HelloWorld::saveAllOnLeaving(); }

namespace {
std::unique_ptr<AppDelegate> g_delegate;
}

extern "C" void gridora_app_init() {
    engine::logDebug("gridora: application init");
    g_delegate.reset();
    g_delegate = std::make_unique<AppDelegate>();
}

extern "C" void gridora_app_shutdown() { g_delegate.reset(); }
