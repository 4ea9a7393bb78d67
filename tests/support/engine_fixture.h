// A headless engine for tests: a director on a fresh temporary data folder,
// removed again after the test. Nodes a test creates must die before
// TearDown (keep them in locals), as they would before the director in the game.
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>

#include <gtest/gtest.h>

#include "engine/director.h"
#include "engine/geometry.h"
#include "engine/input.h"
#include "engine/node.h"

namespace engine {
class Scene;

// Readable failure messages for points.
inline void PrintTo(const Vec2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }
}  // namespace engine

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Override to change the director's settings (the data folder is filled in).
    virtual engine::EngineConfig makeConfig() { return {.headless = true, .seed = 1}; }

    engine::Director& director() { return *m_director; }
    const std::filesystem::path& dataDir() const { return m_dataDir; }

    // Runs a new, empty scene at once and returns it.
    engine::Scene* runScene();
    // Steps `frames` frames at the frame interval.
    void stepFrames(int frames, bool draw = false);
    // Queues one touch event and steps a frame, so it is dispatched.
    void touch(engine::TouchPhase phase, engine::Vec2 at, int id = 0);
    void tap(engine::Vec2 at, int id = 0);
    // A second run of the program on the same data folder: the director is
    // destroyed and made anew (nodes of the first run must be gone).
    void restartDirector();

private:
    std::filesystem::path m_dataDir;
    std::unique_ptr<engine::Director> m_director;
};

// One node in a running scene, so its timers and actions advance.
class RunningNodeFixture : public EngineFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    uint64_t frame() { return director().frameCount(); }
    engine::RefPtr<engine::Node> m_node;
};
