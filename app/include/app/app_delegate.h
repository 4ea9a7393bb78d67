// The application delegate: configures the engine at launch, chooses the
// first scene, and stops and restarts the frame loop and music when the
// program goes to the background and comes back. Going to the background and
// ending both save the game first: a phone ends background programs at will.
#pragma once

#include <functional>
#include <string>

#include "engine/application.h"
#include "engine/ref.h"
#include "engine/scene.h"

class AppDelegate : public engine::Application {
public:
    AppDelegate();
    ~AppDelegate() override;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void applicationWillTerminate() override;
    void initContextAttributes() override;
};

namespace app {

enum class FirstScene { Loading, CrossPromotion };

// Which scene a launch starts with. The consent status is asked only when
// advertising is supported and the promotion is ready.
FirstScene chooseFirstScene(bool adSupported, const std::function<bool()>& isAdReady,
                            const std::function<std::string()>& queryConsent);

}  // namespace app

// The library's application entry point: creates the one delegate (deleting a
// previous one first). The platform start-up calls it when the core is loaded.
extern "C" __attribute__((visibility("default"))) void gridora_app_init();
// Deletes the delegate (the audio engine ends with it).
extern "C" __attribute__((visibility("default"))) void gridora_app_shutdown();
