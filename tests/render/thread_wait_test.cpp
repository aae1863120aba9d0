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
void pingPong() {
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
void twoWordsBothWays() {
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

void returnsAtOnce() {
    std::atomic<uint32_t> word{7};
    waitWhileEqual(word, 6);
    waitWhileEqual(word, 0xFFFFFFFFu);
    EXPECT_EQ(word.load(), 7u);
}

TEST(ThreadWait, PingPongNeverLosesAWakeUp) {
    pingPong();
}
TEST(ThreadWait, TwoWordsBothWays) {
    twoWordsBothWays();
}
TEST(ThreadWait, ReturnsAtOnceWhenTheWordDiffers) {
    returnsAtOnce();
}

#ifdef _WIN32
// Windows 8 and later (and Wine) wait on the address itself.
TEST(ThreadWait, WindowsFindsWaitOnAddress) {
    EXPECT_EQ(windowsWait(), WindowsWait::Address);
}

// The same cases on the condition variable that Vista and 7 wait on, forced
// here since this system has WaitOnAddress.
class ConditionVariableWait : public ::testing::Test {
protected:
    void SetUp() override {
        setWindowsWaitForTesting(WindowsWait::ConditionVariable);
        ASSERT_EQ(windowsWait(), WindowsWait::ConditionVariable);
    }
    void TearDown() override {
        setWindowsWaitForTesting(WindowsWait::Address);
        EXPECT_EQ(windowsWait(), WindowsWait::Address);
    }
};
TEST_F(ConditionVariableWait, PingPongNeverLosesAWakeUp) {
    pingPong();
}
TEST_F(ConditionVariableWait, TwoWordsBothWays) {
    twoWordsBothWays();
}
TEST_F(ConditionVariableWait, ReturnsAtOnceWhenTheWordDiffers) {
    returnsAtOnce();
}
#endif

}  // namespace
}  // namespace caloria
