// Nodes: draw order, transforms, running state, and removal from inside the
// frame (a callback removing its own node must not free it under its feet).
#include <gtest/gtest.h>

#include <vector>

#include "engine/action.h"
#include "engine/director.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "engine/scheduler.h"
#include "engine_fixture.h"

using engine::Node;
using engine::RefPtr;
using engine::Vec2;

namespace {

// Reads the tags back in the order children() yields them, so comparing two lists checks the
// sibling order itself.
std::vector<int> childTags(const Node& n) {
    std::vector<int> tags;
    for (const auto& c : n.children()) tags.push_back(c->tag());
    return tags;
}

TEST(NodeTree, ChildrenAreOrderedByZThenArrival) {
    auto parent = Node::create();
    // The index doubles as the tag. Grouped by z, tags 1 and 4 have -1, 0 and 3 have 0, 6 has 1, 2
    // and 5 have 2, which gives the expected list.
    const int zs[] = {0, -1, 2, 0, -1, 2, 1};
    for (int i = 0; i < 7; ++i) parent->addChild(Node::create(), zs[i], i);
    EXPECT_EQ(childTags(*parent), (std::vector<int>{1, 4, 0, 3, 6, 2, 5}));

    // A z change re-sorts; equal z keeps the order of arrival.
    parent->childByTag(2)->setLocalZOrder(-5);
    // Tag 3 now ties with 1 and 4 at z -1 and must land between them: ties follow the order in
    // which children were added, not the time of the z change.
    parent->childByTag(3)->setLocalZOrder(-1);
    EXPECT_EQ(childTags(*parent), (std::vector<int>{2, 1, 3, 4, 0, 6, 5}));

    EXPECT_EQ(parent->childByTag(6)->parent(), parent.get());
    EXPECT_EQ(parent->childByTag(99), nullptr);
}

TEST(NodeTree, DestroyedParentClearsItsChildrensBackPointers) {
    // This outer handle keeps the child alive past the block, where the parent's only handle goes;
    // the child must then not point at a freed parent.
    auto child = Node::create();
    {
        auto parent = Node::create();
        parent->addChild(child);
        EXPECT_EQ(child->parent(), parent.get());
    }
    EXPECT_EQ(child->parent(), nullptr);
}

// One node without a parent, so world is simply where its own position, anchor, scale and rotation
// put the point local.
struct TransformCase {
    const char* name;
    Vec2 position, anchor;
    engine::Size size;
    float scaleX, scaleY, rotation;
    Vec2 local, world;
};

TEST(NodeTransform, KnownAnswers) {
    // The offset from the anchor is scaled, then rotated, then added to the position. In the third
    // case the anchor lies at (20, 10), so (40, 20) is offset by (20, 10), scaled to (40, 30) and
    // lands on (140, 80). In the clockwise case (20, 0) doubles to (40, 0), turns to (0, -40) and
    // lands on (100, 10).
    const TransformCase cases[] = {
        {"identity", {0, 0}, {0, 0}, {10, 10}, 1, 1, 0, {3, 4}, {3, 4}},
        {"anchor centre", {100, 50}, {0.5f, 0.5f}, {40, 20}, 1, 1, 0, {0, 0}, {80, 40}},
        {"scale about the anchor", {100, 50}, {0.5f, 0.5f}, {40, 20}, 2, 3, 0, {40, 20}, {140, 80}},
        // Positive rotation is clockwise with y up: +x turns to -y.
        {"clockwise 90", {100, 50}, {0.5f, 0.5f}, {40, 20}, 2, 2, 90, {40, 10}, {100, 10}},
        {"anchor bottom-left", {10, 10}, {0, 0}, {40, 20}, 1, 1, 180, {40, 20}, {-30, -10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto n = Node::create();
        n->setPosition(c.position);
        n->setAnchorPoint(c.anchor);
        n->setContentSize(c.size);
        n->setScaleX(c.scaleX);
        n->setScaleY(c.scaleY);
        n->setRotation(c.rotation);
        const Vec2 w = n->convertToWorldSpace(c.local);
        EXPECT_NEAR(w.x, c.world.x, 1e-3);
        EXPECT_NEAR(w.y, c.world.y, 1e-3);
        // The way back must undo the whole transform. No case has a zero scale, which could not be
        // inverted.
        const Vec2 back = n->convertToNodeSpace(w);
        EXPECT_NEAR(back.x, c.local.x, 1e-3);
        EXPECT_NEAR(back.y, c.local.y, 1e-3);
    }
}

TEST(NodeTransform, ParentsComposeAndBoundingBoxIsInTheParentsSpace) {
    auto parent = Node::create();
    // With the anchor in the corner, the parent's local origin sits exactly at its position,
    // whatever its size.
    parent->setAnchorPoint({0, 0});
    parent->setPosition(200, 300);
    parent->setScale(2);
    auto child = Node::create();
    child->setContentSize({10, 20});
    child->setPosition(5, 5);  // anchor (0.5, 0.5)
    parent->addChild(child);
    const Vec2 w = child->convertToWorldSpace({0, 0});
    // The child's corner lies half its size from its position: (5 - 5, 5 - 10) = (0, -5) in the
    // parent, doubled and shifted to (200, 290).
    EXPECT_FLOAT_EQ(w.x, 200 + 2 * (5 - 5));
    EXPECT_FLOAT_EQ(w.y, 300 + 2 * (5 - 10));

    child->setRotation(90);
    // The quarter turn about (5, 5) makes the 10 x 20 box 20 x 10, so its corner is (5 - 10, 5 -
    // 5). The parent's scale of 2 must not show here.
    const engine::Rect box = child->boundingBox();
    EXPECT_NEAR(box.origin.x, -5, 1e-4);
    EXPECT_NEAR(box.origin.y, 0, 1e-4);
    EXPECT_NEAR(box.size.width, 20, 1e-4);
    EXPECT_NEAR(box.size.height, 10, 1e-4);
}

using NodeRunning = EngineFixture;

TEST_F(NodeRunning, EnteringAndLeavingTheRunningTreePausesItsTimersAndActions) {
    engine::Scene* scene = runScene();
    auto n = Node::create();
    auto inner = Node::create();
    n->addChild(inner);
    int ticks = 0;
    inner->schedule("tick", [&](float) { ++ticks; });
    // Ten seconds is far longer than the frames stepped here, so the move is still under way at
    // each check.
    inner->runAction(engine::MoveBy::create(10.f, {100, 0}));
    stepFrames(3);
    EXPECT_EQ(ticks, 0) << "not in the running scene yet";
    EXPECT_EQ(inner->position().x, 0.f);

    // Only n is added, yet inner must start too: entering the running tree reaches the whole
    // subtree.
    scene->addChild(n);
    EXPECT_TRUE(inner->isRunning());
    stepFrames(3);
    EXPECT_EQ(ticks, 3);
    EXPECT_GT(inner->position().x, 0.f);

    // Removed without cleanup: kept, paused; back in the tree it goes on.
    n->removeFromParent(false);
    EXPECT_FALSE(inner->isRunning());
    const float x = inner->position().x;
    stepFrames(3);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(inner->position().x, x);
    scene->addChild(n);
    stepFrames(1);
    // The count goes from 3 to 4, so the timer survived the removal and missed frames are not made
    // up.
    EXPECT_EQ(ticks, 4);

    // A paused node (not its children) stops, and resumes.
    n->pause();
    // Scheduled while n is paused, so it must wait. The next frame adds only inner's 1, giving 5;
    // after resume both fire, 5 + 1 + 100 = 106.
    n->schedule("own", [&](float) { ticks += 100; });
    stepFrames(1);
    EXPECT_EQ(ticks, 5);
    n->resume();
    stepFrames(1);
    EXPECT_EQ(ticks, 106);

    // Removal with cleanup drops the whole subtree's timers and actions.
    n->removeFromParent();
    EXPECT_FALSE(inner->isScheduled("tick"));
    EXPECT_EQ(inner->runningActionCount(), 0u);
    // Zero also covers n's own timer, not just the one on inner.
    EXPECT_EQ(director().scheduler().timerCount(), 0u);
}

TEST_F(NodeRunning, NodeRemovedByItsOwnActionCallbackIsFreedAfterTheStep) {
    engine::Scene* scene = runScene();
    // Weak handles observe both nodes without keeping them alive, so they can show when each is
    // freed.
    engine::WeakRef<Node> watched;
    engine::WeakRef<Node> sibling;
    bool called = false;
    {
        auto n = Node::create();
        auto other = Node::create();
        watched = n.get();
        sibling = other.get();
        scene->addChild(n);
        scene->addChild(other);
        n->runAction(engine::Sequence::create(
            {engine::MoveBy::create(0.1f, {10, 0}), engine::CallFuncN::create([&](Node* self) {
                 called = true;
                 self->removeFromParent();
                 sibling->removeFromParent();  // its action must not step any more
                 // Still alive until the step ends: using it here is safe.
                 EXPECT_TRUE(watched);
                 EXPECT_EQ(self->parent(), nullptr);
                 self->setPosition(1, 2);
             })}));
        // Stepped after n's actions in the same frame, once n's callback removed it.
        other->runAction(engine::MoveBy::create(1.f, {60, 0}));
        // A timer still pending at the removal, so the count of zero at the end shows that it went
        // with the node.
        n->schedule("late", [](float) {});
    }
    // Five frames fall short of the 0.1 s move, so the callback has not run. The local handles are
    // gone by now, and the nodes live on through the scene.
    stepFrames(5);
    EXPECT_FALSE(called);
    EXPECT_TRUE(watched);
    director().step(false);  // frame 6 reaches 0.1 s
    EXPECT_TRUE(called);
    EXPECT_FALSE(watched) << "freed once the step ended";
    EXPECT_FALSE(sibling);
    EXPECT_EQ(director().scheduler().timerCount(), 0u);
    EXPECT_EQ(scene->childCount(), 0u);
}

TEST(NodeLifetime, NodesMayOutliveTheDirector) {
    // Declared outside the block so that the node is still held when the director is destroyed at
    // its end.
    RefPtr<Node> survivor;
    const auto dir = std::filesystem::temp_directory_path() / "gridora-test-outlive";
    {
        engine::Director director({.headless = true, .dataDir = dir.string()});
        auto scene = engine::Scene::create();
        director.runWithScene(scene);
        survivor = Node::create();
        scene->addChild(survivor);
        // The timer, the action and the key listener each tie the node to something the director
        // runs, so its late destruction has ties that could lead back there.
        survivor->schedule("tick", [](float) {});
        survivor->runAction(engine::MoveBy::create(5.f, {1, 1}));
        director.eventDispatcher().addKeyListener(survivor.get(), {});
        director.step(false);
    }
    // The folder is the director's data directory, so it is deleted only once the director is
    // gone.
    std::filesystem::remove_all(dir);
    EXPECT_FALSE(engine::Director::exists());
    survivor.reset();  // must not reach for the gone director
}

}  // namespace
