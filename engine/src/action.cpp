// The base actions and the single-property interval actions (move, scale,
// rotate). Each reaches its exact end value on the step that finishes it, so
// a move ends on the target pixel however the frame times add up.
#include "engine/action.h"

#include <algorithm>

#include "action_timing.h"
#include "engine/node.h"

namespace engine {

namespace {

// Exactly `to` at the end, not `from + (to - from)` with its rounding.
float lerp(float from, float to, float t) { return t >= 1.f ? to : from + (to - from) * t; }
Vec2 lerp(Vec2 from, Vec2 to, float t) { return {lerp(from.x, to.x, t), lerp(from.y, to.y, t)}; }

}  // namespace

Action::~Action() = default;
void Action::startWithTarget(Node* target) { m_target = target; }
// A null target marks an action as stopped: Sequence and Spawn leave their loops on it, and the
// ActionManager doesn't stop such an action again.
void Action::stop() { m_target = nullptr; }
// Null means "cannot be undone". One such part makes the reverse of a whole Sequence or Spawn null
// too.
RefPtr<Action> Action::reverse() const { return nullptr; }

// Clears all progress, so the same object can run again; RepeatForever restarts its inner action
// this way for each pass.
void IntervalAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_elapsed = 0.0;
    m_started = false;
}

// The elapsed time is not cut at the duration, because Sequence and RepeatForever take the excess
// as time for what follows: with a duration of 0.5, two steps of 0.3 reach 0.6 and hand on 0.1.
void IntervalAction::step(float dt) {
    m_elapsed += dt;
    m_started = true;
    update(timing::progress(m_elapsed, m_duration));
}

// Needs at least one step, so that an action of zero duration still gets its update() before it
// counts as done.
bool IntervalAction::isDone() const { return m_started && timing::reached(m_elapsed, m_duration); }

// ---- MoveTo / MoveBy --------------------------------------------------------

RefPtr<MoveTo> MoveTo::create(float duration, Vec2 to) {
    return RefPtr<MoveTo>(new MoveTo(duration, to));
}

void MoveTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    // Read at the start, not at creation: inside a Sequence the move sets out from wherever the
    // previous action left the node.
    if (target != nullptr) m_from = target->position();
}

void MoveTo::update(float t) {
    if (m_target != nullptr) m_target->setPosition(lerp(m_from, m_to, t));
}

RefPtr<Action> MoveTo::clone() const { return create(m_duration, m_to); }

RefPtr<MoveBy> MoveBy::create(float duration, Vec2 delta) {
    return RefPtr<MoveBy>(new MoveBy(duration, delta));
}

void MoveBy::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    if (target != nullptr) m_start = target->position();
}

// Works from the stored start, not the current position, so rounding doesn't pile up. It also
// means that position changes made by others during the move are overwritten, and two moves on one
// node don't add up.
void MoveBy::update(float t) {
    if (m_target != nullptr) m_target->setPosition(lerp(m_start, m_start + m_delta, t));
}

RefPtr<Action> MoveBy::clone() const { return create(m_duration, m_delta); }
RefPtr<Action> MoveBy::reverse() const { return create(m_duration, Vec2{} - m_delta); }

// ---- ScaleTo / ScaleBy --------------------------------------------------------

RefPtr<ScaleTo> ScaleTo::create(float duration, float sx, float sy) {
    return RefPtr<ScaleTo>(new ScaleTo(duration, sx, sy));
}

void ScaleTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    if (target == nullptr) return;
    m_startX = target->scaleX();
    m_startY = target->scaleY();
}

void ScaleTo::update(float t) {
    if (m_target == nullptr) return;
    m_target->setScaleX(lerp(m_startX, m_endX, t));
    m_target->setScaleY(lerp(m_startY, m_endY, t));
}

RefPtr<Action> ScaleTo::clone() const { return create(m_duration, m_endX, m_endY); }

RefPtr<ScaleBy> ScaleBy::create(float duration, float sx, float sy) {
    return RefPtr<ScaleBy>(new ScaleBy(duration, sx, sy));
}

void ScaleBy::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    if (target == nullptr) return;
    m_startX = target->scaleX();
    m_startY = target->scaleY();
}

// The factor applies to the scale found at the start, and the way there is linear: from 2 with a
// factor of 1.5 it passes 2.5 halfway and ends at 3.
void ScaleBy::update(float t) {
    if (m_target == nullptr) return;
    m_target->setScaleX(lerp(m_startX, m_startX * m_byX, t));
    m_target->setScaleY(lerp(m_startY, m_startY * m_byY, t));
}

RefPtr<Action> ScaleBy::clone() const { return create(m_duration, m_byX, m_byY); }

RefPtr<Action> ScaleBy::reverse() const {
    // A zero factor has no inverse; undoing it is not possible.
    if (m_byX == 0.f || m_byY == 0.f) return nullptr;
    return create(m_duration, 1.f / m_byX, 1.f / m_byY);
}

// ---- RotateBy -----------------------------------------------------------------

RefPtr<RotateBy> RotateBy::create(float duration, float degrees) {
    return RefPtr<RotateBy>(new RotateBy(duration, degrees));
}

void RotateBy::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    if (target != nullptr) m_start = target->rotation();
}

// The angle is not wrapped here: 350 turned by 20 ends at 370, and 720 degrees make two full
// turns.
void RotateBy::update(float t) {
    if (m_target != nullptr) m_target->setRotation(lerp(m_start, m_start + m_by, t));
}

RefPtr<Action> RotateBy::clone() const { return create(m_duration, m_by); }
RefPtr<Action> RotateBy::reverse() const { return create(m_duration, -m_by); }

}  // namespace engine
