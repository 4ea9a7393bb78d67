// Reference counting for engine objects. Ref is the intrusive base; RefPtr is
// the only thing that counts, so no call site ever retains or releases by hand.
// WeakRef is the non-owning reference a screen keeps to a widget: it reads null
// once the target is gone instead of dangling.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace engine {

class Ref;

namespace detail {
// Outlives the Ref it names while any WeakRef still points at it.
struct WeakBlock {
    Ref* target = nullptr;
    uint32_t weakCount = 0;
};
// One WeakRef lets go of `block`, freeing it when it was the last user.
// Out of line: inlined copies of it draw false use-after-free warnings.
void dropWeak(WeakBlock* block);
}  // namespace detail

class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    uint32_t referenceCount() const { return m_refs; }

private:
    template <class T> friend class RefPtr;
    template <class T> friend class WeakRef;
    void addRef() { ++m_refs; }
    void releaseRef() {
        assert(m_refs > 0);
        if (--m_refs == 0) delete this;
    }
    detail::WeakBlock* weakBlock();

    uint32_t m_refs = 0;
    detail::WeakBlock* m_weak = nullptr;
};

template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    explicit RefPtr(T* p) : m_p(p) { if (m_p) m_p->addRef(); }
    RefPtr(const RefPtr& o) : m_p(o.m_p) { if (m_p) m_p->addRef(); }
    RefPtr(RefPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    template <class U>
    RefPtr(const RefPtr<U>& o) : m_p(o.get()) { if (m_p) m_p->addRef(); }
    ~RefPtr() { if (m_p) m_p->releaseRef(); }
    RefPtr& operator=(RefPtr o) noexcept { std::swap(m_p, o.m_p); return *this; }

    T* get() const { return m_p; }
    T* operator->() const { assert(m_p); return m_p; }
    T& operator*() const { assert(m_p); return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    void reset() { RefPtr().swap(*this); }
    void swap(RefPtr& o) noexcept { std::swap(m_p, o.m_p); }
    friend bool operator==(const RefPtr& a, const RefPtr& b) { return a.m_p == b.m_p; }

private:
    T* m_p = nullptr;
};

template <class T, class... Args>
RefPtr<T> makeRef(Args&&... args) {
    return RefPtr<T>(new T(std::forward<Args>(args)...));
}

// Wraps an existing object (e.g. `this`) in a counting handle.
template <class T>
RefPtr<T> retain(T* p) { return RefPtr<T>(p); }

template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* p) { assign(p); }
    WeakRef(const RefPtr<T>& p) { assign(p.get()); }
    WeakRef(const WeakRef& o) : m_block(o.m_block) { if (m_block) ++m_block->weakCount; }
    WeakRef& operator=(const WeakRef& o) { WeakRef tmp(o); std::swap(m_block, tmp.m_block); return *this; }
    WeakRef& operator=(T* p) { WeakRef tmp(p); std::swap(m_block, tmp.m_block); return *this; }
    ~WeakRef() { drop(); }

    // Null once the target has been destroyed.
    T* get() const { return m_block ? static_cast<T*>(m_block->target) : nullptr; }
    T* operator->() const { T* p = get(); assert(p); return p; }
    explicit operator bool() const { return get() != nullptr; }
    RefPtr<T> lock() const { return RefPtr<T>(get()); }
    void reset() { drop(); }

private:
    void assign(T* p) {
        if (!p) return;
        m_block = static_cast<Ref*>(p)->weakBlock();
        ++m_block->weakCount;
    }
    void drop() {
        detail::dropWeak(std::exchange(m_block, nullptr));
    }
    detail::WeakBlock* m_block = nullptr;
};

}  // namespace engine
