// The director's view half: making and setting the view (with the texture
// cache that belongs to its renderer), drawing the running scene, pixels and
// screenshots, and the window loop that turns SDL events into input events.
// The scene logic is in director.cpp; this file owns every SDL event call.
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include <SDL.h>

#include "director_services.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/view.h"
#include "render_context.h"

namespace engine {
namespace {

// Everything of a frame but showing it, so pixels can be read before present.
void renderFrame(View& view, Scene* scene) {
    view.beginFrame();
    if (scene == nullptr) return;
    // beginFrame set the renderer's viewport to the letterbox: draw into it.
    const PixelRect vp = view.viewport();
    RenderContext ctx(view.renderer(), view.designSize(), {float(vp.width), float(vp.height)});
    scene->visit(ctx, Affine{}, 1.0f);
}

// What the frame would show, summed up without drawing it.
uint64_t fingerprintFrame(View& view, Scene* scene) {
    view.updateFrameSize();
    const PixelRect vp = view.viewport();
    RenderContext ctx(view.renderer(), view.designSize(), {float(vp.width), float(vp.height)},
                      RenderContext::Pass::Fingerprint);
    if (scene != nullptr) scene->visit(ctx, Affine{}, 1.0f);
    // The letterbox's place, beyond its size that the context already holds.
    return ctx.fingerprint() ^ (uint64_t(uint32_t(vp.x)) << 32 | uint32_t(vp.y));
}

bool isBackKey(SDL_Keycode key) {
    return key == SDLK_ESCAPE || key == SDLK_AC_BACK;
}

// SDL events to input events. Touch ids are small numbers reused as fingers
// lift, so the first finger down is always 0, like the mouse.
class EventTranslator {
public:
    explicit EventTranslator(const View& view) : m_view(view) {}

    std::optional<InputEvent> translate(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING:
                return AppEvent{AppEvent::Quit};
            case SDL_APP_WILLENTERBACKGROUND:
                return toBackground();
            case SDL_APP_DIDENTERFOREGROUND:
                return toForeground();
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) return toBackground();
                if (e.window.event == SDL_WINDOWEVENT_RESTORED) return toForeground();
                return std::nullopt;
            case SDL_TEXTINPUT:
                return TextEvent{.kind = TextEvent::Insert, .text = e.text.text};
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Backspace edits the focused box; without one the director
                // turns it into the back key.
                if (e.key.keysym.sym == SDLK_BACKSPACE)
                    return e.type == SDL_KEYDOWN && e.key.repeat == 0
                               ? std::optional<InputEvent>(TextEvent{.kind = TextEvent::Backspace})
                               : std::nullopt;
                if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)
                    return e.type == SDL_KEYDOWN && e.key.repeat == 0
                               ? std::optional<InputEvent>(TextEvent{.kind = TextEvent::Return})
                               : std::nullopt;
                if (e.key.repeat != 0 || !isBackKey(e.key.keysym.sym)) return std::nullopt;
                return KeyEvent{.pressed = e.type == SDL_KEYDOWN, .code = kKeyBack};
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                return mouseButton(e.button, e.type == SDL_MOUSEBUTTONDOWN);
            case SDL_MOUSEWHEEL: {
                // Taken as the system reports it, so a "natural" setting holds.
                const float lines = e.wheel.preciseY;
                if (lines == 0.f) return std::nullopt;
                return ScrollEvent{.location = m_view.windowToEngine(float(e.wheel.mouseX), float(e.wheel.mouseY)),
                                   .lines = lines};
            }
            case SDL_MOUSEMOTION:
                // Touches arrive as finger events too; their mouse copies are dropped.
                if (!m_mouseDown || e.motion.which == SDL_TOUCH_MOUSEID) return std::nullopt;
                return touch(TouchPhase::Moved, 0, float(e.motion.x), float(e.motion.y));
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                return finger(e.tfinger, e.type);
            default:
                return std::nullopt;
        }
    }

private:
    std::optional<InputEvent> toBackground() {
        if (m_background) return std::nullopt;
        m_background = true;
        return AppEvent{AppEvent::Background};
    }

    std::optional<InputEvent> toForeground() {
        // A window restored from maximised was never in the background.
        if (!m_background) return std::nullopt;
        m_background = false;
        return AppEvent{AppEvent::Foreground};
    }

    std::optional<InputEvent> mouseButton(const SDL_MouseButtonEvent& b, bool down) {
        if (b.button != SDL_BUTTON_LEFT || b.which == SDL_TOUCH_MOUSEID) return std::nullopt;
        if (down == m_mouseDown) return std::nullopt;  // a press or release we never saw begin
        m_mouseDown = down;
        return touch(down ? TouchPhase::Began : TouchPhase::Ended, 0, float(b.x), float(b.y));
    }

    std::optional<InputEvent> finger(const SDL_TouchFingerEvent& f, Uint32 type) {
        if (f.touchId == SDL_MOUSE_TOUCHID) return std::nullopt;  // a mouse copied as a finger
        // Finger positions are 0..1 of the window.
        int w = 0, h = 0;
        if (m_view.window() != nullptr) SDL_GetWindowSize(m_view.window(), &w, &h);
        if (w <= 0 || h <= 0) return std::nullopt;
        const float px = f.x * float(w), py = f.y * float(h);

        auto it = m_fingers.find(f.fingerId);
        if (type == SDL_FINGERDOWN) {
            if (it != m_fingers.end()) return std::nullopt;
            const int id = freeId();
            m_fingers.emplace(f.fingerId, id);
            return touch(TouchPhase::Began, id, px, py);
        }
        if (it == m_fingers.end()) return std::nullopt;
        const int id = it->second;
        if (type == SDL_FINGERMOTION) return touch(TouchPhase::Moved, id, px, py);
        m_fingers.erase(it);
        return touch(TouchPhase::Ended, id, px, py);
    }

    int freeId() const {
        for (int id = 0;; ++id) {
            bool taken = false;
            for (const auto& entry : m_fingers) taken = taken || entry.second == id;
            if (!taken) return id;
        }
    }

    InputEvent touch(TouchPhase phase, int id, float px, float py) const {
        return TouchEvent{.phase = phase, .id = id, .location = m_view.windowToEngine(px, py)};
    }

    const View& m_view;
    bool m_mouseDown = false;
    bool m_background = false;
    std::map<SDL_FingerID, int> m_fingers;
};

}  // namespace

std::unique_ptr<View> Director::createView(const std::string& title, int width, int height, bool exactSize) const {
    if (m_config.headless) return View::createOffscreen(width, height);
    if (auto window = View::createWindow(title, width, height, exactSize)) return window;
    // The program still runs and can take screenshots; only the window loop refuses.
    logDebug("Director: no window; drawing offscreen");
    return View::createOffscreen(width, height);
}

void Director::setView(std::unique_ptr<View> view) {
    // The cached textures belong to the old renderer: they go before it does.
    m_services->textures.reset();
    m_windowLoop.reset();  // its event translator reads the old view
    m_view = std::move(view);
    m_redrawWanted = true;
    if (!m_view) return;
    m_view->setDesignResolution(m_designSize);
    m_services->textures =
        std::make_unique<TextureCache>(m_services->files, m_view->renderer(), &m_services->pictures);
}

void Director::draw() {
    if (!m_view) return;
    // A window that already shows this very frame is not drawn again: a
    // still screen costs a walk of the scene, not a software render.
    if (!m_view->isOffscreen()) {
        const uint64_t print = fingerprintFrame(*m_view, runningScene());
        if (!m_redrawWanted && print == m_presentedPrint) return;
        m_presentedPrint = print;
        m_redrawWanted = false;
    }
    renderFrame(*m_view, runningScene());
    m_view->present();
    ++m_presentedFrames;
}

bool Director::saveScreenshot(const std::string& path) {
    if (!m_view) return false;
    renderFrame(*m_view, runningScene());
    const bool saved = m_view->savePng(path);
    m_view->present();
    m_redrawWanted = true;  // what shows may not be the frame last fingerprinted
    return saved;
}

std::optional<Color4> Director::readPixel(Vec2 engine) {
    if (!m_view) return std::nullopt;
    renderFrame(*m_view, runningScene());
    auto pixel = m_view->readPixel(engine);
    m_view->present();
    m_redrawWanted = true;
    return pixel;
}

struct Director::WindowLoop {
    using Clock = std::chrono::steady_clock;
    explicit WindowLoop(const View& view) : translator(view) {}
    EventTranslator translator;
    Clock::time_point next{}, last{};
    bool started = false;
};

void Director::WindowLoopDelete::operator()(WindowLoop* loop) const { delete loop; }

bool Director::runWindowFrame() {
    if (!m_view || m_view->isOffscreen()) {
        logDebug("Director: the window loop needs a window");
        return false;
    }
    if (isEnding()) return false;
    using Clock = WindowLoop::Clock;
    if (!m_windowLoop) m_windowLoop.reset(new WindowLoop(*m_view));
    WindowLoop& loop = *m_windowLoop;
    const auto interval =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(m_frameInterval));

    // The rest of the frame interval is waited out before a frame rather than
    // after one: the events are read fresh, and a run's last frame ends as
    // soon as it is shown.
    if (loop.started) {
        const auto now = Clock::now();
        // After a long stall, start counting again instead of racing to catch up.
        if (loop.next < now - interval) loop.next = now;
        else std::this_thread::sleep_until(loop.next);
    }
    // In the background nothing is drawn or scheduled: sleep until an event comes.
    if (!m_animating) SDL_WaitEventTimeout(nullptr, 100);
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        // The system may have lost or resized what the window showed.
        if (e.type == SDL_WINDOWEVENT || e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET)
            m_redrawWanted = true;
        if (auto input = loop.translator.translate(e)) queueInput(std::move(*input));
    }

    auto now = Clock::now();
    if (!loop.started) {
        loop.started = true;
        loop.last = now - interval;
        loop.next = now;
    }
    const double passed = std::chrono::duration<double>(now - loop.last).count();
    loop.last = now;
    step(m_animating, std::clamp(passed, 0.0, kMaxFrameTime));

    loop.next += interval;
    return !isEnding();
}

int Director::runWindowLoop() {
    if (!m_view || m_view->isOffscreen()) {
        logDebug("Director: the window loop needs a window");
        return 1;
    }
    while (runWindowFrame()) {
    }
    return 0;
}

}  // namespace engine
