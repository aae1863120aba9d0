#pragma once
// Sleeping until another thread changes a 32-bit word: the one way threads of
// this program wait for each other without a lock.
//
// On Windows this is WaitOnAddress/WakeByAddressSingle where the system has
// them (Windows 8 on). They are looked up when first needed rather than
// imported, so the programs still start on Vista and 7, which wait on a
// condition variable instead. Not std::atomic::wait: that of MinGW-w64's GCC
// 12 library can lose a wake-up there: without a futex it checks the word,
// then sleeps on a condition variable that the notifier signals without
// taking its mutex, so a change and wake-up falling between the check and the
// sleep leave it asleep for good (a two-thread ping-pong hangs within
// seconds). Elsewhere the standard wait is used: on Linux it sleeps on the
// futex of the word itself.
#include <atomic>
#include <cstdint>
#include <thread>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#include <immintrin.h>
#endif

namespace caloria {

// Returns once word no longer holds expected. Returns at once when it already
// differs. The load that sees the change is sequentially consistent.
void waitWhileEqual(const std::atomic<uint32_t>& word, uint32_t expected);

// Wakes one thread sleeping in waitWhileEqual on word (or more). Call it
// after the store that changes the word.
void wakeOne(std::atomic<uint32_t>& word);

// A pause in a busy loop: lets the other hardware thread of the core run.
inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Rounds of waiting in a busy loop before sleeping. The gaps between two
// threads handing work to each other are a few microseconds; a sleep and a
// wake-up cost about as much, so sleeping is kept for the long pauses.
constexpr int spinRoundsBeforeSleep = 20000;

// Returns the value of word once ready(value) holds. Spins a while first;
// then raises sleeping, so that the thread that changes word knows to call
// wakeOne after its store, and sleeps until word changes. The loads are
// sequentially consistent, so the check of word after raising sleeping and
// the other side's check of sleeping after its store cannot both miss.
template <class Ready>
uint32_t spinThenWait(const std::atomic<uint32_t>& word, std::atomic<bool>& sleeping, Ready ready) {
    for (int round = 0;; ++round) {
        const uint32_t value = word.load(std::memory_order_seq_cst);
        if (ready(value)) return value;
        if (round < spinRoundsBeforeSleep) {
            cpuRelax();
            continue;
        }
        sleeping.store(true, std::memory_order_seq_cst);
        if (word.load(std::memory_order_seq_cst) == value) waitWhileEqual(word, value);
        sleeping.store(false, std::memory_order_relaxed);
    }
}

#ifdef _WIN32
enum class WindowsWait {
    Address,            // WaitOnAddress, Windows 8 on
    ConditionVariable,  // an SRW lock and a condition variable, Vista on
};

// The way this process waits.
WindowsWait windowsWait();

// Makes the process wait the given way, so tests can run the condition
// variable on a system that has WaitOnAddress. Only while no thread waits
// or wakes.
void setWindowsWaitForTesting(WindowsWait wait);
#endif

}  // namespace caloria
