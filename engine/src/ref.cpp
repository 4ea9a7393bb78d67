// Reference counting: the weak block is made on first use and outlives its
// target while a WeakRef still names it. Depends on nothing else.
#include "engine/ref.h"

namespace engine {

Ref::~Ref() {
    if (m_weak == nullptr) return;
    m_weak->target = nullptr;
    // Otherwise the last WeakRef frees the block when it lets go.
    if (m_weak->weakCount == 0) delete m_weak;
}

void detail::dropWeak(WeakBlock* block) {
    if (block != nullptr && --block->weakCount == 0 && block->target == nullptr) delete block;
}

detail::WeakBlock* Ref::weakBlock() {
    if (m_weak == nullptr) m_weak = new detail::WeakBlock{this, 0};
    return m_weak;
}

}  // namespace engine
