// Input as data: the platform turns SDL events (or a script) into InputEvent
// values, and the director dispatches them once per frame to listeners.
// Touch locations are engine coordinates (design units, origin bottom-left).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/geometry.h"

namespace engine {

class Node;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// The Android key code of the back key; Escape and Backspace map to it on desktop.
inline constexpr int kKeyBack = 6;

struct Touch {
    int id = 0;
    Vec2 location;
    Vec2 previousLocation;
    Vec2 startLocation;
};

struct TouchEvent {
    TouchPhase phase = TouchPhase::Began;
    int id = 0;
    Vec2 location;
};
struct KeyEvent {
    bool pressed = false;  // false: released
    int code = 0;
};
struct AppEvent {
    enum Kind { Background, Foreground, Quit } kind = Quit;
};
// Typing into the focused edit box: text as the keyboard composed it (UTF-8),
// or one of the two editing keys.
struct TextEvent {
    enum Kind { Insert, Backspace, Return } kind = Insert;
    std::string text;
};
// The mouse wheel over a point: `lines` > 0 asks to see what lies above.
struct ScrollEvent {
    Vec2 location;
    float lines = 0.f;
};
using InputEvent = std::variant<TouchEvent, KeyEvent, AppEvent, TextEvent, ScrollEvent>;

// All-at-once touch interface: every touch of the event in one list.
struct TouchesListener {
    std::function<void(const std::vector<Touch*>&)> began, moved, ended, cancelled;
};

// One-touch interface used by menus. `began` returns whether the listener
// claims the touch; a swallowing listener that claims it hides the touch from
// every listener below it, the all-at-once ones included.
struct TouchListener {
    std::function<bool(Touch&)> began;
    std::function<void(Touch&)> moved, ended, cancelled;
    bool swallow = false;
    // Asked before the listeners of its node's descendants, not after them: a
    // scrolling container watches touches that buttons inside it claim.
    bool beforeDescendants = false;
};

struct KeyListener {
    std::function<void(int code)> pressed, released;
    // A swallowing listener that hears a key keeps it from every listener
    // below it: a dialog's back key closes the dialog, not its screen too.
    bool swallow = false;
};

// Hears the wheel at a point; returns whether it used it (then no listener
// below hears it).
struct ScrollListener {
    std::function<bool(Vec2 location, float lines)> scrolled;
};

using ListenerId = uint64_t;

// Listeners are ordered by their node's place in the scene graph: the node
// drawn last (topmost) is asked first. Listeners of nodes that are not running
// or are paused, or hidden (a hidden ancestor counts), receive nothing.
class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    ListenerId addTouchesListener(Node* owner, TouchesListener listener);
    ListenerId addTouchListener(Node* owner, TouchListener listener);
    ListenerId addKeyListener(Node* owner, KeyListener listener);
    ListenerId addScrollListener(Node* owner, ScrollListener listener);
    void removeListener(ListenerId id);
    void removeListeners(Node* owner);  // called by the node's destructor

    // The touch goes on to `keeper` alone: the other one-touch listeners that
    // claimed it hear it cancelled now. A drag taking over from a button.
    void takeTouch(int touchId, ListenerId keeper);

    // Dispatch into the given root (the running scene). Safe against listeners
    // that remove themselves, others or their node during dispatch.
    void dispatchTouch(Node* root, const TouchEvent& event);
    void dispatchKey(Node* root, const KeyEvent& event);
    void dispatchScroll(Node* root, const ScrollEvent& event);

    size_t listenerCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace engine
