/*
 * Turns the store's failure counts into yes or no, passing each key through stored() so that
 * checks, counts and clears name it alike.
 */
#include "rate_limit.h"

#include "crypto.h"

namespace service {

std::string RateLimit::stored(const std::string& key) const {
    return m_key == Key::hashed ? sha256Hex(key) : key;
}

// With a limit of 5, the fifth failure already blocks.
bool RateLimit::blocked(const std::string& key, int64_t now) {
    return m_store.failures(m_scope, stored(key), now) >= m_limit;
}

bool RateLimit::counted(const std::string& key, int64_t now) { return m_store.failures(m_scope, stored(key), now) > 0; }

void RateLimit::fail(const std::string& key, int64_t now) { m_store.countFailure(m_scope, stored(key), now, m_window); }

void RateLimit::clear(const std::string& key) { m_store.clearFailures(m_scope, stored(key)); }

}  // namespace service
