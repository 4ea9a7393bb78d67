// Finds a game's member number by the device's id: an open-addressing table
// of numbers only (8 bytes a slot, at least half of them free), the ids
// themselves staying where the caller keeps them. A node-based map spends a
// heap node and a cache miss on each of millions of devices, and loading a
// board looks each one up twice.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace service {

class MemberIndex {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    void reserve(size_t members);
    size_t size() const { return m_size; }

    // The member whose id is `id`, or kNone; idOf(m) gives member m's id.
    template <typename IdOf>
    uint32_t find(std::string_view id, const IdOf& idOf) const {
        if (m_slots.empty()) return kNone;
        const uint32_t hash = hashOf(id);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& s = m_slots[i];
            if (s.member == kNone) return kNone;
            if (s.hash == hash && idOf(s.member) == id) return s.member;
        }
    }

    // Indexes member m under `id`, which must not be indexed yet.
    void add(std::string_view id, uint32_t member);

private:
    struct Slot {
        uint32_t member = kNone;
        uint32_t hash = 0;
    };
    static uint32_t hashOf(std::string_view id) { return static_cast<uint32_t>(std::hash<std::string_view>{}(id)); }
    void place(Slot slot);
    void rebuild(size_t slots);

    std::vector<Slot> m_slots;  // a power of two long, or empty
    size_t m_size = 0;
};

}  // namespace service
