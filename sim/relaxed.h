#pragma once
// A value shared between the window thread and the worker: every load and store
// is whole and relaxed (a plain move on x86), so the step pays nothing for it.
#include <atomic>

namespace caloria {

template <typename T>
class Relaxed {
public:
    constexpr Relaxed(T value = T{}) noexcept : value_(value) {}
    Relaxed(const Relaxed& other) noexcept : value_(other.get()) {}
    Relaxed& operator=(const Relaxed& other) noexcept { set(other.get()); return *this; }
    Relaxed& operator=(T value) noexcept { set(value); return *this; }
    operator T() const noexcept { return get(); }
    T get() const noexcept { return value_.load(std::memory_order_relaxed); }
    void set(T value) noexcept { value_.store(value, std::memory_order_relaxed); }

private:
    std::atomic<T> value_;
};

}  // namespace caloria
