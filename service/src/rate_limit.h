// Counting failures per key (a client address, a user name) in fixed windows:
// a key with `limit` failures in the current window is refused until the
// window ends. Kept in this instance's memory; the table is bounded, and when
// it is full the oldest windows are dropped first.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace service {

class RateLimit {
public:
    RateLimit(int limit, int64_t windowSeconds, size_t maxKeys = 100'000)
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
