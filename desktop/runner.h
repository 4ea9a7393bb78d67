// The headless runner: steps the director under the virtual clock and turns
// script commands into the same input events the window would produce.
#pragma once

#include <string>

#include "script.h"

namespace engine { class Director; }

namespace desktop {

class Runner {
public:
    explicit Runner(engine::Director& director) : m_director(director) {}

    // Runs the commands; stops early when the program ends. Returns 0, or 1
    // when a screenshot or dump could not be written.
    int run(const ParsedScript& script);
    void runFrames(int frames);
    bool writeScreenshot(const std::string& file);
    bool writeDump(const std::string& file);

private:
    void frame();
    void pointer(int phase, float x, float y);

    engine::Director& m_director;
};

}  // namespace desktop
