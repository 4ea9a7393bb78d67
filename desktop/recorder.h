// Recording a session as an input script: touches, the back key, background
// and foreground, typed text (a "#" cannot be written: it starts a comment), with the waits between them in frames of game time, so a
// headless replay (--script, the same --seed, the same starting data) makes
// the same moves at the same moments of the game and ends on the same board.
#pragma once

#include <cstdint>
#include <string>

#include "engine/input.h"

namespace engine { class Director; }

namespace desktop {

class SessionRecorder {
public:
    // Observes the director's input from now on (until destroyed).
    SessionRecorder(engine::Director& director, uint32_t seed);
    ~SessionRecorder();
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    const std::string& script() const { return m_script; }
    bool write(const std::string& file) const;

    // Touches land on a grid of 1/64 design units, which the script's
    // decimal numbers hold exactly, so the replay sees the very same points.
    static engine::Vec2 snap(engine::Vec2 location);

private:
    void observe(engine::InputEvent& event);
    // Writes the wait before a command of `frames` frames, then the command.
    void line(const std::string& command, int frames, bool background);
    void typed(const std::string& text);

    engine::Director& m_director;
    std::string m_script;
    // Game time, in frames, that a replay of the script so far has reached.
    int64_t m_replayFrames = 0;
    bool m_background = false;
};

}  // namespace desktop
