// Running actions per target, stepped once a frame in order of arrival.
// Stepping must survive anything a callback does: stop this or other actions,
// remove or release the target, add actions. So during an update slots are
// only cleared, never erased (they are compacted afterwards), the target is
// held while its actions step, and actions added meanwhile wait a frame.
#include <algorithm>
#include <cassert>
#include <unordered_map>
#include <vector>

#include "engine/action.h"
#include "engine/node.h"

namespace engine {

struct ActionManager::Impl {
    struct Slot {
        RefPtr<Action> action;  // null: removed during an update
        bool fresh = false;     // added during the current update
    };
    struct Entry {
        Node* target = nullptr;
        bool paused = false;
        std::vector<Slot> slots;
    };

    std::vector<std::unique_ptr<Entry>> entries;  // order of each target's first action
    std::unordered_map<const Node*, Entry*> byTarget;
    bool updating = false;

    Entry* find(const Node* target) const {
        auto it = byTarget.find(target);
        return it == byTarget.end() ? nullptr : it->second;
    }

    static bool hasRunnable(const Entry& e) {
        return std::any_of(e.slots.begin(), e.slots.end(),
                           [](const Slot& s) { return s.action && !s.fresh; });
    }

    // Clears the slot first: stop() may run code that looks at the list.
    void removeSlot(Slot& slot) {
        RefPtr<Action> a = std::move(slot.action);
        slot.action = nullptr;
        if (a && a->target() != nullptr) a->stop();
    }

    void compact() {
        if (updating) return;
        for (auto& e : entries)
            std::erase_if(e->slots, [](const Slot& s) { return !s.action; });
        std::erase_if(entries, [this](const std::unique_ptr<Entry>& e) {
            if (!e->slots.empty()) return false;
            byTarget.erase(e->target);
            return true;
        });
    }
};

ActionManager::ActionManager() : m_impl(std::make_unique<Impl>()) {}
ActionManager::~ActionManager() = default;

void ActionManager::addAction(RefPtr<Action> action, Node* target, bool paused) {
    assert(action && target);
    if (!action || target == nullptr) return;
    Impl& m = *m_impl;
    Impl::Entry* e = m.find(target);
    if (e == nullptr) {
        m.entries.push_back(std::make_unique<Impl::Entry>());
        e = m.entries.back().get();
        e->target = target;
        m.byTarget[target] = e;
    }
    e->paused = paused;
    action->startWithTarget(target);
    e->slots.push_back({std::move(action), m.updating});
}

void ActionManager::removeAction(Action* action) {
    if (action == nullptr) return;
    Impl& m = *m_impl;
    auto removeFrom = [&](Impl::Entry& e) {
        for (auto& s : e.slots) {
            if (s.action.get() == action) {
                m.removeSlot(s);
                return true;
            }
        }
        return false;
    };
    // A stopped action no longer names its target: then look everywhere.
    Impl::Entry* e = m.find(action->target());
    bool removed = e != nullptr && removeFrom(*e);
    for (size_t i = 0; !removed && i < m.entries.size(); ++i) removed = removeFrom(*m.entries[i]);
    m.compact();
}

void ActionManager::removeAllActions(Node* target) {
    Impl& m = *m_impl;
    Impl::Entry* e = m.find(target);
    if (e == nullptr) return;
    // By index: a stop() may add actions to this very target.
    for (size_t i = 0; i < e->slots.size(); ++i) m.removeSlot(e->slots[i]);
    m.compact();
}

size_t ActionManager::actionCount(const Node* target) const {
    const Impl::Entry* e = m_impl->find(target);
    if (e == nullptr) return 0;
    return size_t(std::count_if(e->slots.begin(), e->slots.end(),
                                [](const Impl::Slot& s) { return bool(s.action); }));
}

void ActionManager::pauseTarget(Node* target) {
    if (Impl::Entry* e = m_impl->find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Impl::Entry* e = m_impl->find(target)) e->paused = false;
}

void ActionManager::update(float dt) {
    Impl& m = *m_impl;
    if (m.updating) return;
    m.updating = true;
    const size_t entryCount = m.entries.size();
    for (size_t i = 0; i < entryCount; ++i) {
        Impl::Entry* e = m.entries[i].get();  // entries are only appended meanwhile
        // An entry whose target died has no live slot left: its target is never touched.
        if (e->paused || !Impl::hasRunnable(*e)) continue;
        RefPtr<Node> keep(e->target);
        const size_t slotCount = e->slots.size();
        for (size_t j = 0; j < slotCount && !e->paused; ++j) {
            if (!e->slots[j].action || e->slots[j].fresh) continue;
            RefPtr<Action> a = e->slots[j].action;
            a->step(dt);
            // Still ours (not stopped from inside its own step) and finished.
            if (e->slots[j].action == a && a->isDone()) m.removeSlot(e->slots[j]);
        }
    }
    m.updating = false;
    for (auto& e : m.entries)
        for (auto& s : e->slots) s.fresh = false;
    m.compact();
}

}  // namespace engine
