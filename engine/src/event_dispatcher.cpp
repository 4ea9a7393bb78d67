// Touch and key dispatch in scene-graph order: the running scene is walked in
// draw order and the node drawn last is asked first. One-touch listeners
// (menus) are asked before the all-at-once ones and may swallow the touch.
// Dispatch works on a snapshot of shared listener records, so a handler may
// remove any listener or node; a removed record is skipped, never touched.
#include "engine/input.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/node.h"

namespace engine {

namespace {

enum class Kind { Touches, Touch, Key, Scroll };

struct Record {
    ListenerId id = 0;
    Node* owner = nullptr;
    Kind kind = Kind::Touches;
    TouchesListener touches;
    TouchListener touch;
    KeyListener key;
    ScrollListener scroll;
    bool removed = false;
};
using RecordPtr = std::shared_ptr<Record>;

// Hidden (itself or an ancestor), paused or not running: receives nothing.
bool canReceive(const Record& r) {
    if (r.removed) return false;
    if (r.owner == nullptr) return true;
    if (!r.owner->isRunning() || r.owner->isPaused()) return false;
    for (const Node* n = r.owner; n != nullptr; n = n->parent())
        if (!n->isVisible()) return false;
    return true;
}

}  // namespace

struct EventDispatcher::Impl {
    std::vector<RecordPtr> records;  // order of registration
    std::unordered_map<const Node*, std::vector<RecordPtr>> byOwner;
    ListenerId nextId = 1;
    // Touches in progress by id, and who claimed each at Began.
    std::unordered_map<int, Touch> touches;
    std::unordered_map<int, std::vector<RecordPtr>> claims;
    // Touches a swallowing claimer gave up to another (takeTouch): their
    // began was hidden from the all-at-once listeners, so the rest stays hidden.
    std::unordered_set<int> hidden;

    ListenerId add(Node* owner, Record r) {
        auto rec = std::make_shared<Record>(std::move(r));
        rec->id = nextId++;
        rec->owner = owner;
        records.push_back(rec);
        byOwner[owner].push_back(rec);
        return rec->id;
    }

    void erase(const RecordPtr& rec) {
        rec->removed = true;
        std::erase(records, rec);
        auto it = byOwner.find(rec->owner);
        if (it != byOwner.end()) {
            std::erase(it->second, rec);
            if (it->second.empty()) byOwner.erase(it);
        }
    }

    // A node's place in the walk: its own listeners sit between its children
    // as it is drawn; listeners that go before its descendants sit after all
    // of them, so the reversed walk reaches them first.
    struct Slot {
        const Node* node;
        bool early;
    };

    // Draw order: children with z < 0, the node, then the other children.
    // Hidden subtrees are skipped whole: nothing in them can be touched; so
    // are subtrees without a listener (`wanted`: the owners and their
    // ancestors), which is most of a screen's sprites.
    void collectNodes(const Node* n, const std::vector<const Node*>& wanted, std::vector<Slot>& out) const {
        if (!n->isVisible()) return;
        const bool listens = byOwner.count(n) != 0;
        const auto& kids = n->children();  // sorted
        const auto visit = [&](const Node* kid) {
            if (std::find(wanted.begin(), wanted.end(), kid) != wanted.end()) collectNodes(kid, wanted, out);
        };
        size_t i = 0;
        for (; i < kids.size() && kids[i]->localZOrder() < 0; ++i) visit(kids[i].get());
        if (listens) out.push_back({n, false});
        for (; i < kids.size(); ++i) visit(kids[i].get());
        if (listens) out.push_back({n, true});
    }

    // The owners of listeners of `kind` and every ancestor of theirs.
    std::vector<const Node*> ownersAndAncestors(Kind kind) const {
        std::vector<const Node*> wanted;
        for (const auto& [owner, recs] : byOwner) {
            if (owner == nullptr) continue;
            if (std::none_of(recs.begin(), recs.end(), [kind](const RecordPtr& r) { return r->kind == kind; }))
                continue;
            for (const Node* n = owner; n != nullptr; n = n->parent()) {
                if (std::find(wanted.begin(), wanted.end(), n) != wanted.end()) break;
                wanted.push_back(n);
            }
        }
        return wanted;
    }

    // Listeners of `kind`, topmost node first; one node's listeners keep their
    // order of registration. Listeners without a node come last.
    std::vector<RecordPtr> ordered(Node* root, Kind kind) const {
        std::vector<RecordPtr> out;
        if (records.empty()) return out;
        std::vector<Slot> slots;
        if (root != nullptr) collectNodes(root, ownersAndAncestors(kind), slots);
        for (auto it = slots.rbegin(); it != slots.rend(); ++it)
            for (const auto& rec : byOwner.at(it->node))
                if (rec->kind == kind && isEarly(*rec) == it->early) out.push_back(rec);
        if (auto global = byOwner.find(nullptr); global != byOwner.end())
            for (const auto& rec : global->second)
                if (rec->kind == kind) out.push_back(rec);
        return out;
    }

    static bool isEarly(const Record& r) { return r.kind == Kind::Touch && r.touch.beforeDescendants; }

    bool stillClaims(int touchId, const RecordPtr& rec) const {
        auto c = claims.find(touchId);
        return c != claims.end() && std::find(c->second.begin(), c->second.end(), rec) != c->second.end();
    }
};

namespace {
// A clipping ancestor (a scrolled list) keeps touches outside its rectangle
// from what it holds.
bool passesAncestors(const Record& r, Vec2 at) {
    if (r.owner == nullptr) return true;
    for (const Node* n = r.owner->parent(); n != nullptr; n = n->parent())
        if (!n->passesTouchAt(at)) return false;
    return true;
}
}  // namespace

EventDispatcher::EventDispatcher() : m_impl(std::make_unique<Impl>()) {}
EventDispatcher::~EventDispatcher() = default;

ListenerId EventDispatcher::addTouchesListener(Node* owner, TouchesListener listener) {
    Record r;
    r.kind = Kind::Touches;
    r.touches = std::move(listener);
    return m_impl->add(owner, std::move(r));
}

ListenerId EventDispatcher::addTouchListener(Node* owner, TouchListener listener) {
    Record r;
    r.kind = Kind::Touch;
    r.touch = std::move(listener);
    return m_impl->add(owner, std::move(r));
}

ListenerId EventDispatcher::addKeyListener(Node* owner, KeyListener listener) {
    Record r;
    r.kind = Kind::Key;
    r.key = std::move(listener);
    return m_impl->add(owner, std::move(r));
}

ListenerId EventDispatcher::addScrollListener(Node* owner, ScrollListener listener) {
    Record r;
    r.kind = Kind::Scroll;
    r.scroll = std::move(listener);
    return m_impl->add(owner, std::move(r));
}

void EventDispatcher::removeListener(ListenerId id) {
    auto& recs = m_impl->records;
    auto it = std::find_if(recs.begin(), recs.end(), [id](const RecordPtr& r) { return r->id == id; });
    if (it != recs.end()) m_impl->erase(RecordPtr(*it));
}

void EventDispatcher::removeListeners(Node* owner) {
    auto it = m_impl->byOwner.find(owner);
    if (it == m_impl->byOwner.end()) return;
    auto doomed = it->second;
    for (auto& rec : doomed) m_impl->erase(rec);
}

void EventDispatcher::dispatchTouch(Node* root, const TouchEvent& event) {
    Impl& m = *m_impl;

    // The touch's record: begun here, or one already in progress. A move or
    // end of a touch never begun is dropped.
    auto found = m.touches.find(event.id);
    if (event.phase == TouchPhase::Began) {
        m.claims.erase(event.id);
        m.hidden.erase(event.id);
        Touch t;
        t.id = event.id;
        t.location = t.previousLocation = t.startLocation = event.location;
        m.touches[event.id] = t;
    } else if (found == m.touches.end()) {
        return;
    } else {
        found->second.previousLocation = found->second.location;
        found->second.location = event.location;
    }
    // Handlers get a copy that lives through the whole dispatch.
    Touch touch = m.touches[event.id];
    const bool finishing = event.phase == TouchPhase::Ended || event.phase == TouchPhase::Cancelled;
    if (finishing) m.touches.erase(event.id);
    // Built, not assigned: assigning over an empty vector made the ARM cross
    // compilers warn of a null dereference inside the standard library.
    std::vector<RecordPtr> claimers = [&]() -> std::vector<RecordPtr> {
        auto c = m.claims.find(event.id);
        if (c == m.claims.end()) return {};
        if (!finishing) return c->second;
        std::vector<RecordPtr> taken = std::move(c->second);
        m.claims.erase(c);
        return taken;
    }();

    bool swallowed = false;
    if (event.phase == TouchPhase::Began) {
        std::vector<RecordPtr> claimed;
        for (const auto& rec : m.ordered(root, Kind::Touch)) {
            if (!canReceive(*rec) || !rec->touch.began || !passesAncestors(*rec, touch.location)) continue;
            if (!rec->touch.began(touch)) continue;
            claimed.push_back(rec);
            if (rec->touch.swallow) {
                swallowed = true;
                break;
            }
        }
        if (!claimed.empty()) m.claims[event.id] = std::move(claimed);
    } else {
        for (const auto& rec : claimers) {
            if (rec->removed) continue;
            // A claimer that can no longer receive still hears that the touch is over.
            const bool live = canReceive(*rec);
            if (event.phase == TouchPhase::Moved) {
                if (!m.stillClaims(event.id, rec)) continue;  // taken by another on this move
                if (live && rec->touch.moved) rec->touch.moved(touch);
            } else if (event.phase == TouchPhase::Ended && live) {
                if (rec->touch.ended) rec->touch.ended(touch);
            } else if (rec->touch.cancelled) {
                rec->touch.cancelled(touch);
            }
            if (rec->touch.swallow) swallowed = true;
        }
    }
    if (m.hidden.count(event.id) != 0) {
        swallowed = true;
        if (finishing) m.hidden.erase(event.id);
    }
    if (swallowed) return;

    const std::vector<Touch*> list{&touch};
    for (const auto& rec : m.ordered(root, Kind::Touches)) {
        if (!canReceive(*rec)) continue;
        if (event.phase == TouchPhase::Began && !passesAncestors(*rec, touch.location)) continue;
        const TouchesListener& l = rec->touches;
        switch (event.phase) {
            case TouchPhase::Began: if (l.began) l.began(list); break;
            case TouchPhase::Moved: if (l.moved) l.moved(list); break;
            case TouchPhase::Ended: if (l.ended) l.ended(list); break;
            case TouchPhase::Cancelled: if (l.cancelled) l.cancelled(list); break;
        }
    }
}

void EventDispatcher::takeTouch(int touchId, ListenerId keeper) {
    auto c = m_impl->claims.find(touchId);
    if (c == m_impl->claims.end()) return;
    auto others = c->second;
    std::erase_if(c->second, [keeper](const RecordPtr& r) { return r->id != keeper; });
    if (std::any_of(others.begin(), others.end(), [](const RecordPtr& r) { return r->touch.swallow; }))
        m_impl->hidden.insert(touchId);
    Touch touch = m_impl->touches.count(touchId) != 0 ? m_impl->touches[touchId] : Touch{.id = touchId};
    for (const auto& rec : others)
        if (rec->id != keeper && !rec->removed && rec->touch.cancelled) rec->touch.cancelled(touch);
}

void EventDispatcher::dispatchKey(Node* root, const KeyEvent& event) {
    for (const auto& rec : m_impl->ordered(root, Kind::Key)) {
        if (!canReceive(*rec)) continue;
        const auto& fn = event.pressed ? rec->key.pressed : rec->key.released;
        if (fn) fn(event.code);
        if (rec->key.swallow) break;
    }
}

void EventDispatcher::dispatchScroll(Node* root, const ScrollEvent& event) {
    for (const auto& rec : m_impl->ordered(root, Kind::Scroll)) {
        if (!canReceive(*rec) || !rec->scroll.scrolled || !passesAncestors(*rec, event.location)) continue;
        if (rec->scroll.scrolled(event.location, event.lines)) break;
    }
}

size_t EventDispatcher::listenerCount() const { return m_impl->records.size(); }

}  // namespace engine
