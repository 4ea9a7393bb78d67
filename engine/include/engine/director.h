// The director owns the scene stack, the frame loop and the engine's services.
// One director exists at a time; the launcher (or a test) creates it and it is
// reached through Director::get() — the one process-wide handle of the engine,
// as the game's screens expect a platform engine to be.
//
// A frame, Director::step():
//   1. frame hooks (the host's answer queue is drained here),
//   2. queued input (touches, keys, background/foreground),
//   3. scheduler, then actions,
//   4. a pending scene change takes effect,
//   5. objects released during the frame are freed,
//   6. draw, when asked (in a window when the frame differs from the one it
//      shows; headless only when pixels are wanted).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/input.h"
#include "engine/ref.h"

namespace engine {

class ActionManager;
class AudioEngine;
class EventDispatcher;
class FileUtils;
class NotificationCenter;
class Random;
class Scene;
class Scheduler;
class SecretStore;
class TextureCache;
class UserDefault;
class View;

struct EngineConfig {
    bool headless = true;
    std::string resourceRoot;  // pictures and fonts; empty: GRIDORA_RESOURCES or the build's folder
    std::string dataDir;       // the stores; must exist or be creatable
    std::optional<uint32_t> seed;  // none: self-seeding
};

class Director {
public:
    explicit Director(EngineConfig config);
    ~Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    static Director& get();
    static bool exists();

    const EngineConfig& config() const { return m_config; }

    // The drawing view. createView makes a window, or an offscreen view when
    // headless; a window is shrunk to fit the screen unless `exactSize`.
    View* view() const;
    void setView(std::unique_ptr<View> view);
    std::unique_ptr<View> createView(const std::string& title, int width, int height, bool exactSize = false) const;
    void setDesignResolution(float width, float height);  // letterboxed into the frame
    Size visibleSize() const;
    Vec2 visibleOrigin() const;
    void setFrameInterval(double seconds);
    double frameInterval() const { return m_frameInterval; }

    // Scene stack. The first scene is run at once; later changes take effect
    // at the end of the current step, as the platform does.
    void runWithScene(RefPtr<Scene> scene);
    void pushScene(RefPtr<Scene> scene);
    void popScene();
    void replaceScene(RefPtr<Scene> scene);
    Scene* runningScene() const;
    size_t sceneCount() const;
    void end();  // the program ends after this frame
    bool isEnding() const { return m_ending; }
    // Tells the application once that the program ends, while every scene
    // still stands. The step that saw end() does it; a launcher whose run
    // ended otherwise (its frames ran out) calls it before tearing down.
    void finish();
    // The scene stack, bottom first.
    const std::vector<RefPtr<Scene>>& scenes() const { return m_stack; }

    // Frame loop state (background stops it).
    void stopAnimation() { m_animating = false; }
    void startAnimation() { m_animating = true; }
    bool isAnimating() const { return m_animating; }

    // One frame at the frame interval. Does nothing to the scene while
    // animation is stopped, except that input (and the hooks) still run.
    void step(bool draw);
    // One frame that advances the clock by `seconds` (a window's real time).
    void step(bool draw, double seconds);
    void queueInput(InputEvent event);
    // Sees every input event just before it is dispatched, and may adjust it
    // (a session recorder); none by default.
    using InputObserver = std::function<void(InputEvent&)>;
    void setInputObserver(InputObserver observer) { m_inputObserver = std::move(observer); }
    using FrameHook = std::function<void()>;
    uint64_t addFrameHook(FrameHook hook);
    void removeFrameHook(uint64_t id);
    uint64_t frameCount() const { return m_frames; }
    // Frames drawn and shown in a window. A window is drawn only when what it
    // would show differs from what it shows (or the system asked again).
    uint64_t presentedFrames() const { return m_presentedFrames; }
    double elapsedTime() const { return m_time; }

    // Window mode: poll events, step, present and wait out the frame until end().
    int runWindowLoop();
    // One frame of that loop; false once the program ends or without a
    // window. The clock follows real time, at most kMaxFrameTime a frame so
    // a stall does not jump the game; a minimised window is not drawn.
    bool runWindowFrame();
    static constexpr double kMaxFrameTime = 0.1;

    // Keeps an object alive until the current step has finished.
    void releaseLater(RefPtr<Ref> object);
    // Drops unused textures once the current step's releases are done, so the
    // pictures of a screen closed during the step are freed with it.
    void requestTexturePurge() { m_purgeTextures = true; }

    // The Java VM handle registered at start-up (opaque here: JNI lives in host/).
    void setJavaVM(void* vm) { m_javaVM = vm; }
    void* javaVM() const { return m_javaVM; }

    // Pixels and the scene as data.
    bool saveScreenshot(const std::string& path);  // draws the current frame first
    std::optional<Color4> readPixel(Vec2 engine);   // draws the current frame first
    std::string dumpScene() const;                  // JSON of the running scene

    Scheduler& scheduler();
    ActionManager& actionManager();
    EventDispatcher& eventDispatcher();
    NotificationCenter& notifications();
    UserDefault& userDefault();
    SecretStore& secrets();
    TextureCache& textures();
    // Starts decoding these pictures, found through the search folders as they
    // are now, on another thread: the first screen's pictures while the window
    // and the host start. A later lookup that finds another file decodes that.
    void prefetchPictures(const std::vector<std::string>& files);
    FileUtils& files();
    AudioEngine& audio();
    Random& random();

private:
    struct Services;
    void applySceneChange();
    void handleInput(const InputEvent& e);
    void draw();

    struct WindowLoop;
    struct WindowLoopDelete {
        void operator()(WindowLoop* loop) const;
    };
    std::unique_ptr<WindowLoop, WindowLoopDelete> m_windowLoop;

    EngineConfig m_config;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<View> m_view;
    std::vector<RefPtr<Scene>> m_stack;
    std::vector<InputEvent> m_input;
    InputObserver m_inputObserver;
    std::vector<RefPtr<Ref>> m_releasePool;
    struct SceneChange;
    std::vector<SceneChange> m_pendingChanges;
    std::vector<std::pair<uint64_t, FrameHook>> m_hooks;
    uint64_t m_nextHook = 1;
    Size m_designSize{800.f, 1280.f};  // what a view set later is given
    double m_frameInterval = 1.0 / 60.0;
    double m_time = 0.0;
    uint64_t m_frames = 0;
    uint64_t m_presentedFrames = 0;
    uint64_t m_presentedPrint = 0;
    bool m_redrawWanted = true;
    void* m_javaVM = nullptr;
    bool m_animating = true;
    bool m_ending = false;
    bool m_finished = false;
    bool m_inStep = false;
    bool m_purgeTextures = false;
};

}  // namespace engine
