#pragma once
// The fast search's buffers: room sized for the worst a sweep can bring that
// costs no memory until it is written.
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "sim/large_pages.h"

namespace caloria::fastsearch {

// The search sizes its buffers for the worst a sweep can bring (every ball
// gathered at once, a level with four cells a ball, lists of sixteen a
// ball), and a plain vector would write zeros over all of it: a run of a
// million balls would then hold hundreds of megabytes it never uses. These
// leave new elements of the plain types here unwritten, and the pages of a
// large block stay unmapped until used. Every element is written before it
// is read. Buffers of 2 MB and more lie in large pages (sim/large_pages.h).
template <typename T>
struct UntouchedAllocator {
    using value_type = T;
    UntouchedAllocator() = default;
    template <typename U>
    UntouchedAllocator(const UntouchedAllocator<U>&) {}
    T* allocate(size_t n) {
        if (n < largePage / sizeof(T)) return std::allocator<T>{}.allocate(n);
        if (n > std::allocator_traits<std::allocator<T>>::max_size(std::allocator<T>{})) throw std::bad_array_new_length();
        return static_cast<T*>(allocateLarge(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) {
        if (n < largePage / sizeof(T)) {
            std::allocator<T>{}.deallocate(p, n);
        } else {
            freeLarge(p, n * sizeof(T));
        }
    }
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const UntouchedAllocator&, const UntouchedAllocator&) { return true; }
};
template <typename T>
using Buffer = std::vector<T, UntouchedAllocator<T>>;

template <typename Vector>
void ensureSize(Vector& v, size_t n) {
    if (v.size() < n) v.resize(n);
}

// Asks for the line holding p ahead of its use; only speed depends on it.
// GCC takes __builtin_prefetch for a call without effects: a function or
// lambda that does nothing else counts as pure, and its calls are removed
// before it is inlined. An asm statement marked volatile is always kept.
inline void prefetch(const void* p) {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#elif defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

}  // namespace caloria::fastsearch
