// Timers of nodes. A timer fires first when its accumulated time reaches its
// delay (or, without one, its interval), then every interval. Time adds up in
// double and is compared with a small epsilon, so that a float frame interval
// (1/60 rounded to float) reaches "1.0 s" on exactly frame 60.
// Knows nodes only as keys: it never dereferences a target.
#include "engine/scheduler.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/node.h"

namespace engine {

namespace {
constexpr double kEpsilon = 1e-6;
}

struct Scheduler::Impl {
    struct Timer {
        const Node* target = nullptr;
        std::string key;
        Callback fn;
        double interval = 0.0;
        double delay = 0.0;
        unsigned repeat = Node::kRepeatForever;
        double accumulated = 0.0;  // towards the next firing
        double sinceLast = 0.0;    // handed to the callback
        unsigned fired = 0;
        bool paused = false;
        bool removed = false;
        bool fresh = false;   // scheduled during the current update: waits a frame
        bool firing = false;  // its callback is on the stack
    };
    using TimerPtr = std::shared_ptr<Timer>;

    // Order of scheduling, across targets. Removed timers are compacted out
    // when no update is walking the list.
    std::vector<TimerPtr> order;
    std::unordered_map<const Node*, std::vector<TimerPtr>> byTarget;
    // Callbacks replaced while running; freed after the update.
    std::vector<Callback> retired;
    bool updating = false;
    bool needsCompaction = false;

    Timer* find(const Node* target, const std::string& key) const {
        auto it = byTarget.find(target);
        if (it == byTarget.end()) return nullptr;
        for (const auto& t : it->second)
            if (t->key == key) return t.get();
        return nullptr;
    }

    void markRemoved(Timer& t) {
        t.removed = true;
        needsCompaction = true;
    }

    void compact() {
        if (updating || !needsCompaction) return;
        std::erase_if(order, [](const TimerPtr& t) { return t->removed; });
        needsCompaction = false;
    }

    void remove(const Node* target, const std::string& key) {
        auto it = byTarget.find(target);
        if (it == byTarget.end()) return;
        auto& list = it->second;
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i]->key == key) {
                markRemoved(*list[i]);
                list.erase(list.begin() + std::ptrdiff_t(i));
                break;
            }
        }
        if (list.empty()) byTarget.erase(it);
        compact();
    }

    // Fires `t` as often as its accumulated time allows.
    void advance(const TimerPtr& t, float dt) {
        t->accumulated += dt;
        t->sinceLast += dt;
        bool firedThisUpdate = false;
        while (!t->removed && !t->fresh && !t->paused) {
            const bool first = t->fired == 0;
            double due = first && t->delay > kEpsilon ? t->delay : t->interval;
            if (due <= kEpsilon) {
                // Every frame: once per update, whatever else it is owed.
                if (firedThisUpdate) break;
                t->accumulated = 0.0;
            } else {
                if (t->accumulated + kEpsilon < due) break;
                t->accumulated = std::max(0.0, t->accumulated - due);
            }
            firedThisUpdate = true;
            ++t->fired;
            const bool last = t->repeat != Node::kRepeatForever && t->fired > t->repeat;
            // A finished timer is gone before its last callback runs, so that
            // the callback may schedule the same key again.
            if (last) remove(t->target, t->key);
            const float elapsed = float(t->sinceLast);
            t->sinceLast = 0.0;
            t->firing = true;
            t->fn(elapsed);
            t->firing = false;
            if (last) break;
        }
    }
};

Scheduler::Scheduler() : m_impl(std::make_unique<Impl>()) {}
Scheduler::~Scheduler() = default;

void Scheduler::schedule(Node* target, const std::string& key, Callback fn, float interval,
                         unsigned repeat, float delay, bool paused) {
    if (!fn) return;
    Impl& m = *m_impl;
    if (Impl::Timer* t = m.find(target, key)) {
        if (t->firing) m.retired.push_back(std::move(t->fn));
        t->fn = std::move(fn);
        t->interval = std::max(0.f, interval);
        t->delay = std::max(0.f, delay);
        t->repeat = repeat;
        t->accumulated = t->sinceLast = 0.0;
        t->fired = 0;
        t->fresh = m.updating;
    } else {
        auto timer = std::make_shared<Impl::Timer>();
        timer->target = target;
        timer->key = key;
        timer->fn = std::move(fn);
        timer->interval = std::max(0.f, interval);
        timer->delay = std::max(0.f, delay);
        timer->repeat = repeat;
        timer->fresh = m.updating;
        m.order.push_back(timer);
        m.byTarget[target].push_back(std::move(timer));
    }
    // The node knows whether it runs; the newest word wins for all its timers.
    for (auto& t : m.byTarget[target]) t->paused = paused;
}

void Scheduler::unschedule(Node* target, const std::string& key) { m_impl->remove(target, key); }

void Scheduler::unscheduleAll(Node* target) {
    Impl& m = *m_impl;
    auto it = m.byTarget.find(target);
    if (it == m.byTarget.end()) return;
    for (auto& t : it->second) m.markRemoved(*t);
    m.byTarget.erase(it);
    m.compact();
}

bool Scheduler::isScheduled(const Node* target, const std::string& key) const {
    return m_impl->find(target, key) != nullptr;
}

void Scheduler::pauseTarget(Node* target) {
    auto it = m_impl->byTarget.find(target);
    if (it == m_impl->byTarget.end()) return;
    for (auto& t : it->second) t->paused = true;
}

void Scheduler::resumeTarget(Node* target) {
    auto it = m_impl->byTarget.find(target);
    if (it == m_impl->byTarget.end()) return;
    for (auto& t : it->second) t->paused = false;
}

bool Scheduler::isTargetPaused(const Node* target) const {
    auto it = m_impl->byTarget.find(target);
    return it != m_impl->byTarget.end() && !it->second.empty() && it->second.front()->paused;
}

void Scheduler::update(float dt) {
    Impl& m = *m_impl;
    if (m.updating) return;  // no re-entry from a callback
    m.updating = true;
    // Timers added from here on sit after `count` and wait for the next update.
    const size_t count = m.order.size();
    for (size_t i = 0; i < count; ++i) {
        Impl::TimerPtr t = m.order[i];  // kept alive while its callback runs
        if (t->removed || t->paused || t->fresh) continue;
        m.advance(t, dt);
    }
    m.updating = false;
    for (auto& t : m.order) t->fresh = false;
    m.retired.clear();
    m.compact();
}

size_t Scheduler::timerCount() const {
    size_t n = 0;
    for (const auto& [target, list] : m_impl->byTarget) n += list.size();
    return n;
}

}  // namespace engine
