#include "render/thread_wait.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
// WaitOnAddress exists from Windows 8 on.
#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0602
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0602
#endif
#include <windows.h>
#endif

namespace caloria {

#ifdef _WIN32

// WaitOnAddress compares the bytes at the address; the atomic must be exactly
// the plain word.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
static_assert(std::atomic<uint32_t>::is_always_lock_free);

namespace {
volatile void* addressOf(const std::atomic<uint32_t>& word) {
    return const_cast<std::atomic<uint32_t>*>(&word);
}
}  // namespace

void waitWhileEqual(const std::atomic<uint32_t>& word, uint32_t expected) {
    // WaitOnAddress may return without a wake (or on a wake meant for an
    // earlier value): the word is read again each time.
    while (word.load(std::memory_order_seq_cst) == expected) {
        WaitOnAddress(addressOf(word), &expected, sizeof expected, INFINITE);
    }
}

void wakeOne(std::atomic<uint32_t>& word) {
    WakeByAddressSingle(const_cast<void*>(addressOf(word)));
}

#else

void waitWhileEqual(const std::atomic<uint32_t>& word, uint32_t expected) {
    word.wait(expected, std::memory_order_seq_cst);
}

void wakeOne(std::atomic<uint32_t>& word) {
    word.notify_one();
}

#endif

}  // namespace caloria
