#pragma once
// Sleeping until another thread changes a 32-bit word: the one way threads of
// this program wait for each other without a lock.
//
// On Windows this is WaitOnAddress/WakeByAddressSingle. std::atomic::wait of
// MinGW-w64's GCC 12 library can lose a wake-up there: without a futex it
// checks the word, then sleeps on a condition variable that the notifier
// signals without taking its mutex, so a change and wake-up falling between
// the check and the sleep leave it asleep for good (a two-thread ping-pong
// hangs within seconds). Elsewhere the standard wait is used: on Linux it
// sleeps on the futex of the word itself.
#include <atomic>
#include <cstdint>

namespace caloria {

// Returns once word no longer holds expected. Returns at once when it already
// differs. The load that sees the change is sequentially consistent.
void waitWhileEqual(const std::atomic<uint32_t>& word, uint32_t expected);

// Wakes one thread sleeping in waitWhileEqual on word. Call it after the store
// that changes the word.
void wakeOne(std::atomic<uint32_t>& word);

}  // namespace caloria
