// The scene-graph node: transform, tree, running state, and the node's side of
// scheduling and actions. Timers, actions and listeners live in the director's
// services; a node only registers itself there and unregisters when it dies.
#include "engine/node.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

#include "engine/action.h"
#include "engine/director.h"
#include "engine/input.h"
#include "engine/scheduler.h"

namespace engine {

namespace {

// Order of arrival is global so that equal-z siblings keep the order in which
// they were added, whoever added them.
uint64_t g_nextArrival = 0;

// Shared by scheduleUpdate and unscheduleUpdate, so a timer added by hand under this key would be
// removed by the latter.
const std::string kUpdateKey = "engine.update";

// Arrival numbers differ between siblings, so there are no ties and the unstable std::sort still
// gives one fixed order.
bool drawsBefore(const RefPtr<Node>& a, const RefPtr<Node>& b) {
    if (a->localZOrder() != b->localZOrder()) return a->localZOrder() < b->localZOrder();
    return a->arrivalOrder() < b->arrivalOrder();
}

// Timers and actions of a node advance only while it runs and is not paused.
bool isActive(const Node& n) { return n.isRunning() && !n.isPaused(); }

// Brings the node's timers and actions in line with its running and paused flags. Call it after
// changing either flag, since it reads them as they are now.
void syncEntries(Node& n) {
    if (!Director::exists()) return;
    Director& d = Director::get();
    if (isActive(n)) {
        d.scheduler().resumeTarget(&n);
        d.actionManager().resumeTarget(&n);
    } else {
        d.scheduler().pauseTarget(&n);
        d.actionManager().pauseTarget(&n);
    }
}

}  // namespace

Node::Node() = default;

// The services were given a bare pointer to this node, so its entries must go before its memory
// does.
Node::~Node() {
    // Nodes held by a test may outlive the director and its services.
    if (Director::exists()) {
        Director& d = Director::get();
        d.actionManager().removeAllActions(this);
        d.scheduler().unscheduleAll(this);
        d.eventDispatcher().removeListeners(this);
    }
    // A child may live on through another reference, and its parent pointer does not own: clear
    // it, or it would dangle.
    for (auto& child : m_children) child->setParent(nullptr);
}

RefPtr<Node> Node::create() {
    auto n = makeRef<Node>();
    if (!n->init()) return nullptr;
    return n;
}

bool Node::init() { return true; }

void Node::setPosition(Vec2 p) { m_position = p; }
void Node::setAnchorPoint(Vec2 a) { m_anchor = a; }
void Node::setContentSize(Size s) { m_contentSize = s; }
void Node::setScale(float s) { m_scaleX = m_scaleY = s; }
void Node::setScaleX(float s) { m_scaleX = s; }
void Node::setScaleY(float s) { m_scaleY = s; }
void Node::setRotation(float degrees) { m_rotation = degrees; }
void Node::setOpacity(uint8_t o) { m_opacity = o; }
void Node::setColor(Color3 c) { m_color = c; }

void Node::setLocalZOrder(int z) {
    if (z == m_localZ) return;
    m_localZ = z;
    // Only marks the list. The sort waits for the next visit, so many z changes in one step cost
    // one sort.
    if (m_parent != nullptr) m_parent->m_childrenDirty = true;
}

// ---- tree -----------------------------------------------------------------

void Node::addChild(RefPtr<Node> child) {
    // Read before the call, because the child is moved away in the same argument list.
    int z = child ? child->localZOrder() : 0;
    addChild(std::move(child), z);
}

void Node::addChild(RefPtr<Node> child, int z) {
    int tag = child ? child->tag() : -1;
    addChild(std::move(child), z, tag);
}

void Node::addChild(RefPtr<Node> child, int z, int tag) {
    assert(child && "addChild: null child");
    assert(child.get() != this);
    assert(child && child->m_parent == nullptr && "addChild: the node already has a parent");
    if (!child || child.get() == this || child->m_parent != nullptr) return;

    child->m_localZ = z;
    child->m_tag = tag;
    // A fresh number on each add: a child removed and added again comes after its siblings of
    // equal z.
    child->m_arrival = ++g_nextArrival;
    child->setParent(this);
    // Kept because the reference is moved into the list below, while onEnter still has to be
    // called.
    Node* raw = child.get();
    // A dirty list may be out of order, which rules out a binary search. Append then, and let
    // sortChildren place the child.
    if (m_childrenDirty) {
        m_children.push_back(std::move(child));
    } else {
        // The newest arrival goes after every sibling of the same or lower z.
        auto at = std::upper_bound(m_children.begin(), m_children.end(), z,
                                   [](int zz, const RefPtr<Node>& n) { return zz < n->localZOrder(); });
        // With siblings at z 0, 0 and 2, a new child at z 0 goes in at index 2, just before the
        // last.
        m_children.insert(at, std::move(child));
    }
    // Comes last, so that an enter handler finds the child already in the list with its parent
    // set.
    if (m_running && !raw->isRunning()) raw->onEnter();
}

Node* Node::childByTag(int tag) const {
    for (const auto& c : m_children)
        if (c->tag() == tag) return c.get();
    return nullptr;
}

void Node::removeFromParent(bool cleanup) {
    if (m_parent != nullptr) m_parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (child == nullptr || child->m_parent != this) return;
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i].get() == child) {
            detachChild(i, cleanup);
            return;
        }
    }
}

void Node::removeAllChildren(bool cleanup) {
    // The copy keeps the children alive and the loop steady while exit handlers change the real
    // list. The parent check skips those already removed.
    auto snapshot = m_children;
    for (auto& c : snapshot)
        if (c->m_parent == this) removeChild(c.get(), cleanup);
}

void Node::detachChild(size_t index, bool cleanup) {
    // This reference keeps the child alive past the erase. The index holds only until the handlers
    // below run, so the child is searched for again afterwards.
    RefPtr<Node> child = m_children[index];
    // The child still has its parent while it exits.
    if (m_running && child->isRunning()) child->onExit();
    // Without cleanup the timers and actions stay registered, paused by onExit, and go on when the
    // child is added to a running parent again.
    if (cleanup) child->cleanup();
    // An exit handler may have changed the list (or removed the child itself).
    auto it = std::find(m_children.begin(), m_children.end(), child);
    // A nested removal has already erased the child and cleared its parent, so nothing is left to
    // do.
    if (it == m_children.end()) return;
    m_children.erase(it);
    child->setParent(nullptr);
    // Whoever removed it may be running inside its callbacks: free it after the step.
    if (Director::exists()) Director::get().releaseLater(std::move(child));
}

void Node::sortChildren() const {
    if (!m_childrenDirty) return;
    std::sort(m_children.begin(), m_children.end(), drawsBefore);
    m_childrenDirty = false;
}

// ---- running state ----------------------------------------------------------

void Node::onEnter() {
    // Set before the sync, which reads it, and before the children enter: a child added by one of
    // their handlers is then entered by addChild, and the loop does not enter it twice.
    m_running = true;
    syncEntries(*this);
    auto snapshot = m_children;
    for (auto& c : snapshot)
        if (c->m_parent == this && !c->isRunning()) c->onEnter();
}

void Node::onExit() {
    // Children exit first, while this node still counts as running; its own timers and actions are
    // paused last.
    auto snapshot = m_children;
    for (auto& c : snapshot)
        if (c->m_parent == this && c->isRunning()) c->onExit();
    m_running = false;
    syncEntries(*this);
}

// Affects this node alone, not its children. The flag outlasts an exit, so a paused node that
// enters again stays paused until resume.
void Node::pause() {
    m_paused = true;
    syncEntries(*this);
}

void Node::resume() {
    m_paused = false;
    syncEntries(*this);
}

// Drops the timers and actions of the whole subtree but leaves the tree and the running flags
// alone.
void Node::cleanup() {
    if (Director::exists()) {
        stopAllActions();
        unscheduleAll();
    }
    for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->cleanup();
}

// ---- scheduling ---------------------------------------------------------------

void Node::schedule(const std::string& key, Callback fn, float interval, unsigned repeat,
                    float delay) {
    // A timer set on a node that is not active starts out paused, and the sync in onEnter or
    // resume sets it going. Unlike unschedule, this needs a live director.
    Director::get().scheduler().schedule(this, key, std::move(fn), interval, repeat, delay,
                                         !isActive(*this));
}

void Node::scheduleOnce(const std::string& key, Callback fn, float delay) {
    schedule(key, std::move(fn), 0.f, 0, delay);
}

void Node::unschedule(const std::string& key) {
    if (Director::exists()) Director::get().scheduler().unschedule(this, key);
}

bool Node::isScheduled(const std::string& key) const {
    return Director::exists() && Director::get().scheduler().isScheduled(this, key);
}

void Node::unscheduleAll() {
    if (Director::exists()) Director::get().scheduler().unscheduleAll(this);
}

void Node::scheduleUpdate() {
    // The bare this is valid for as long as the timer exists, because the destructor unschedules
    // everything of this node.
    schedule(kUpdateKey, [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() { unschedule(kUpdateKey); }

void Node::update(float) {}

// ---- actions ----------------------------------------------------------------

Action* Node::runAction(RefPtr<Action> action) {
    if (!action) return nullptr;
    // One action object drives one target at a time; a running one is copied.
    if (action->target() != nullptr) action = action->clone();
    if (!action) return nullptr;
    Action* raw = action.get();
    Director::get().actionManager().addAction(std::move(action), this, !isActive(*this));
    // This may be the clone and not the action passed in, so stopAction needs the pointer returned
    // here. The action manager was given the reference; the caller only borrows.
    return raw;
}

void Node::stopAllActions() {
    if (Director::exists()) Director::get().actionManager().removeAllActions(this);
}

void Node::stopAction(Action* action) {
    if (action != nullptr && Director::exists()) Director::get().actionManager().removeAction(action);
}

size_t Node::runningActionCount() const {
    return Director::exists() ? Director::get().actionManager().actionCount(this) : 0;
}

// ---- coordinates --------------------------------------------------------------

Affine Node::nodeToParentTransform() const {
    // translate(position) · rotate(-rotation) · scale · translate(-anchor point)
    const double rad = double(m_rotation) * std::numbers::pi / 180.0;
    // Positive degrees turn clockwise where y points up: at 90 the x axis (1, 0) maps to (0, -1).
    const float cs = float(std::cos(rad)), sn = float(std::sin(rad));
    Affine t;
    t.a = cs * m_scaleX;
    t.b = -sn * m_scaleX;
    t.c = sn * m_scaleY;
    t.d = cs * m_scaleY;
    const float ax = m_anchor.x * m_contentSize.width, ay = m_anchor.y * m_contentSize.height;
    // Moves the origin so that the anchor point lands on the position. Unrotated at scale 1, a 100
    // by 50 node anchored at (0.5, 0.5) and placed at (200, 100) gets the origin (150, 75).
    t.tx = m_position.x - (t.a * ax + t.c * ay);
    t.ty = m_position.y - (t.b * ax + t.d * ay);
    return t;
}

Affine Node::nodeToWorldTransform() const {
    Affine t = nodeToParentTransform();
    // Walks up to the root with the parent on the left, the same order as in visit. Nothing is
    // cached, so each call costs one step per ancestor.
    for (const Node* p = m_parent; p != nullptr; p = p->m_parent) t = p->nodeToParentTransform().then(t);
    return t;
}

Vec2 Node::convertToWorldSpace(Vec2 p) const { return nodeToWorldTransform().apply(p); }

Vec2 Node::convertToNodeSpace(Vec2 world) const {
    return nodeToWorldTransform().inverse().apply(world);
}

// The result is in the parent's space. Taking the extremes of all four corners covers rotation and
// negative scales: a 100 by 50 node turned by 90 degrees gives a box of 50 by 100.
Rect Node::boundingBox() const {
    const Affine t = nodeToParentTransform();
    const Vec2 corners[4] = {t.apply({0, 0}), t.apply({m_contentSize.width, 0}),
                             t.apply({0, m_contentSize.height}),
                             t.apply({m_contentSize.width, m_contentSize.height})};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return {{minX, minY}, {maxX - minX, maxY - minY}};
}

// ---- drawing ----------------------------------------------------------------

void Node::visit(RenderContext& ctx, const Affine& parentWorld, float parentOpacity) {
    // Hides the whole subtree, since the children are reached only from here.
    if (!m_visible) return;
    const Affine world = parentWorld.then(nodeToParentTransform());
    // Opacity multiplies down the tree: 128 under a parent of 128 comes to about 0.25.
    const float opacity = parentOpacity * float(m_opacity) / 255.f;
    sortChildren();
    // By index: a draw must not change the tree, but must not crash if it does.
    size_t i = 0;
    // Children with a negative z are drawn behind this node. The loop relies on the sort above,
    // and i carries over so that the second loop starts at the first child of z 0 or more.
    for (; i < m_children.size() && m_children[i]->localZOrder() < 0; ++i)
        m_children[i]->visit(ctx, world, opacity);
    draw(ctx, world, opacity);
    for (; i < m_children.size(); ++i) m_children[i]->visit(ctx, world, opacity);
}

void Node::draw(RenderContext&, const Affine&, float) {}

NodeInfo Node::info() const { return NodeInfo{}; }

}  // namespace engine
