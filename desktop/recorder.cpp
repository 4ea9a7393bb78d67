// Input events to script lines: a wait for the game time that passed, then
// one command (which takes one frame in the replay).
#include "recorder.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <type_traits>
#include <variant>

#include "engine/director.h"

namespace desktop {

namespace {
constexpr float kGrid = 64.f;
}  // namespace

SessionRecorder::SessionRecorder(engine::Director& director, uint32_t seed) : m_director(director) {
    char head[160];
    std::snprintf(head, sizeof head,
                  "# A recorded session. Replay it from the same data with:\n"
                  "#   gridora --headless --seed %" PRIu32 " --script FILE\n",
                  seed);
    m_script = head;
    m_director.setInputObserver([this](engine::InputEvent& e) { observe(e); });
}

SessionRecorder::~SessionRecorder() { m_director.setInputObserver({}); }

engine::Vec2 SessionRecorder::snap(engine::Vec2 location) {
    return {std::round(location.x * kGrid) / kGrid, std::round(location.y * kGrid) / kGrid};
}

void SessionRecorder::line(const std::string& command, int frames, bool background) {
    // The game time (in frames) at which this event was dispatched; the
    // replay reaches it with a wait, so that the command's last frame (the
    // one that acts) falls on it, unless two events shared a frame.
    const double interval = m_director.frameInterval();
    const auto now = static_cast<int64_t>(std::llround(m_director.elapsedTime() / interval));
    const int64_t start = now - (frames - 1);
    if (start > m_replayFrames) {
        m_script += "wait " + std::to_string(start - m_replayFrames) + "\n";
        m_replayFrames = start;
    }
    m_script += command + "\n";
    // Game time moves in each frame of the command, unless the program is
    // in the background after it.
    m_background = background;
    if (!m_background) m_replayFrames += frames;
}

void SessionRecorder::observe(engine::InputEvent& event) {
    const float height = m_director.visibleSize().height;
    std::visit(
        [&](auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, engine::TouchEvent>) {
                // A script has one finger: the first.
                if (e.id != 0) return;
                e.location = snap(e.location);
                static constexpr const char* kNames[] = {"down", "move", "up", "cancel"};
                char text[96];
                std::snprintf(text, sizeof text, "%s %.9g %.9g", kNames[static_cast<int>(e.phase)],
                              double(e.location.x), double(height - e.location.y));
                line(text, 1, m_background);
            } else if constexpr (std::is_same_v<T, engine::KeyEvent>) {
                // "key back" is a press and then a release, a frame each; the
                // game acts on the release, which is when it is written.
                if (e.code == engine::kKeyBack && !e.pressed) line("key back", 2, m_background);
            } else if constexpr (std::is_same_v<T, engine::AppEvent>) {
                if (e.kind == engine::AppEvent::Quit) return;
                const bool background = e.kind == engine::AppEvent::Background;
                line(background ? "background" : "foreground", 1, background);
            } else if constexpr (std::is_same_v<T, engine::TextEvent>) {
                if (e.kind == engine::TextEvent::Return) return line("key return", 1, m_background);
                if (e.kind == engine::TextEvent::Backspace) return line("key backspace", 1, m_background);
                typed(e.text);
            }
        },
        event);
}

// `type` keeps inner blanks but drops outer ones, and a line ends the text:
// outer spaces go as "key space", and control characters (which no edit box
// takes) are left out.
void SessionRecorder::typed(const std::string& text) {
    std::string clean;
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) clean += c;
    const size_t first = clean.find_first_not_of(' ');
    if (first == std::string::npos) {
        for (size_t i = 0; i < clean.size(); ++i) line("key space", 1, m_background);
        return;
    }
    const size_t last = clean.find_last_not_of(' ');
    for (size_t i = 0; i < first; ++i) line("key space", 1, m_background);
    line("type " + clean.substr(first, last + 1 - first), 1, m_background);
    for (size_t i = last + 1; i < clean.size(); ++i) line("key space", 1, m_background);
}

bool SessionRecorder::write(const std::string& file) const {
    std::ofstream out(file, std::ios::binary);
    out << m_script;
    return out.good();
}

}  // namespace desktop
