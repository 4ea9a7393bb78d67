// Actions made of actions: Sequence, Spawn, RepeatForever, and the instant
// CallFuncN they often end with. Time left over when an inner action ends
// carries into the next one within the same frame, so a chain ends on the
// frame its total duration is reached. A callback may stop the composite
// (and its target's other actions): every loop checks that it still has a
// target before going on.
#include <algorithm>
#include <cmath>
#include <optional>

#include "action_timing.h"
#include "engine/action.h"
#include "engine/node.h"

namespace engine {

namespace {

template <class T>
std::vector<RefPtr<IntervalAction>> withoutNulls(std::vector<RefPtr<T>> actions) {
    std::vector<RefPtr<IntervalAction>> out;
    out.reserve(actions.size());
    for (auto& a : actions)
        if (a) out.emplace_back(std::move(a));
    return out;
}

RefPtr<IntervalAction> asInterval(RefPtr<Action> a) {
    return RefPtr<IntervalAction>(dynamic_cast<IntervalAction*>(a.get()));
}

// Clones (or reverses) every action; null when one of them cannot be.
template <class Fn>
std::optional<std::vector<RefPtr<IntervalAction>>> mapAll(
    const std::vector<RefPtr<IntervalAction>>& actions, Fn fn) {
    std::vector<RefPtr<IntervalAction>> out;
    out.reserve(actions.size());
    for (const auto& a : actions) {
        auto mapped = asInterval(fn(*a));
        if (!mapped) return std::nullopt;
        out.push_back(std::move(mapped));
    }
    return out;
}

float sumOfDurations(const std::vector<RefPtr<IntervalAction>>& actions) {
    double sum = 0.0;
    for (const auto& a : actions) sum += a->duration();
    return float(sum);
}

float longestDuration(const std::vector<RefPtr<IntervalAction>>& actions) {
    float longest = 0.f;
    for (const auto& a : actions) longest = std::max(longest, a->duration());
    return longest;
}

}  // namespace

// ---- Sequence -----------------------------------------------------------------

Sequence::Sequence(std::vector<RefPtr<IntervalAction>> actions)
    : IntervalAction(0.f), m_actions(withoutNulls(std::move(actions))) {
    m_duration = sumOfDurations(m_actions);
}

RefPtr<Sequence> Sequence::create(std::vector<RefPtr<IntervalAction>> actions) {
    return RefPtr<Sequence>(new Sequence(std::move(actions)));
}

void Sequence::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    m_current = 0;
    if (!m_actions.empty()) m_actions[0]->startWithTarget(target);
}

void Sequence::step(float dt) {
    m_elapsed += dt;
    m_started = true;
    // Signed: an action that ended a hair early (within the epsilon) leaves
    // that hair as debt for the next one, so the total stays exact.
    double left = dt;
    while (m_current < m_actions.size() && m_target != nullptr) {
        IntervalAction& a = *m_actions[m_current];
        a.step(float(left));
        if (m_target == nullptr || !a.isDone()) return;
        left = a.elapsed() - double(a.duration());
        a.stop();
        if (m_target == nullptr) return;
        ++m_current;
        if (m_current < m_actions.size()) m_actions[m_current]->startWithTarget(m_target);
    }
}

bool Sequence::isDone() const { return m_started && m_current >= m_actions.size(); }

void Sequence::update(float t) {
    // Only reached when driven by progress instead of frames: catch up to it.
    const double wanted = double(t) * m_duration - m_elapsed;
    if (wanted > 0.0 || !m_started) step(float(std::max(0.0, wanted)));
}

void Sequence::stop() {
    if (m_current < m_actions.size() && m_actions[m_current]->target() != nullptr)
        m_actions[m_current]->stop();
    IntervalAction::stop();
}

RefPtr<Action> Sequence::clone() const {
    auto copies = mapAll(m_actions, [](const IntervalAction& a) { return a.clone(); });
    return copies ? create(std::move(*copies)) : nullptr;
}

RefPtr<Action> Sequence::reverse() const {
    auto reversed = mapAll(m_actions, [](const IntervalAction& a) { return a.reverse(); });
    if (!reversed) return nullptr;
    std::reverse(reversed->begin(), reversed->end());
    return create(std::move(*reversed));
}

// ---- Spawn ----------------------------------------------------------------------

Spawn::Spawn(std::vector<RefPtr<IntervalAction>> actions)
    : IntervalAction(0.f), m_actions(withoutNulls(std::move(actions))) {
    m_duration = longestDuration(m_actions);
}

RefPtr<Spawn> Spawn::create(std::vector<RefPtr<IntervalAction>> actions) {
    return RefPtr<Spawn>(new Spawn(std::move(actions)));
}

void Spawn::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    for (auto& a : m_actions) a->startWithTarget(target);
}

void Spawn::step(float dt) {
    m_elapsed += dt;
    m_started = true;
    for (auto& a : m_actions) {
        if (m_target == nullptr) return;
        if (a->isDone()) continue;
        a->step(dt);
        if (m_target != nullptr && a->isDone()) a->stop();
    }
}

bool Spawn::isDone() const {
    if (!m_started) return false;
    return std::all_of(m_actions.begin(), m_actions.end(), [](const auto& a) { return a->isDone(); });
}

void Spawn::update(float t) {
    const double wanted = double(t) * m_duration - m_elapsed;
    if (wanted > 0.0 || !m_started) step(float(std::max(0.0, wanted)));
}

void Spawn::stop() {
    for (auto& a : m_actions)
        if (a->target() != nullptr) a->stop();
    IntervalAction::stop();
}

RefPtr<Action> Spawn::clone() const {
    auto copies = mapAll(m_actions, [](const IntervalAction& a) { return a.clone(); });
    return copies ? create(std::move(*copies)) : nullptr;
}

RefPtr<Action> Spawn::reverse() const {
    auto reversed = mapAll(m_actions, [](const IntervalAction& a) { return a.reverse(); });
    return reversed ? create(std::move(*reversed)) : nullptr;
}

// ---- RepeatForever ---------------------------------------------------------------

RefPtr<RepeatForever> RepeatForever::create(RefPtr<IntervalAction> inner) {
    return RefPtr<RepeatForever>(new RepeatForever(std::move(inner)));
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    if (m_inner) m_inner->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    if (!m_inner || m_target == nullptr) return;
    m_inner->step(dt);
    // A few passes at most: the leftover is cut to less than one pass, and an
    // instant inner action runs once per frame.
    for (int pass = 0; pass < 4 && m_target != nullptr && m_inner->isDone(); ++pass) {
        const double duration = m_inner->duration();
        double over = m_inner->elapsed() - duration;
        m_inner->stop();
        if (m_target == nullptr) return;
        m_inner->startWithTarget(m_target);
        if (duration <= timing::kEpsilon) return;
        if (over > duration) over = std::fmod(over, duration);
        m_inner->step(float(over));
    }
}

void RepeatForever::stop() {
    if (m_inner && m_inner->target() != nullptr) m_inner->stop();
    Action::stop();
}

RefPtr<Action> RepeatForever::clone() const {
    return m_inner ? create(asInterval(m_inner->clone())) : create(nullptr);
}

RefPtr<Action> RepeatForever::reverse() const {
    if (!m_inner) return nullptr;
    auto reversed = asInterval(m_inner->reverse());
    return reversed ? create(std::move(reversed)) : nullptr;
}

// ---- CallFuncN -----------------------------------------------------------------------

RefPtr<CallFuncN> CallFuncN::create(std::function<void(Node*)> fn) {
    return RefPtr<CallFuncN>(new CallFuncN(std::move(fn)));
}

void CallFuncN::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    m_called = false;
}

void CallFuncN::update(float) {
    if (m_called) return;
    m_called = true;
    if (m_fn) m_fn(m_target);
}

RefPtr<Action> CallFuncN::clone() const { return create(m_fn); }

}  // namespace engine
