#include "local_rate_limit.h"

namespace service {

bool LocalRateLimit::blocked(const std::string& key, int64_t now) {
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(key);
    return it != m_entries.end() && now - it->second.windowStart < m_window && it->second.count >= m_limit;
}

void LocalRateLimit::fail(const std::string& key, int64_t now) {
    std::lock_guard lock(m_mutex);
    if (m_entries.size() >= m_maxKeys && !m_entries.count(key)) {
        // Ended windows go first, then counts below the limit; a block stays
        // until its window ends, and while blocks alone fill the table a
        // fresh key goes uncounted.
        std::erase_if(m_entries, [&](const auto& e) { return now - e.second.windowStart >= m_window; });
        if (m_entries.size() >= m_maxKeys)
            std::erase_if(m_entries, [&](const auto& e) { return e.second.count < m_limit; });
        if (m_entries.size() >= m_maxKeys) return;
    }
    Entry& e = m_entries[key];
    if (now - e.windowStart >= m_window) e = {now, 0};
    ++e.count;
}

void LocalRateLimit::clear(const std::string& key) {
    std::lock_guard lock(m_mutex);
    m_entries.erase(key);
}

}  // namespace service
