#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "render/thread_wait.h"

namespace caloria {
namespace {

// Two threads hand a turn back and forth through one word, each sleeping
// until the other has moved it on: every round is a sleep and a wake-up with
// nothing else in between. MinGW GCC 12's std::atomic::wait, which can miss a
// wake-up, hangs in this test in about two of five runs under Wine (ctest's
// time-out then fails it).
TEST(ThreadWait, PingPongNeverLosesAWakeUp) {
    constexpr uint32_t rounds = 100000;
    std::atomic<uint32_t> turn{0};  // even: the main thread's move; odd: the other's
    std::thread other([&] {
        for (uint32_t t = 1; t < 2 * rounds; t += 2) {
            waitWhileEqual(turn, t - 1);
            EXPECT_EQ(turn.load(), t);
            turn.store(t + 1);
            wakeOne(turn);
        }
    });
    for (uint32_t t = 0; t < 2 * rounds; t += 2) {
        ASSERT_EQ(turn.load(), t);
        turn.store(t + 1);
        wakeOne(turn);
        waitWhileEqual(turn, t + 1);
    }
    other.join();
    EXPECT_EQ(turn.load(), 2 * rounds);
}

// Both directions at once, as the drawing queue uses them: one word each way,
// with a thread that may already be past its wait when the wake comes.
TEST(ThreadWait, TwoWordsBothWays) {
    constexpr uint32_t rounds = 100000;
    std::atomic<uint32_t> produced{0};
    std::atomic<uint32_t> consumed{0};
    std::thread consumer([&] {
        for (uint32_t seen = 0; seen < rounds;) {
            waitWhileEqual(produced, seen);
            seen = produced.load();
            consumed.store(seen);
            wakeOne(consumed);
        }
    });
    for (uint32_t n = 1; n <= rounds; ++n) {
        produced.store(n);
        wakeOne(produced);
        // At most one ahead: wait until the consumer has seen this one.
        for (uint32_t done = consumed.load(); done < n; done = consumed.load()) waitWhileEqual(consumed, done);
    }
    consumer.join();
    EXPECT_EQ(consumed.load(), rounds);
}

TEST(ThreadWait, ReturnsAtOnceWhenTheWordDiffers) {
    std::atomic<uint32_t> word{7};
    waitWhileEqual(word, 6);
    waitWhileEqual(word, 0xFFFFFFFFu);
    EXPECT_EQ(word.load(), 7u);
}

}  // namespace
}  // namespace caloria
