// Counting failures per key in fixed windows, in this instance's memory: a
// key with `limit` failures in the current window is refused until the window
// ends. The table is bounded; when it is full, ended windows and counts below
// the limit make room, never an active block.
// For the failed-authorisation limit, which every request passes: the service
// credential is in every game's settings, so that limit only dampens noise and
// need not cost each request a database read. The limits that guard accounts
// are shared through the database (rate_limit.h).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace service {

class LocalRateLimit {
public:
    LocalRateLimit(int limit, int64_t windowSeconds, size_t maxKeys = 100'000)
        : m_limit(limit), m_window(windowSeconds), m_maxKeys(maxKeys) {}

    bool blocked(const std::string& key, int64_t now);
    void fail(const std::string& key, int64_t now);
    void clear(const std::string& key);

private:
    struct Entry {
        int64_t windowStart = 0;
        int count = 0;
    };
    int m_limit;
    int64_t m_window;
    size_t m_maxKeys;
    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
};

}  // namespace service
