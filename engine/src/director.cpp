// The director's logic half: services, scene stack, the frame step, input
// dispatch and the scene dump. The view half (window loop, drawing, pixels)
// is in director_view.cpp. Nothing here touches SDL directly.
#include "engine/director.h"
#include "engine/edit_box.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <type_traits>
#include <variant>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "director_services.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/view.h"

#ifndef GRIDORA_DEFAULT_RESOURCES
// The last choice in resourceRootFor; a build can define its own value.
#define GRIDORA_DEFAULT_RESOURCES "resources"
#endif

namespace engine {

namespace fs = std::filesystem;

namespace {

// Set by the constructor and cleared late in the destructor, so Director::get() still works while
// scenes are being torn down.
Director* g_current = nullptr;

// Also the size of the offscreen view that textures() makes when no view was set.
constexpr int kHeadlessWidth = 800;
constexpr int kHeadlessHeight = 1280;

std::string resourceRootFor(const EngineConfig& config) {
    // The configured folder wins, then a non-empty GRIDORA_RESOURCES, then the built-in default. A
    // variable set to nothing counts as unset.
    if (!config.resourceRoot.empty()) return config.resourceRoot;
    if (const char* env = std::getenv("GRIDORA_RESOURCES"); env != nullptr && *env != '\0') return env;
    return GRIDORA_DEFAULT_RESOURCES;
}

// The data folder and its owner-only "secure" folder. An empty or unusable
// folder is logged; the stores then keep their values in memory.
void prepareDataDir(const std::string& dir) {
    if (dir.empty()) {
        logDebug("Director: no data folder; stores keep values in memory");
        return;
    }
    std::error_code ec;
    // A folder that already exists is no error here: `ec` stays clear, which is why it is tested
    // rather than the return value.
    fs::create_directories(dir, ec);
    if (ec) {
        logDebug("Director: cannot create data folder %s (%s)", dir.c_str(), ec.message().c_str());
        return;
    }
    const fs::path secure = fs::path(dir) / "secure";
    fs::create_directory(secure, ec);
    // `replace` sets exactly the owner's rights, dropping those of group and others, and does so
    // on each start, also for a folder made earlier.
    if (!ec) fs::permissions(secure, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec) logDebug("Director: cannot prepare %s (%s)", secure.c_str(), ec.message().c_str());
}

// An empty folder must give an empty path, not a bare file name, which would put the store in the
// working directory. With "/data" and "userdefault.db" the result is "/data/userdefault.db" on a
// POSIX system.
std::string storePath(const std::string& dir, const char* file) {
    return dir.empty() ? std::string() : (fs::path(dir) / file).string();
}

// Joins several lambdas into one callable for std::visit; the using line makes their call
// operators overloads of each other, so the event's type picks the handler.
template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
// Lets Overloaded{...} deduce its types from the lambdas given to it.
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace

Director::Director(EngineConfig config) : m_config(std::move(config)) {
    assert(g_current == nullptr && "one director at a time");
    // Runs before the services are built, since the store paths handed to them lie in these
    // folders.
    prepareDataDir(m_config.dataDir);
    m_services = std::make_unique<Services>(storePath(m_config.dataDir, "userdefault.db"),
                                            storePath(m_config.dataDir, "secure/secrets.db"),
                                            resourceRootFor(m_config));
    // Without a configured seed the generator keeps the state it was constructed with.
    if (m_config.seed) m_services->random.seed(*m_config.seed);
    // Set only after the services exist, as the accessors reached through get() dereference
    // m_services.
    g_current = this;
    // Headless runs draw offscreen, so textures work from the start; a window
    // is made by the launcher and handed over with setView.
    if (m_config.headless) {
        auto view = View::createOffscreen(kHeadlessWidth, kHeadlessHeight);
        if (view) setView(std::move(view));
        else logDebug("Director: cannot create the offscreen view");
    }
}

// Only the top scene can still need onExit: a push has already called it on the scene below.
// cleanup() has not run for the covered scenes, so it runs for the whole stack.
Director::~Director() {
    // Scenes go first, while the services they unregister from still exist.
    if (!m_stack.empty() && m_stack.back()->isRunning()) m_stack.back()->onExit();
    for (auto& scene : m_stack) scene->cleanup();
    m_pendingChanges.clear();
    m_stack.clear();
    // Destroying a batch may call releaseLater again. Each round moves the batch out first, so
    // late arrivals land in the emptied pool and get a round of their own.
    while (!m_releasePool.empty()) {
        auto pool = std::move(m_releasePool);
        m_releasePool.clear();
    }
    m_hooks.clear();
    m_input.clear();
    // Whatever the services still hold dies without a director to report to.
    g_current = nullptr;
    // The remaining order matters too: the other services go next and the view, which owns the
    // renderer, goes last.
    m_services->textures.reset();  // before the renderer they were made with
    m_services.reset();
    m_view.reset();
}

Director& Director::get() {
    assert(g_current != nullptr && "no director");
    return *g_current;
}

bool Director::exists() { return g_current != nullptr; }

View* Director::view() const { return m_view.get(); }

void Director::setDesignResolution(float width, float height) {
    // Kept even without a view: setView applies it to whichever view comes later.
    m_designSize = {width, height};
    if (m_view) m_view->setDesignResolution(m_designSize);
}

// Without a view the whole design area counts as visible, with its origin at zero.
Size Director::visibleSize() const { return m_view ? m_view->visibleSize() : m_designSize; }

Vec2 Director::visibleOrigin() const { return m_view ? m_view->visibleOrigin() : Vec2{}; }

void Director::setFrameInterval(double seconds) {
    // Zero, negative, infinite and NaN values are ignored and the old interval stays; NaN fails
    // the first comparison.
    if (seconds > 0.0 && std::isfinite(seconds)) m_frameInterval = seconds;
}

// ---- scenes -------------------------------------------------------------------------

void Director::runWithScene(RefPtr<Scene> scene) {
    if (!scene) return;
    // Only the first scene is entered at once. With a scene already on the stack the call becomes
    // a queued replacement, applied in a later part of a step.
    if (!m_stack.empty()) {
        replaceScene(std::move(scene));
        return;
    }
    // Pushed before onEnter, so runningScene() already returns the new scene inside its handler.
    m_stack.push_back(scene);
    scene->onEnter();
}

// Push, pop and replace only queue the change; applySceneChange carries them out in the order
// asked. A null scene is ignored.
void Director::pushScene(RefPtr<Scene> scene) {
    if (scene) m_pendingChanges.push_back({SceneChange::Push, std::move(scene)});
}

void Director::popScene() { m_pendingChanges.push_back({SceneChange::Pop, nullptr}); }

void Director::replaceScene(RefPtr<Scene> scene) {
    if (scene) m_pendingChanges.push_back({SceneChange::Replace, std::move(scene)});
}

Scene* Director::runningScene() const { return m_stack.empty() ? nullptr : m_stack.back().get(); }

size_t Director::sceneCount() const { return m_stack.size(); }

// Only raises a flag: the current step runs to its end and then calls finish().
void Director::end() { m_ending = true; }

void Director::finish() {
    if (m_finished) return;
    // Set before the callback, so a finish() reached from inside applicationWillTerminate returns
    // at once.
    m_finished = true;
    if (Application* app = Application::instance()) app->applicationWillTerminate();
}

void Director::applySceneChange() {
    // Handlers run below may ask for more changes: those wait for the next frame.
    auto changes = std::move(m_pendingChanges);
    // A moved-from vector has no promised contents; clearing makes it surely empty for the changes
    // the handlers ask for.
    m_pendingChanges.clear();
    for (auto& change : changes) {
        switch (change.kind) {
            case SceneChange::Replace: {
                // Replacing the running scene with itself does nothing, neither exit nor enter.
                if (!m_stack.empty() && m_stack.back() == change.scene) break;
                if (!m_stack.empty()) {
                    // This reference keeps the old scene alive through its own handlers and past
                    // the stack's assignment. releaseLater then puts off the freeing until step()
                    // empties the pool.
                    RefPtr<Scene> old = m_stack.back();
                    old->onExit();
                    old->cleanup();
                    m_stack.back() = change.scene;
                    releaseLater(std::move(old));
                } else {
                    m_stack.push_back(change.scene);
                }
                change.scene->onEnter();
                break;
            }
            case SceneChange::Push:
                // The scene below only exits: its timers and actions wait, paused.
                if (!m_stack.empty()) m_stack.back()->onExit();
                m_stack.push_back(change.scene);
                // The new scene is already on top when it enters, and the one below has exited
                // before it.
                change.scene->onEnter();
                break;
            case SceneChange::Pop: {
                if (m_stack.empty()) break;
                RefPtr<Scene> old = m_stack.back();
                old->onExit();
                old->cleanup();
                m_stack.pop_back();
                releaseLater(std::move(old));
                // Popping the last scene ends the program; otherwise the uncovered scene enters
                // again.
                if (m_stack.empty()) end();
                else m_stack.back()->onEnter();
                break;
            }
        }
    }
}

// ---- the frame ------------------------------------------------------------------------

void Director::step(bool drawFrame) { step(drawFrame, m_frameInterval); }

// One frame in a fixed order: hooks, input, timers, actions, scene changes, freeing, then drawing.
// Input comes before the timers so that they see its effects in the same frame. The guard stops a
// nested call also in builds where assert is compiled out.
void Director::step(bool drawFrame, double seconds) {
    assert(!m_inStep && "step() from inside a step");
    if (m_inStep) return;
    m_inStep = true;
    ++m_frames;

    // Copies: a hook may add or remove hooks.
    const auto hooks = m_hooks;
    for (const auto& [id, hook] : hooks) {
        // A hook removed by an earlier one in this frame is skipped, and one added now waits for
        // the next frame. The copy also keeps a hook's function alive while it removes itself.
        const bool live = std::any_of(m_hooks.begin(), m_hooks.end(),
                                      [id = id](const auto& h) { return h.first == id; });
        if (live && hook) hook();
    }

    // Events queued by a handler go into the emptied list and wait for the next step.
    auto input = std::move(m_input);
    m_input.clear();
    for (auto& e : input) {
        // The observer sees each event before it is handled, including those that no scene or box
        // takes.
        if (m_inputObserver) m_inputObserver(e);
        handleInput(e);
    }

    // While animation is stopped, time, timers, actions and scene changes stand still, and queued
    // changes wait. Hooks and input above still run, so a Foreground event can start it again.
    if (m_animating) {
        m_time += seconds;
        const float dt = float(seconds);
        scheduler().update(dt);
        actionManager().update(dt);
        // Comes after both updates, so scenes are not swapped or cleaned up while timers or
        // actions are being run. A change asked for by a timer still takes effect in this frame.
        applySceneChange();
    }

    // Freeing may release more (a scene freeing its screens).
    while (!m_releasePool.empty()) {
        auto pool = std::move(m_releasePool);
        m_releasePool.clear();
    }
    // Follows the pool, so references held by objects freed above are gone when unused textures
    // are looked for. The request is dropped even if there is no cache yet.
    if (m_purgeTextures && m_services->textures) m_services->textures->purgeUnused();
    m_purgeTextures = false;
    // Lowered before finish() and draw(), so both run outside the guard. The ending frame is still
    // drawn after finish().
    m_inStep = false;
    if (m_ending) finish();

    if (drawFrame) draw();
}

void Director::queueInput(InputEvent event) { m_input.push_back(std::move(event)); }

uint64_t Director::addFrameHook(FrameHook hook) {
    // Ids come from a rising counter rather than a position, so removing one hook leaves the
    // others' ids valid.
    const uint64_t id = m_nextHook++;
    m_hooks.emplace_back(id, std::move(hook));
    return id;
}

void Director::removeFrameHook(uint64_t id) {
    std::erase_if(m_hooks, [id](const auto& h) { return h.first == id; });
}

void Director::handleInput(const InputEvent& e) {
    // Touches, keys and scrolls go to the running scene and are dropped when there is none.
    // std::visit needs a handler for each kind of event, so a new kind without one does not
    // compile.
    std::visit(Overloaded{
                   [this](const TouchEvent& t) {
                       if (Scene* s = runningScene()) eventDispatcher().dispatchTouch(s, t);
                   },
                   [this](const KeyEvent& k) {
                       if (Scene* s = runningScene()) eventDispatcher().dispatchKey(s, k);
                   },
                   [this](const ScrollEvent& w) {
                       if (Scene* s = runningScene()) eventDispatcher().dispatchScroll(s, w);
                   },
                   [this](const TextEvent& t) {
                       if (EditBox::dispatchText(t)) return;
                       // Backspace with no box to edit is the back key, as before.
                       if (t.kind != TextEvent::Backspace) return;
                       if (Scene* s = runningScene()) {
                           // A Backspace text event has no release of its own, so both halves of
                           // the key are sent. Scene changes are only queued meanwhile, so the
                           // same scene gets both.
                           eventDispatcher().dispatchKey(s, KeyEvent{.pressed = true, .code = kKeyBack});
                           eventDispatcher().dispatchKey(s, KeyEvent{.pressed = false, .code = kKeyBack});
                       }
                   },
                   [this](const AppEvent& a) {
                       Application* app = Application::instance();
                       switch (a.kind) {
                           case AppEvent::Background:
                               // Without an application the loop just stops, as the platform's would.
                               if (app != nullptr) app->applicationDidEnterBackground();
                               else stopAnimation();
                               break;
                           case AppEvent::Foreground:
                               if (app != nullptr) app->applicationWillEnterForeground();
                               else startAnimation();
                               break;
                           case AppEvent::Quit:
                               // The rest of this step still runs, and finish() follows at its
                               // end.
                               end();
                               break;
                       }
                   },
               },
               e);
}

void Director::releaseLater(RefPtr<Ref> object) {
    // For objects that may still be in use further up the call stack: the pool's reference keeps
    // them until step() or the destructor empties it.
    if (object) m_releasePool.push_back(std::move(object));
}

// ---- services ---------------------------------------------------------------------------

Scheduler& Director::scheduler() { return m_services->scheduler; }
ActionManager& Director::actionManager() { return m_services->actions; }
EventDispatcher& Director::eventDispatcher() { return m_services->events; }
NotificationCenter& Director::notifications() { return m_services->notifications; }
UserDefault& Director::userDefault() { return m_services->userDefault; }
SecretStore& Director::secrets() { return m_services->secrets; }
FileUtils& Director::files() { return m_services->files; }
AudioEngine& Director::audio() { return m_services->audio; }
Random& Director::random() { return m_services->random; }

void Director::prefetchPictures(const std::vector<std::string>& files) {
    std::vector<std::string> paths;
    for (const auto& file : files) paths.push_back(m_services->files.fullPathFor(file));
    // Goes into the same picture cache that the texture cache is given, so it needs no view. A
    // file that is not found is passed on as an empty path.
    m_services->pictures.prefetch(std::move(paths));
}

TextureCache& Director::textures() {
    // setView normally makes the cache; this covers calls made before it. If assert is compiled
    // out, an offscreen view is made instead.
    if (!m_services->textures) {
        // A window-mode program must set its view before loading pictures.
        assert(m_view && "textures() before a view was set");
        if (!m_view) {
            logDebug("Director: pictures asked for before a view exists; drawing offscreen");
            if (auto view = View::createOffscreen(kHeadlessWidth, kHeadlessHeight)) setView(std::move(view));
        }
        // Checked again because the setView call above builds the cache itself. Only when no view
        // could be made is one built here with a null renderer.
        if (!m_services->textures)
            m_services->textures =
                std::make_unique<TextureCache>(m_services->files, m_view ? m_view->renderer() : nullptr,
                                               &m_services->pictures);
    }
    return *m_services->textures;
}

// ---- the scene as data ----------------------------------------------------------------

namespace {

using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// Four decimals: enough for design units, and "0.1" instead of float noise.
double rounded(float v) { return std::round(double(v) * 1e4) / 1e4; }

void writeString(Writer& w, const char* key, const std::string& value) {
    w.Key(key);
    // The size is passed along, so a text holding a zero byte is not cut short there.
    w.String(value.c_str(), rapidjson::SizeType(value.size()));
}

void writeNumber(Writer& w, const char* key, float value) {
    w.Key(key);
    w.Double(rounded(value));
}

void writeNode(Writer& w, const Node& n, const Affine& parentWorld) {
    const NodeInfo info = n.info();
    // The parent's transform is carried down the recursion, so each node adds only its own step
    // instead of walking up to the root.
    const Affine world = parentWorld.then(n.nodeToParentTransform());
    const Size size = n.contentSize();
    // The anchor is a fraction of the size: 0.5, 0.5 on a 200 by 100 node is the local point 100,
    // 50, which is then mapped to world space. "x" and "y" below are the node's own position, not
    // this point.
    const Vec2 anchorWorld =
        world.apply({n.anchorPoint().x * size.width, n.anchorPoint().y * size.height});

    w.StartObject();
    writeString(w, "kind", info.kind);
    w.Key("tag");
    w.Int(n.tag());
    writeNumber(w, "x", n.position().x);
    writeNumber(w, "y", n.position().y);
    writeNumber(w, "worldX", anchorWorld.x);
    writeNumber(w, "worldY", anchorWorld.y);
    writeNumber(w, "width", size.width);
    writeNumber(w, "height", size.height);
    writeNumber(w, "scaleX", n.scaleX());
    writeNumber(w, "scaleY", n.scaleY());
    writeNumber(w, "rotation", n.rotation());
    w.Key("opacity");
    w.Uint(n.opacity());
    w.Key("visible");
    w.Bool(n.isVisible());
    w.Key("z");
    w.Int(n.localZOrder());
    // These three keys are written only for nodes that report them, so a reader must allow for
    // their absence.
    if (info.texture) writeString(w, "texture", *info.texture);
    if (info.text) writeString(w, "text", *info.text);
    if (info.enabled) {
        w.Key("enabled");
        w.Bool(*info.enabled);
    }
    w.Key("children");
    w.StartArray();
    // Children appear in the order children() holds them; their "z" is written but not used for
    // sorting here.
    for (const auto& child : n.children()) writeNode(w, *child, world);
    w.EndArray();
    w.EndObject();
}

}  // namespace

std::string Director::dumpScene() const {
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    // Starts from an identity transform, so world values are relative to the scene's own parent
    // space. Without a scene the dump is the JSON value null.
    if (Scene* scene = runningScene()) writeNode(w, *scene, Affine{});
    else w.Null();
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace engine
