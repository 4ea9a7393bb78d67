// Timers fire on exact frames at the 1/60 s frame interval, and survive
// callbacks that unschedule themselves or others.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "engine/scheduler.h"
#include "engine_fixture.h"

using engine::Node;

namespace {

using SchedulerTest = RunningNodeFixture;

struct TimerCase {
    const char* name;
    float interval;
    // Counts the firings after the first: 2 gives three firings, 0 gives one.
    unsigned repeat;
    // When above zero it takes the place of the first interval: 0.25 s after 1.0 s fires on 60 and
    // 75, not first on 75. At zero the first firing waits one interval, so 0.5 s starts on frame
    // 30.
    float delay;
    std::vector<uint64_t> frames;  // the frames it fires on within 130 frames
};

TEST_F(SchedulerTest, FiresOnExactFrames) {
    const TimerCase cases[] = {
        {"once after 1.0 s", 0.f, 0, 1.0f, {60}},
        {"once after 1.4 s", 0.f, 0, 1.4f, {84}},
        {"once at once", 0.f, 0, 0.f, {1}},
        {"every frame, three times", 0.f, 2, 0.f, {1, 2, 3}},
        {"every 0.5 s, three times", 0.5f, 2, 0.f, {30, 60, 90}},
        {"every 0.25 s after 1.0 s, twice", 0.25f, 1, 1.0f, {60, 75}},
        {"every frame after 2.1 s", 0.f, engine::Node::kRepeatForever, 2.1f, {126, 127, 128, 129, 130}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint64_t> fired;
        // The cases share one fixture whose frame count runs on, so firings are counted from here.
        const uint64_t start = frame();
        m_node->schedule(c.name, [&](float) { fired.push_back(frame() - start); }, c.interval,
                         c.repeat, c.delay);
        stepFrames(130);
        EXPECT_EQ(fired, c.frames);
        // The endless case is still scheduled at this point, and its callback refers to `fired`
        // and `start`, which die with this pass of the loop.
        m_node->unschedule(c.name);
    }
}

TEST_F(SchedulerTest, CallbackGetsTheTimeSinceItsLastFiring) {
    std::vector<float> got;
    // Fires on frames 12 (0.2 s) and 42 (another 0.5 s), both within the 60 steps.
    m_node->schedule("half", [&](float dt) { got.push_back(dt); }, 0.5f, 1, 0.2f);
    stepFrames(60);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[0], 0.2f, 1e-4);
    EXPECT_NEAR(got[1], 0.5f, 1e-4);
}

TEST_F(SchedulerTest, SelfUnscheduleInsideTheCallbackRunsItOnce) {
    int runs = 0;
    // Left scheduled, it would fire on frames 60, 120 and 180 of the 200.
    m_node->schedule("tick", [&](float) {
        ++runs;
        m_node->unschedule("tick");
    }, 1.0f);
    stepFrames(200);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(m_node->isScheduled("tick"));
}

TEST_F(SchedulerTest, UnschedulingOthersInsideACallbackIsSafe) {
    std::vector<std::string> log;
    auto other = Node::create();
    director().runningScene()->addChild(other);
    // Frame 1 runs "a", which removes "b" and "c" before their turn, then "d", which removes "a".
    // Frames 2 and 3 run "d" alone, the one timer left in the count.
    m_node->schedule("a", [&](float) {
        log.push_back("a");
        other->unschedule("b");        // scheduled later: skipped this very frame
        other->unscheduleAll();
    });
    other->schedule("b", [&](float) { log.push_back("b"); });
    other->schedule("c", [&](float) { log.push_back("c"); });
    m_node->schedule("d", [&](float) {
        log.push_back("d");
        m_node->unschedule("a");  // already ran this frame
    });
    stepFrames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "d", "d", "d"}));
    EXPECT_EQ(director().scheduler().timerCount(), 1u);
}

TEST_F(SchedulerTest, TimersAddedDuringAnUpdateStartNextFrame) {
    std::vector<uint64_t> late;
    m_node->scheduleOnce("spawner", [&](float) {
        m_node->schedule("late", [&](float) { late.push_back(frame()); });
    }, 0.f);
    stepFrames(3);
    EXPECT_EQ(late, (std::vector<uint64_t>{2, 3}));
}

TEST_F(SchedulerTest, RescheduleFromItsOwnCallbackTakesTheNewSettings) {
    std::vector<uint64_t> fired;
    // The first callback runs on frame 1 and replaces itself under the same key. The new one waits
    // 30 frames from there, so it fires on 31 and 61, and its added 1000 shows which callback ran.
    m_node->schedule("t", [&](float) {
        fired.push_back(frame());
        if (fired.size() == 1)
            m_node->schedule("t", [&](float) { fired.push_back(frame() + 1000); }, 0.5f);
    }, 0.f);
    stepFrames(61);
    EXPECT_EQ(fired, (std::vector<uint64_t>{1, 1031, 1061}));
}

TEST_F(SchedulerTest, PausedTargetsAccumulateNothing) {
    uint64_t firedAt = 0;
    // Needs 60 running frames: 10 before the pause and 50 after the 30 paused ones, hence frame
    // 90. Counting paused time would give 60.
    m_node->scheduleOnce("once", [&](float) { firedAt = frame(); }, 1.0f);
    stepFrames(10);
    m_node->pause();
    stepFrames(30);
    m_node->resume();
    stepFrames(60);
    EXPECT_EQ(firedAt, 90u);
}

TEST_F(SchedulerTest, ScheduleUpdateCallsTheVirtualUpdate) {
    struct Counter : Node {
        void update(float dt) override { total += dt; }
        float total = 0;
    };
    auto c = engine::makeRef<Counter>();
    director().runningScene()->addChild(c);
    c->scheduleUpdate();
    stepFrames(60);
    c->unscheduleUpdate();
    // Five more updates would bring the total to about 1.083, well outside the tolerance.
    stepFrames(5);
    EXPECT_NEAR(c->total, 1.0f, 1e-4);
}

}  // namespace
