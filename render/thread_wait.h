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

namespace caloria {

// Returns once word no longer holds expected. Returns at once when it already
// differs. The load that sees the change is sequentially consistent.
void waitWhileEqual(const std::atomic<uint32_t>& word, uint32_t expected);

// Wakes one thread sleeping in waitWhileEqual on word (or more). Call it
// after the store that changes the word.
void wakeOne(std::atomic<uint32_t>& word);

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
