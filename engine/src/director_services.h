// Internal: what the director owns besides the scene stack. Shared by the
// director's logic half (director.cpp) and its view half (director_view.cpp),
// which creates the texture cache when a view is set.
#pragma once

#include <memory>
#include <string>

#include "engine/action.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/input.h"
#include "engine/notification_center.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "engine/scheduler.h"
#include "engine/texture_cache.h"
#include "engine/user_default.h"
#include "picture_cache.h"

namespace engine {

struct Director::Services {
    Services(const std::string& userDefaultPath, const std::string& secretsPath,
             std::string resourceRoot)
        : userDefault(userDefaultPath), secrets(secretsPath), files(std::move(resourceRoot)) {}

    Scheduler scheduler;
    ActionManager actions;
    EventDispatcher events;
    NotificationCenter notifications;
    UserDefault userDefault;
    SecretStore secrets;
    FileUtils files;
    AudioEngine audio;
    Random random;
    // Decoded pictures outlive views and purges; textures are made from them.
    PictureCache pictures;
    // Needs the view's renderer: made by setView, dropped before the view.
    std::unique_ptr<TextureCache> textures;
};

// A scene change asked for during a frame; applied in order after the actions.
struct Director::SceneChange {
    enum Kind { Replace, Push, Pop } kind = Replace;
    RefPtr<Scene> scene;  // null for Pop
};

}  // namespace engine
