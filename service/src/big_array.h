// Arrays of millions of small entries read at random (a board's member index,
// its devices, each member's best): past a few megabytes they get pages of
// their own, which the kernel is asked to back with 2 MB pages. With 4 KB
// pages nearly every look-up into them also misses the address translation
// cache, and a load of millions waits on page walks, not on memory.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace service {

template <typename T>
struct BigArrayAllocator {
    using value_type = T;
    // Smaller arrays come from the heap as usual.
    static constexpr size_t kOwnPages = size_t{4} << 20;

    BigArrayAllocator() = default;
    template <typename U>
    BigArrayAllocator(const BigArrayAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        const size_t bytes = n * sizeof(T);
        if (bytes < kOwnPages) return std::allocator<T>().allocate(n);
        void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        ::madvise(p, bytes, MADV_HUGEPAGE);  // a hint: without it the array works the same
#endif
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) noexcept {
        const size_t bytes = n * sizeof(T);
        if (bytes < kOwnPages) std::allocator<T>().deallocate(p, n);
        else ::munmap(p, bytes);
    }
    template <typename U>
    bool operator==(const BigArrayAllocator<U>&) const noexcept {
        return true;
    }
};

template <typename T>
using BigArray = std::vector<T, BigArrayAllocator<T>>;

}  // namespace service
