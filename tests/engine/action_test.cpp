// Actions end on exact frames at exact values; composites carry time across
// their parts; callbacks may stop actions or drop their target mid-update.
#include <gtest/gtest.h>

#include <vector>

#include "engine/action.h"
#include "engine/director.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine_fixture.h"

using engine::CallFuncN;
using engine::MoveBy;
using engine::MoveTo;
using engine::Node;
using engine::Sequence;
using engine::Vec2;

namespace {

using ActionTest = RunningNodeFixture;

// The expected target is written as start plus offset, in the same float arithmetic, because a
// decimal such as 150.4 need not equal the rounded sum. At 60 frames a second 1.4 s is 84 steps,
// so the test stops after 83 and then takes the last one by itself.
TEST_F(ActionTest, MoveByEndsOnItsLastFrameAtTheExactTarget) {
    m_node->setPosition(10.3f, 20.7f);
    m_node->runAction(MoveBy::create(1.4f, {140.1f, -70.9f}));
    stepFrames(83);
    EXPECT_EQ(m_node->runningActionCount(), 1u);
    // After 83 of 84 steps an even move has covered about 98.8% of the way, x near 148.7 instead
    // of 150.4, so an action that finished a frame early would fail here.
    EXPECT_NE(m_node->position(), (Vec2{10.3f + 140.1f, 20.7f - 70.9f}));
    stepFrames(1);
    EXPECT_EQ(m_node->runningActionCount(), 0u) << "removed on frame 84";
    EXPECT_EQ(m_node->position(), (Vec2{10.3f + 140.1f, 20.7f - 70.9f}));
}

TEST_F(ActionTest, SequenceCarriesTimeAndEndsWithItsCallbackInTheSameFrame) {
    // Keeps the frame of each call instead of a flag, so a second call or a call on the wrong
    // frame fails the comparison with {60} as well.
    std::vector<uint64_t> calledOn;
    m_node->runAction(Sequence::create({
        engine::ScaleTo::create(0.5f, 2.f),
        MoveTo::create(0.5f, {100, 50}),
        CallFuncN::create([&](Node* n) {
            EXPECT_EQ(n, m_node.get());
            calledOn.push_back(frame());
        }),
    }));
    stepFrames(29);
    EXPECT_LT(m_node->scale(), 2.f);
    // Frame 30 completes the 0.5 s scale exactly, so next to no time is left over for the move.
    // The tolerance on x allows for the sliver that summed float steps may pass on.
    stepFrames(1);
    EXPECT_EQ(m_node->scaleX(), 2.f);
    EXPECT_EQ(m_node->scaleY(), 2.f);
    EXPECT_NEAR(m_node->position().x, 0.f, 1e-3) << "the move has only just begun";
    // Frame 59 is 29/30 of the move, x about 96.7: well past 90, but the callback must still wait
    // for the move to end.
    stepFrames(29);
    EXPECT_TRUE(calledOn.empty());
    EXPECT_GT(m_node->position().x, 90.f);
    // Frame 60 ends the move, and the callback, which takes no time, runs in that same step. The
    // sequence is then finished and gone from the node without needing a further frame.
    stepFrames(1);
    EXPECT_EQ(m_node->position(), (Vec2{100, 50}));
    EXPECT_EQ(calledOn, (std::vector<uint64_t>{60}));
    EXPECT_EQ(m_node->runningActionCount(), 0u);
}

TEST_F(ActionTest, SpawnRunsTogetherUntilTheLongestEnds) {
    // The parts run side by side, so the whole lasts as long as its longest part, 1 s, and not the
    // 1.5 s a sequence of them would take.
    auto spawn = engine::Spawn::create({MoveBy::create(0.5f, {50, 0}), engine::RotateBy::create(1.f, 90)});
    EXPECT_FLOAT_EQ(spawn->duration(), 1.f);
    m_node->runAction(spawn);
    // Frame 30 is the end of the move but only half of the turn: the finished part is compared
    // exactly, the running one (45 of 90 degrees) with a tolerance.
    stepFrames(30);
    EXPECT_EQ(m_node->position().x, 50.f);
    EXPECT_NEAR(m_node->rotation(), 45.f, 0.01f);
    stepFrames(30);
    EXPECT_EQ(m_node->rotation(), 90.f);
    EXPECT_EQ(m_node->runningActionCount(), 0u);
}

TEST_F(ActionTest, RepeatForeverRestartsItsInnerActionWithoutLosingTime) {
    m_node->runAction(engine::RepeatForever::create(
        Sequence::create({MoveBy::create(0.25f, {10, 0}), MoveBy::create(0.25f, {-10, 0})})));
    // One pass is 30 frames, 15 out to x = 10 and 15 back to 0, so the position tells where in the
    // pass the action is.
    stepFrames(15);
    EXPECT_NEAR(m_node->position().x, 10.f, 1e-3);
    // 15 + 285 frames make 300, ten passes of 30. Time dropped at a restart would add up over the
    // passes and show as an offset from 0 here and from 10 a quarter second later.
    stepFrames(15 + 30 * 9);  // ten whole passes
    EXPECT_NEAR(m_node->position().x, 0.f, 1e-3);
    stepFrames(15);
    EXPECT_NEAR(m_node->position().x, 10.f, 1e-3);
    EXPECT_EQ(m_node->runningActionCount(), 1u);

    // An instant inner action runs once a frame.
    int calls = 0;
    auto other = Node::create();
    director().runningScene()->addChild(other);
    // An inner action without duration uses up no time, so a repeat that restarted it for as long
    // as time was left would never return from its step. Five frames must give exactly five calls.
    other->runAction(engine::RepeatForever::create(CallFuncN::create([&](Node*) { ++calls; })));
    stepFrames(5);
    EXPECT_EQ(calls, 5);
}

TEST_F(ActionTest, ReversesUndoAndClonesRepeat) {
    auto forward = Sequence::create({MoveBy::create(0.5f, {30, 40}), engine::ScaleBy::create(0.25f, 2.f),
                                     engine::RotateBy::create(0.25f, 30.f)});
    // The reverse is built before anything has run, so it can rest only on the offsets and factors
    // of the parts, not on where the node ends up.
    auto back = forward->reverse();
    ASSERT_TRUE(back);
    // Runs a copy while the original stays unused, which shows that the copy carries the parts
    // with it: 0.5 + 0.25 + 0.25 s, 60 frames in total.
    m_node->runAction(forward->clone());
    stepFrames(60);
    EXPECT_EQ(m_node->position(), (Vec2{30, 40}));
    EXPECT_EQ(m_node->scale(), 2.f);
    EXPECT_EQ(m_node->rotation(), 30.f);
    m_node->runAction(back);
    // The reverse turns back by 30 degrees in its first 15 frames. Scaling has only just begun by
    // then, hence the tolerance around 2.
    stepFrames(15);
    EXPECT_EQ(m_node->rotation(), 0.f) << "the last part is undone first";
    EXPECT_NEAR(m_node->scale(), 2.f, 1e-5);
    // The other 45 frames are 15 for the scale, 2 back to 1, and 30 for the move, which returns to
    // the origin.
    stepFrames(45);
    EXPECT_EQ(m_node->position(), (Vec2{0, 0}));
    EXPECT_EQ(m_node->scale(), 1.f);

    // A spawn and an endless repeat can be reversed when what they hold can be.
    EXPECT_TRUE(engine::Spawn::create({MoveBy::create(1, {1, 1})})->reverse());
    EXPECT_TRUE(engine::RepeatForever::create(MoveBy::create(1, {1, 1}))->reverse());
    // Parts without a reverse make the whole irreversible.
    EXPECT_FALSE(Sequence::create({MoveBy::create(1, {1, 1}), CallFuncN::create([](Node*) {})})->reverse());
    // An absolute move knows its end but not where it will start, so there is nothing to go back
    // to. A scale by 0 would need the factor 1/0.
    EXPECT_FALSE(MoveTo::create(1, {1, 1})->reverse());
    EXPECT_FALSE(engine::ScaleBy::create(1, 0.f)->reverse());
}

TEST_F(ActionTest, CallbacksMayStopActionsOrDropTheirTarget) {
    // Stopping every action of the target, the running sequence included.
    m_node->runAction(Sequence::create({MoveBy::create(0.1f, {5, 0}), CallFuncN::create([](Node* n) {
                                            // Called from inside the step of the sequence being
                                            // stopped: the sequence has to outlive that step, and
                                            // its third part must not start.
                                            n->stopAllActions();
                                        }),
                                        MoveBy::create(0.1f, {100, 0})}));
    m_node->runAction(MoveBy::create(1.f, {0, 60}));
    stepFrames(6);
    EXPECT_EQ(m_node->runningActionCount(), 0u);
    // Read back instead of computed, because whether the second move still gets its sixth step
    // depends on the order in which the two actions are stepped.
    const Vec2 stoppedAt = m_node->position();
    // Twenty frames would be enough for the 0.1 s move of the third part to shift x by 100, had it
    // survived.
    stepFrames(20);
    EXPECT_EQ(m_node->position(), stoppedAt);

    // A node held only by its parent, removed (and so released) by its own
    // callback, while later actions of other nodes still step.
    engine::WeakRef<Node> watched;
    {
        auto doomed = Node::create();
        // The weak reference does not keep the node alive and turns false once it is gone, which
        // is what the test looks at after the block has dropped its own reference.
        watched = doomed.get();
        m_node->addChild(doomed);
        doomed->runAction(Sequence::create({MoveBy::create(0.05f, {1, 1}), CallFuncN::create([](Node* n) {
                                                n->removeFromParent();
                                            })}));
        // Still has most of its second to run when the callback removes the node on frame 3, so an
        // unfinished action has to go along with its target.
        doomed->runAction(MoveBy::create(1.f, {1, 1}));
    }
    // Ends on frame 3 too, the very frame in which the other node is released, so a step lost to
    // that removal would leave y short of its target.
    m_node->runAction(MoveBy::create(0.05f, {0, -60}));
    stepFrames(3);
    EXPECT_FALSE(watched);
    EXPECT_EQ(m_node->position().y, stoppedAt.y - 60);
}

TEST_F(ActionTest, StoppingAnActionFromOutsideAndZeroDurations) {
    engine::Action* move = m_node->runAction(MoveBy::create(1.f, {60, 0}));
    stepFrames(30);
    m_node->stopAction(move);
    EXPECT_EQ(m_node->runningActionCount(), 0u);
    // Taken after the stop, so the check is that the node stays put, whatever exact value half a
    // second of moving gave.
    const float x = m_node->position().x;
    stepFrames(5);
    EXPECT_EQ(m_node->position().x, x);

    // Zero duration: the end value on the first step.
    m_node->runAction(MoveTo::create(0.f, {7, 8}));
    // Progress as elapsed over duration would divide by zero here, so the end value has to be set
    // without it.
    stepFrames(1);
    EXPECT_EQ(m_node->position(), (Vec2{7, 8}));
    EXPECT_EQ(m_node->runningActionCount(), 0u);

    // One action object given to two nodes drives both (the second gets a copy).
    auto other = Node::create();
    director().runningScene()->addChild(other);
    auto shared = MoveBy::create(0.5f, {10, 0});
    m_node->runAction(shared);
    other->runAction(shared);
    stepFrames(30);
    // Each node moves from its own start: 7 + 10 = 17 here, 0 + 10 for the other.
    EXPECT_EQ(m_node->position(), (Vec2{17, 8}));
    EXPECT_EQ(other->position(), (Vec2{10, 0}));
}

TEST_F(ActionTest, AnimateShowsEachFrameForItsDelayThenRestoresOrKeepsTheLast) {
    // Missing pictures become placeholders that still carry their names.
    auto shown = [](const engine::Sprite& s) { return s.texture() ? s.texture()->file() : std::string("?"); };
    for (bool restore : {true, false}) {
        SCOPED_TRACE(restore ? "restoring" : "keeping the last frame");
        auto sprite = engine::Sprite::create("base.png");
        director().runningScene()->addChild(sprite);
        sprite->runAction(engine::Animate::create({{"a.png", "b.png", "c.png"}, 0.1f, restore}));
        std::vector<std::string> seen;
        // seen[i] is the picture after frame i + 1. Three pictures of 0.1 s take 18 frames, and
        // the two extra ones show that the final picture stays.
        for (int f = 1; f <= 20; ++f) {
            stepFrames(1);
            seen.push_back(shown(*sprite));
        }
        EXPECT_EQ(seen[0], "a.png");
        EXPECT_EQ(seen[4], "a.png");
        EXPECT_EQ(seen[5], "b.png") << "frame 6 reaches 0.1 s";
        EXPECT_EQ(seen[11], "c.png");
        EXPECT_EQ(seen[16], "c.png");
        EXPECT_EQ(seen[17], restore ? "base.png" : "c.png") << "the pass ends on frame 18";
        EXPECT_EQ(sprite->runningActionCount(), 0u);
        sprite->removeFromParent();
    }

    // Stopped halfway, a restoring animation puts the picture back.
    auto sprite = engine::Sprite::create("base.png");
    director().runningScene()->addChild(sprite);
    engine::Action* a = sprite->runAction(engine::Animate::create({{"a.png", "b.png"}, 0.5f, true}));
    // 40 frames are about 0.67 s: past the change to the second picture at 0.5 s, short of the end
    // at 1 s.
    stepFrames(40);
    EXPECT_EQ(shown(*sprite), "b.png");
    // The picture is checked with no frame in between, so stopping must itself restore it instead
    // of leaving that to a later step.
    sprite->stopAction(a);
    EXPECT_EQ(shown(*sprite), "base.png");

    // On a node that is not a sprite it only takes its time.
    m_node->runAction(engine::Animate::create({{"a.png"}, 0.1f, true}));
    stepFrames(6);
    EXPECT_EQ(m_node->runningActionCount(), 0u);
}

}  // namespace
