// Actions animate a node over frames. A finished action is dropped by the
// action manager; an action never outlives its target's cleanup.
// Timing is exact to the frame: an action of duration d finishes on the first
// frame whose accumulated time reaches d (within a small epsilon).
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/ref.h"

namespace engine {

class Node;
class Texture;

class Action : public Ref {
public:
    ~Action() override;
    virtual void startWithTarget(Node* target);
    virtual void step(float dt) = 0;  // one frame
    virtual bool isDone() const = 0;
    virtual void stop();
    virtual RefPtr<Action> clone() const = 0;
    virtual RefPtr<Action> reverse() const;  // null when an action has no reverse
    Node* target() const { return m_target; }
    int tag() const { return m_tag; }
    void setTag(int t) { m_tag = t; }

protected:
    Node* m_target = nullptr;  // valid between startWithTarget and stop
    int m_tag = -1;
};

// An action with a duration; update(t) receives progress 0..1.
class IntervalAction : public Action {
public:
    float duration() const { return m_duration; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    virtual void update(float t) = 0;
    double elapsed() const { return m_elapsed; }

protected:
    explicit IntervalAction(float duration) : m_duration(duration) {}
    float m_duration;
    double m_elapsed = 0.0;
    bool m_started = false;  // stepped at least once since startWithTarget
};

class MoveTo : public IntervalAction {
public:
    static RefPtr<MoveTo> create(float duration, Vec2 to);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RefPtr<Action> clone() const override;
protected:
    MoveTo(float d, Vec2 to) : IntervalAction(d), m_to(to) {}
    Vec2 m_from, m_to;
};

class MoveBy : public IntervalAction {
public:
    static RefPtr<MoveBy> create(float duration, Vec2 delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
protected:
    MoveBy(float d, Vec2 delta) : IntervalAction(d), m_delta(delta) {}
    Vec2 m_start, m_delta;
};

class ScaleTo : public IntervalAction {
public:
    static RefPtr<ScaleTo> create(float duration, float s) { return create(duration, s, s); }
    static RefPtr<ScaleTo> create(float duration, float sx, float sy);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RefPtr<Action> clone() const override;
protected:
    ScaleTo(float d, float sx, float sy) : IntervalAction(d), m_endX(sx), m_endY(sy) {}
    float m_startX = 1, m_startY = 1, m_endX, m_endY;
};

class ScaleBy : public IntervalAction {
public:
    static RefPtr<ScaleBy> create(float duration, float s) { return create(duration, s, s); }
    static RefPtr<ScaleBy> create(float duration, float sx, float sy);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
protected:
    ScaleBy(float d, float sx, float sy) : IntervalAction(d), m_byX(sx), m_byY(sy) {}
    float m_startX = 1, m_startY = 1, m_byX, m_byY;
};

class RotateBy : public IntervalAction {
public:
    static RefPtr<RotateBy> create(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
protected:
    RotateBy(float d, float deg) : IntervalAction(d), m_by(deg) {}
    float m_start = 0, m_by;
};

// Runs its actions one after the other; time left over when one ends carries
// into the next within the same frame.
class Sequence : public IntervalAction {
public:
    static RefPtr<Sequence> create(std::vector<RefPtr<IntervalAction>> actions);
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    void update(float t) override;
    void stop() override;
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
protected:
    explicit Sequence(std::vector<RefPtr<IntervalAction>> actions);
    std::vector<RefPtr<IntervalAction>> m_actions;
    size_t m_current = 0;
};

// Runs its actions together; done when the longest is done.
class Spawn : public IntervalAction {
public:
    static RefPtr<Spawn> create(std::vector<RefPtr<IntervalAction>> actions);
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    void update(float t) override;
    void stop() override;
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
protected:
    explicit Spawn(std::vector<RefPtr<IntervalAction>> actions);
    std::vector<RefPtr<IntervalAction>> m_actions;
};

class RepeatForever : public Action {
public:
    static RefPtr<RepeatForever> create(RefPtr<IntervalAction> inner);
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    void stop() override;
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
protected:
    explicit RepeatForever(RefPtr<IntervalAction> inner) : m_inner(std::move(inner)) {}
    RefPtr<IntervalAction> m_inner;
};

// Calls back with the node, instantly (duration 0, done on its first step).
class CallFuncN : public IntervalAction {
public:
    static RefPtr<CallFuncN> create(std::function<void(Node*)> fn);
    void startWithTarget(Node* target) override;  // each start calls back once more
    void update(float t) override;
    RefPtr<Action> clone() const override;
protected:
    explicit CallFuncN(std::function<void(Node*)> fn) : IntervalAction(0.f), m_fn(std::move(fn)) {}
    std::function<void(Node*)> m_fn;
    bool m_called = false;
};

// A sequence of picture files shown in turn on a Sprite.
struct Animation {
    std::vector<std::string> frames;  // picture files, found through the search path
    float delayPerFrame = 0.1f;
    bool restoreOriginalFrame = false;  // back to the sprite's own picture at the end of a pass
};

class Animate : public IntervalAction {
public:
    static RefPtr<Animate> create(Animation animation);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    RefPtr<Action> clone() const override;
    const Animation& animation() const { return m_animation; }
protected:
    explicit Animate(Animation a);
    Animation m_animation;
    std::vector<RefPtr<Texture>> m_textures;
    RefPtr<Texture> m_original;
    int m_shown = -1;
};

// Keeps actions per target; the director steps it after the scheduler.
class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    void addAction(RefPtr<Action> action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActions(Node* target);
    size_t actionCount(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    // Steps every running action once; safe against actions that stop others
    // or remove their target from the tree.
    void update(float dt);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace engine
