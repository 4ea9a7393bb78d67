// Named, synchronous notifications. A post works on a snapshot of the
// subscriptions it matches, so a handler may add or remove observers; one
// removed before its turn is skipped, one added meanwhile waits for the next post.
#include "engine/notification_center.h"

#include <algorithm>
#include <vector>

namespace engine {

struct NotificationCenter::Impl {
    struct Entry {
        const void* observer = nullptr;
        std::string name;
        Handler handler;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Entry>> entries;  // order of subscription

    void removeIf(auto pred) {
        std::erase_if(entries, [&](const std::shared_ptr<Entry>& e) {
            if (!pred(*e)) return false;
            e->removed = true;
            return true;
        });
    }
};

NotificationCenter::NotificationCenter() : m_impl(std::make_unique<Impl>()) {}
NotificationCenter::~NotificationCenter() = default;

void NotificationCenter::addObserver(const void* observer, const std::string& name, Handler handler) {
    if (isObserving(observer, name)) return;
    m_impl->entries.push_back(std::make_shared<Impl::Entry>(Impl::Entry{observer, name, std::move(handler)}));
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name) {
    m_impl->removeIf([&](const Impl::Entry& e) { return e.observer == observer && e.name == name; });
}

void NotificationCenter::removeAllObservers(const void* observer) {
    m_impl->removeIf([&](const Impl::Entry& e) { return e.observer == observer; });
}

bool NotificationCenter::isObserving(const void* observer, const std::string& name) const {
    return std::any_of(m_impl->entries.begin(), m_impl->entries.end(), [&](const auto& e) {
        return e->observer == observer && e->name == name;
    });
}

void NotificationCenter::post(const std::string& name, Payload payload) {
    std::vector<std::shared_ptr<Impl::Entry>> due;
    for (const auto& e : m_impl->entries)
        if (e->name == name) due.push_back(e);
    for (const auto& e : due)
        if (!e->removed && e->handler) e->handler(payload);
}

size_t NotificationCenter::observerCount() const { return m_impl->entries.size(); }

}  // namespace engine
