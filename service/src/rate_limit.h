// Counting failures per key (a client address, a user name) in fixed windows:
// a key with `limit` failures in the current window is refused until the
// window ends. The counts are rows of the store, so every instance on one
// database shares them; a key that names a person (a user name, an e-mail
// address) is kept only as its SHA-256 digest.
//
// The methods throw sql::Error when the database fails: callers answer with
// an error then, so a limit is never skipped for want of its count.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "service/store.h"

namespace service {

class RateLimit {
public:
    enum class Key { plain, hashed };

    RateLimit(Store& store, std::string scope, int limit, int64_t windowSeconds, Key key = Key::plain)
        : m_store(store), m_scope(std::move(scope)), m_limit(limit), m_window(windowSeconds), m_key(key) {}

    bool blocked(const std::string& key, int64_t now);
    // Whether the key has any failure in its current window.
    bool counted(const std::string& key, int64_t now);
    void fail(const std::string& key, int64_t now);
    void clear(const std::string& key);

private:
    std::string stored(const std::string& key) const;

    Store& m_store;
    std::string m_scope;
    int m_limit;
    int64_t m_window;
    Key m_key;
};

}  // namespace service
