/*
 * Keeps list texts in a map under one mutex; find hands out a shared pointer, so a text in use
 * outlives its replacement or a clearing of the map.
 */
#include "list_cache.h"

namespace service {

ListCache::Rows ListCache::find(const ListQuery& q) const {
    const KeyView key(q.game, q.period, q.count, q.ascending);
    std::lock_guard lock(m_mutex);
    const auto it = m_lists.find(key);
    return it == m_lists.end() ? Rows{} : it->second;
}

void ListCache::keep(const ListQuery& q, uint64_t version, std::shared_ptr<const std::string> json) {
    if (version == 0 || !keeps(q)) return;
    const KeyView key(q.game, q.period, q.count, q.ascending);
    std::lock_guard lock(m_mutex);
    if (const auto it = m_lists.find(key); it != m_lists.end()) {
        // A slower writer of an older version must not replace a newer text.
        if (it->second.version > version) return;
        // The size is read through the entry, so it comes off the total before the erase.
        m_bytes -= it->second.json->size();
        m_lists.erase(it);
    }
    if (m_lists.size() >= kMaxLists || m_bytes + json->size() > kMaxBytes) {
        m_lists.clear();
        m_bytes = 0;
    }
    // Counted before json is moved from, which leaves it null.
    m_bytes += json->size();
    m_lists.emplace(Key(q.game, q.period, q.count, q.ascending), Rows{version, std::move(json)});
}

}  // namespace service
