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
};

}  // namespace desktop
