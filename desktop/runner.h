// The script runner: turns script commands into the same input events the
// window would produce, one frame each. Headless it steps the director under
// the virtual clock; in a window each frame is a frame of the window loop.
#pragma once

#include <functional>
#include <string>

#include "script.h"

namespace engine { class Director; }

namespace desktop {

class Runner {
public:
    using Step = std::function<void()>;
    // `step` runs one frame; none: a headless step at the frame interval.
    explicit Runner(engine::Director& director, Step step = {}) : m_director(director), m_step(std::move(step)) {}

    // Runs the commands; stops early when the program ends. Returns 0, 1
    // when a screenshot or dump could not be written, 3 when an await timed out.
    int run(const ParsedScript& script);
    void runFrames(int frames);
    bool writeScreenshot(const std::string& file);
    bool writeDump(const std::string& file);

private:
    void frame();
    bool awaitText(const Await& a);
    bool press(const std::string& text);
    void pointer(int phase, float x, float y);

    engine::Director& m_director;
    Step m_step;
};

}  // namespace desktop
