// Finds a game's member number by the device's id: an open-addressing table
// of numbers only (8 bytes a slot, at most three quarters of them used), the
// ids themselves staying where the caller keeps them. A node-based map spends
// a heap node and a cache miss on each of millions of devices.
//
// Filling or asking for millions at once (a board's load) goes in batches:
// the slots of a batch are fetched from memory together, not one miss after
// another.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "big_array.h"

namespace service {

class MemberIndex {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    void reserve(size_t members);
    size_t size() const { return m_size; }

    // The member whose id is `id`, or kNone; idOf(m) gives member m's id.
    template <typename IdOf>
    uint32_t find(std::string_view id, const IdOf& idOf) const {
        return findHashed(id, hashOf(id), idOf);
    }

    // Indexes member m under `id`, which must not be indexed yet.
    void add(std::string_view id, uint32_t member);

    // Indexes members from..to-1 under idOf(m); a member whose id is indexed
    // already is not, and duplicate(m, earlier) hears of it.
    template <typename IdOf, typename Duplicate>
    void addAll(uint32_t from, uint32_t to, const IdOf& idOf, const Duplicate& duplicate) {
        reserve(m_size + (to - from));
        uint32_t hashes[kBatch];
        for (uint32_t at = from; at < to; at += kBatch) {
            const uint32_t n = std::min<uint32_t>(kBatch, to - at);
            for (uint32_t i = 0; i < n; ++i) {
                hashes[i] = hashOf(idOf(at + i));
                prefetch(hashes[i]);
            }
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t m = at + i;
                const uint32_t earlier = findHashed(idOf(m), hashes[i], idOf);
                if (earlier != kNone) {
                    duplicate(m, earlier);
                    continue;
                }
                place({m, hashes[i]});
                ++m_size;
            }
        }
    }

    // found(i, member) for each of ids idAt(0..count-1), member kNone when unknown.
    template <typename IdAt, typename IdOf, typename Found>
    void findAll(size_t count, const IdAt& idAt, const IdOf& idOf, const Found& found) const {
        if (m_slots.empty()) {
            for (size_t i = 0; i < count; ++i) found(i, kNone);
            return;
        }
        uint32_t hashes[kBatch];
        for (size_t at = 0; at < count; at += kBatch) {
            const size_t n = std::min<size_t>(kBatch, count - at);
            for (size_t i = 0; i < n; ++i) {
                hashes[i] = hashOf(idAt(at + i));
                prefetch(hashes[i]);
            }
            for (size_t i = 0; i < n; ++i) found(at + i, findHashed(idAt(at + i), hashes[i], idOf));
        }
    }

private:
    static constexpr uint32_t kBatch = 16;
    struct Slot {
        uint32_t member = kNone;
        uint32_t hash = 0;
    };
    static uint32_t hashOf(std::string_view id) { return static_cast<uint32_t>(std::hash<std::string_view>{}(id)); }
    template <typename IdOf>
    uint32_t findHashed(std::string_view id, uint32_t hash, const IdOf& idOf) const {
        if (m_slots.empty()) return kNone;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& s = m_slots[i];
            if (s.member == kNone) return kNone;
            if (s.hash == hash && idOf(s.member) == id) return s.member;
        }
    }
    // The slots must not be empty.
    void prefetch(uint32_t hash) const { __builtin_prefetch(m_slots.data() + (hash & (m_slots.size() - 1))); }
    void place(Slot slot);
    void rebuild(size_t slots);

    BigArray<Slot> m_slots;  // a power of two long, or empty
    size_t m_size = 0;
};

}  // namespace service
