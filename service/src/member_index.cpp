#include "member_index.h"

namespace service {
namespace {

// Linear probing stays short up to three quarters full when the slots keep their hashes.
bool roomFor(size_t members, size_t slots) { return 4 * members <= 3 * slots; }

}  // namespace

void MemberIndex::reserve(size_t members) {
    if (!m_slots.empty() && roomFor(members, m_slots.size())) return;
    size_t slots = 16;
    while (!roomFor(members, slots)) slots *= 2;
    if (slots > m_slots.size()) rebuild(slots);
}

void MemberIndex::add(std::string_view id, uint32_t member) {
    if (!roomFor(m_size + 1, m_slots.size())) rebuild(m_slots.empty() ? 16 : 2 * m_slots.size());
    place({member, hashOf(id)});
    ++m_size;
}

void MemberIndex::place(Slot slot) {
    const size_t mask = m_slots.size() - 1;
    size_t i = slot.hash & mask;
    while (m_slots[i].member != kNone) i = (i + 1) & mask;
    m_slots[i] = slot;
}

// The kept hashes place every member again: no id is read.
void MemberIndex::rebuild(size_t slots) {
    BigArray<Slot> old(slots);
    old.swap(m_slots);
    for (const Slot& s : old)
        if (s.member != kNone) place(s);
}

}  // namespace service
