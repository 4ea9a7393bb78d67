// Every input command takes one frame, like a finger that the platform
// reports once per frame.
#include "runner.h"

#include <cstdio>
#include <chrono>
#include <fstream>
#include <thread>

#include "engine/director.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/scene.h"

namespace desktop {

// Once the director is ending nothing is stepped, so input queued just before stays undelivered by
// this call.
void Runner::frame() {
    if (m_director.isEnding()) return;
    if (m_step) m_step();
    else m_director.step(false);
}

void Runner::runFrames(int frames) {
    // The ending is tested before each frame because a frame itself may end the program, for
    // instance through a frame hook.
    for (int i = 0; i < frames && !m_director.isEnding(); ++i) frame();
}

void Runner::pointer(int phase, float x, float y) {
    // Scripts speak in screen coordinates (y down); the engine's y is up.
    const float engineY = m_director.visibleSize().height - y;
    // The event is queued before the frame so that this frame can deliver it. With a visible
    // height of 1280, a script's y of 100 becomes 1180. The id is 0 throughout, as a script has a
    // single finger.
    m_director.queueInput(engine::TouchEvent{static_cast<engine::TouchPhase>(phase), 0, {x, engineY}});
    frame();
}

bool Runner::writeScreenshot(const std::string& file) {
    if (m_director.saveScreenshot(file)) {
        std::fprintf(stderr, "screenshot: %s\n", file.c_str());
        return true;
    }
    std::fprintf(stderr, "error: could not write screenshot %s\n", file.c_str());
    return false;
}

bool Runner::writeDump(const std::string& file) {
    std::ofstream out(file, std::ios::binary);
    out << m_director.dumpScene();
    // A file that could not be opened has already set failbit, so this one test covers opening as
    // well as writing.
    if (out.good()) return true;
    std::fprintf(stderr, "error: could not write scene dump %s\n", file.c_str());
    return false;
}

namespace {

// Matches a part of a node's text, and any one of `texts` is enough. A hidden node hides its whole
// subtree. An empty list never matches, which the Sleep command relies on.
bool shows(const engine::Node& node, const std::vector<std::string>& texts) {
    if (!node.isVisible()) return false;
    if (const auto text = node.info().text)
        for (const auto& wanted : texts)
            if (text->find(wanted) != std::string::npos) return true;
    for (const auto& child : node.children())
        if (shows(*child, texts)) return true;
    return false;
}

// The topmost (drawn last) visible node whose text is exactly `text`.
const engine::Node* findShowing(const engine::Node& node, const std::string& text) {
    if (!node.isVisible()) return nullptr;
    const engine::Node* found = nullptr;
    if (const auto t = node.info().text; t && *t == text) found = &node;
    // Later matches replace earlier ones, so a child wins over its parent and a later sibling over
    // an earlier one.
    for (const auto& child : node.children())
        if (const auto* f = findShowing(*child, text)) found = f;
    return found;
}

}  // namespace

// Touches the centre of the node that shows the text, and returns false without running a frame
// when there is none. The point is worked out once, before the first touch: that frame may move or
// remove the node, so `node` must not be used after it.
bool Runner::press(const std::string& text) {
    const auto* scene = m_director.runningScene();
    const engine::Node* node = scene ? findShowing(*scene, text) : nullptr;
    if (!node) return false;
    const auto size = node->contentSize();
    const auto at = node->convertToWorldSpace({size.width / 2, size.height / 2});
    // pointer() takes y downwards and flips it back: at a height of 1280, a world y of 900 is
    // passed as 380 and arrives as 900 again.
    const float y = m_director.visibleSize().height - at.y;
    pointer(int(engine::TouchPhase::Began), at.x, y);
    pointer(int(engine::TouchPhase::Ended), at.x, y);
    return true;
}

bool Runner::awaitText(const Await& a) {
    using Clock = std::chrono::steady_clock;
    // The limit is in real time, not in virtual frames, so the number of frames run while waiting
    // varies.
    const auto limit = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(a.seconds));
    while (!m_director.isEnding()) {
        // The text is looked for before the clock and before a frame, so one that already shows
        // costs no frame, even with a limit of 0 seconds.
        if (const auto* scene = m_director.runningScene(); scene && shows(*scene, a.texts)) return true;
        if (Clock::now() > limit) return false;
        frame();
        // About sixteen virtual frames a real one: time enough for the network.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// A failed await or press ends the script at once with 3, because the commands after it count on
// that screen. A failed capture only sets 1 and the script goes on.
int Runner::run(const ParsedScript& script) {
    using engine::TouchPhase;
    int rc = 0;
    for (const auto& [line, command] : script.commands) {
        if (m_director.isEnding()) break;
        if (auto* w = std::get_if<Wait>(&command)) {
            runFrames(w->frames);
        } else if (auto* p = std::get_if<Pointer>(&command)) {
            switch (p->kind) {
                case Pointer::Down: pointer(int(TouchPhase::Began), p->x, p->y); break;
                case Pointer::Move: pointer(int(TouchPhase::Moved), p->x, p->y); break;
                case Pointer::Up: pointer(int(TouchPhase::Ended), p->x, p->y); break;
                case Pointer::Cancel: pointer(int(TouchPhase::Cancelled), p->x, p->y); break;
                case Pointer::Tap:
                    pointer(int(TouchPhase::Began), p->x, p->y);
                    pointer(int(TouchPhase::Ended), p->x, p->y);
                    break;
            }
        } else if (auto* d = std::get_if<Drag>(&command)) {
            pointer(int(TouchPhase::Began), d->x1, d->y1);
            // Counts from 1 to `steps`, so the last move has t = 1 and lands on the end point.
            // From x 0 to 100 in 4 steps the moves are at 25, 50, 75 and 100, and with the down
            // and the up the drag takes 6 frames. With 0 steps the loop, and so the division, is
            // skipped.
            for (int i = 1; i <= d->steps; ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(d->steps);
                pointer(int(TouchPhase::Moved), d->x1 + (d->x2 - d->x1) * t, d->y1 + (d->y2 - d->y1) * t);
            }
            pointer(int(TouchPhase::Ended), d->x2, d->y2);
        } else if (auto* k = std::get_if<Key>(&command)) {
            // Press and release get a frame each, so a key takes two frames; SessionRecorder
            // counts on this when it writes "key back" as 2 frames.
            m_director.queueInput(engine::KeyEvent{true, k->code});
            frame();
            m_director.queueInput(engine::KeyEvent{false, k->code});
            frame();
        } else if (auto* l = std::get_if<Lifecycle>(&command)) {
            m_director.queueInput(engine::AppEvent{l->background ? engine::AppEvent::Background
                                                                 : engine::AppEvent::Foreground});
            frame();
        } else if (auto* t = std::get_if<Type>(&command)) {
            using engine::TextEvent;
            const auto kind = t->kind == Type::Text     ? TextEvent::Insert
                              : t->kind == Type::Return ? TextEvent::Return
                                                        : TextEvent::Backspace;
            m_director.queueInput(TextEvent{.kind = kind, .text = t->text});
            frame();
        } else if (auto* a = std::get_if<Await>(&command)) {
            if (!awaitText(*a)) {
                // Names only the first of the wanted texts, so `texts` must not be empty for an
                // await.
                std::fprintf(stderr, "error: line %d: '%s' did not show within %.0f s\n", line,
                             a->texts.front().c_str(), a->seconds);
                return 3;
            }
        } else if (auto* sl = std::get_if<Sleep>(&command)) {
            // With no texts to find, awaitText keeps running frames until the real time is up. Its
            // false is the normal outcome here and is ignored.
            awaitText(Await{.texts = {}, .seconds = sl->seconds});
        } else if (auto* pr = std::get_if<Press>(&command)) {
            if (!press(pr->text)) {
                std::fprintf(stderr, "error: line %d: nothing shows '%s' to press\n", line, pr->text.c_str());
                return 3;
            }
        } else if (auto* c = std::get_if<Capture>(&command)) {
            // Runs no frame of its own, so it captures the state the previous command left.
            bool ok = c->screenshot ? writeScreenshot(c->file) : writeDump(c->file);
            if (!ok) rc = 1;
        }
    }
    return rc;
}

}  // namespace desktop
