#pragma once
// Sleeping until another thread changes a 32-bit word: the one way threads of
// this program wait for each other without a lock.
//
// On Windows this is WaitOnAddress/WakeByAddressSingle. The standard
// std::atomic::wait of MinGW-w64's GCC 12 library can lose a wake-up there (a
// two-thread ping-pong hangs within seconds), so it is not used on Windows;
// elsewhere it is, since it sleeps on the futex directly.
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
