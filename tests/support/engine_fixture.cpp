// A headless director per test on a temporary data folder.
#include "engine_fixture.h"

#include <cstdlib>
#include <string>

#include "engine/log.h"
#include "engine/scene.h"

// Builds a director on a fresh temporary folder and lets a test drive it by hand: stepFrames and
// touch advance it through step, and tap is two touches, so press and release fall in separate
// frames. The helpers go through m_director, so SetUp must have succeeded before they are called.
void EngineFixture::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gridora-test-XXXXXX").string();
    // mkdtemp writes the final name into pattern itself, so m_dataDir is set after it. On failure
    // the assertion leaves SetUp with m_dataDir empty, the case TearDown tests for.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "cannot create a temporary folder";
    m_dataDir = pattern;
    engine::setLogQuiet(true);
    engine::EngineConfig config = makeConfig();
    config.dataDir = m_dataDir.string();
    m_director = std::make_unique<engine::Director>(std::move(config));
}

void EngineFixture::restartDirector() {
    // Destroyed first, or both directors would exist while the new one is built.
    m_director.reset();
    engine::EngineConfig config = makeConfig();
    config.dataDir = m_dataDir.string();
    m_director = std::make_unique<engine::Director>(std::move(config));
}

void EngineFixture::TearDown() {
    m_director.reset();
    std::error_code ec;
    if (!m_dataDir.empty()) std::filesystem::remove_all(m_dataDir, ec);
    engine::setLogQuiet(false);
}

engine::Scene* EngineFixture::runScene() {
    auto scene = engine::Scene::create();
    engine::Scene* raw = scene.get();
    m_director->runWithScene(std::move(scene));
    return raw;
}

void EngineFixture::stepFrames(int frames, bool draw) {
    for (int i = 0; i < frames; ++i) m_director->step(draw);
}

void EngineFixture::touch(engine::TouchPhase phase, engine::Vec2 at, int id) {
    m_director->queueInput(engine::TouchEvent{.phase = phase, .id = id, .location = at});
    m_director->step(false);
}

void EngineFixture::tap(engine::Vec2 at, int id) {
    touch(engine::TouchPhase::Began, at, id);
    touch(engine::TouchPhase::Ended, at, id);
}

void RunningNodeFixture::SetUp() {
    EngineFixture::SetUp();
    m_node = engine::Node::create();
    runScene()->addChild(m_node);
}

void RunningNodeFixture::TearDown() {
    m_node.reset();
    EngineFixture::TearDown();
}
