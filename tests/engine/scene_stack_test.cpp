// The scene stack: changes take effect after the frame's actions; a pushed
// scene freezes the one below until it is popped.
#include <gtest/gtest.h>

#include "engine/action.h"
#include "engine/director.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "engine/scheduler.h"
#include "engine_fixture.h"

using engine::Node;
using engine::RefPtr;
using engine::Scene;

namespace {

using SceneStack = EngineFixture;

// Steps a director frame by frame and checks when scene changes take hold and what stops
// meanwhile. Within a step, queued input is handled first, then timers and actions run, and a
// requested push, pop or replace is applied last. Tick counters and a moving node's position show
// whether a scene ran, and weak references show whether it was freed. While the app is in the
// background, input still arrives, but timers, the clock and scene changes wait.
TEST_F(SceneStack, PushedSceneFreezesTheOneBelowUntilPopped) {
    Scene* below = runScene();
    EXPECT_TRUE(below->isRunning()) << "the first scene runs at once";
    auto mover = Node::create();
    below->addChild(mover);
    int ticks = 0;
    mover->schedule("tick", [&](float) { ++ticks; });
    // Long enough to be still under way after the freeze, so that the position can be seen to move
    // on at the end.
    mover->runAction(engine::MoveBy::create(10.f, {600, 0}));
    stepFrames(2);
    ASSERT_EQ(ticks, 2);

    // The inner block drops the test's own reference, leaving the director to keep the scene
    // alive; otherwise the check for its release could not pass.
    engine::WeakRef<Scene> top;
    {
        auto s = Scene::create();
        top = s.get();
        director().pushScene(s);
    }
    EXPECT_EQ(director().runningScene(), below) << "takes effect at the end of the step";
    stepFrames(1);
    EXPECT_EQ(ticks, 3) << "the pushing frame still ran the scene below";
    EXPECT_EQ(director().runningScene(), top.get());
    EXPECT_EQ(director().sceneCount(), 2u);
    EXPECT_FALSE(below->isRunning());
    EXPECT_FALSE(mover->isRunning());

    const float x = mover->position().x;
    stepFrames(60);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(mover->position().x, x);

    director().popScene();
    // The pop is applied at the end of this step, so the scene below gets no tick from it. Its
    // count goes from 3 to 4 only in the next step.
    stepFrames(1);
    EXPECT_FALSE(top) << "the popped scene is freed after the step";
    EXPECT_EQ(director().runningScene(), below);
    EXPECT_TRUE(mover->isRunning());
    stepFrames(1);
    EXPECT_EQ(ticks, 4);
    EXPECT_GT(mover->position().x, x);

    director().popScene();
    stepFrames(1);
    EXPECT_TRUE(director().isEnding()) << "popping the last scene ends the program";
}

TEST_F(SceneStack, ReplaceCleansUpTheOldScene) {
    Scene* old = runScene();
    engine::WeakRef<Scene> oldRef(old);
    auto n = Node::create();
    old->addChild(n);
    n->schedule("tick", [](float) {});
    n->runAction(engine::MoveBy::create(1.f, {1, 1}));
    // Lets go of the test's reference, so the node's timer and action have to end with the old
    // scene.
    n.reset();

    director().replaceScene(Scene::create());
    director().replaceScene(Scene::create());  // two in one frame: the last wins
    stepFrames(1);
    // The scene is freed by now, so the raw pointer old must not be used from here on.
    EXPECT_FALSE(oldRef);
    EXPECT_EQ(director().sceneCount(), 1u);
    EXPECT_TRUE(director().runningScene()->isRunning());
    EXPECT_EQ(director().scheduler().timerCount(), 0u);

    // runWithScene on a running stack replaces, at the end of the step.
    Scene* current = director().runningScene();
    // The new scene is created while the current one still lives, so the two addresses differ and
    // the pointer comparison below is sound.
    runScene();
    EXPECT_EQ(director().runningScene(), current);
    stepFrames(1);
    EXPECT_NE(director().runningScene(), current);
}

TEST_F(SceneStack, StoppedAnimationFreezesTheSceneButNotInput) {
    Scene* scene = runScene();
    auto n = Node::create();
    scene->addChild(n);
    int ticks = 0, keys = 0;
    n->schedule("tick", [&](float) { ++ticks; });
    director().eventDispatcher().addKeyListener(n.get(), {.pressed = [&](int) { ++keys; }});
    director().queueInput(engine::AppEvent{engine::AppEvent::Background});
    // The tick count stays 0 through this step too, as the background event is handled before
    // timers run.
    stepFrames(1);
    EXPECT_FALSE(director().isAnimating());
    director().queueInput(engine::KeyEvent{.pressed = true, .code = engine::kKeyBack});
    // Requested while animation is stopped, this push stays pending through all five steps and is
    // applied in the first step after the return to the foreground.
    director().pushScene(Scene::create());
    stepFrames(5);
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(director().sceneCount(), 1u) << "scene changes wait for the loop";
    EXPECT_DOUBLE_EQ(director().elapsedTime(), 0.0);

    director().queueInput(engine::AppEvent{engine::AppEvent::Foreground});
    stepFrames(1);
    // One step handles the foreground event, ticks the old scene once and only then brings in the
    // pushed one.
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(director().sceneCount(), 2u);

    director().queueInput(engine::AppEvent{engine::AppEvent::Quit});
    stepFrames(1);
    EXPECT_TRUE(director().isEnding());
}

}  // namespace
