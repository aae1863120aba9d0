// What a step's files come to reaches its caller: the save's result, and the
// periodic output files that could not be written. And the builder, which a
// count past the ceiling must not drive into exhausting the memory.
#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/quiet_host.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "io/io_result.h"
#include "sim/contact_search.h"
#include "sim/host.h"
#include "loop/loop.h"
#include "sim/population.h"
#include "sim/random.h"
#include "sim/state.h"

namespace caloria {
namespace {

namespace fs = std::filesystem;

using test::QuietHost;

class StepFiles : public ::testing::Test {
protected:
    void SetUp() override {
        state->binSize = 200;
        state->binRows = 3;
    }
    test::ScratchFolder scratch{"step"};
    fs::path dir = scratch.path();
    std::unique_ptr<SimulationState> state = std::make_unique<SimulationState>();
    QuietHost host;
    FastContactSearch search;
};

TEST_F(StepFiles, AFailedSaveIsHandedToTheCaller) {
    // A folder where the state file should go: the save cannot replace it.
    const fs::path target = dir / "State.dat";
    fs::create_directories(target);
    state->stateFileName = target.string();

    const StepResult quiet = runStep(*state, host, search);
    EXPECT_FALSE(quiet.saveServed);

    state->saveRequested = 1;
    testing::internal::CaptureStderr();
    const StepResult failed = runStep(*state, host, search);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the step reports a failed save to its caller only";
    EXPECT_TRUE(failed.saveServed);
    EXPECT_FALSE(failed.save.ok);
    EXPECT_NE(failed.save.message.find("cannot write state file " + target.string()), std::string::npos)
        << failed.save.message;
    EXPECT_EQ(state->saveRequested.get(), 0);

    state->stateFileName = (dir / "Other.dat").string();
    state->saveRequested = 1;
    const StepResult saved = runStep(*state, host, search);
    EXPECT_TRUE(saved.saveServed);
    EXPECT_TRUE(saved.save.ok) << saved.save.message;
    EXPECT_TRUE(fs::exists(state->stateFileName));
}

TEST_F(StepFiles, UnwrittenOutputFilesAreCountedAndReportedOncePerKind) {
    // Frame logs below a plain file cannot be created; snapshots fail in the host.
    const fs::path blocker = dir / "blocker";
    { std::FILE* f = std::fopen(blocker.string().c_str(), "w"); std::fclose(f); }
    state->logFolder.set(blocker.string() + "/");
    state->smallFlag = 1;
    state->screenFlag = 1;
    host.snapshotsFail = true;
    int unwritten = 0;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 21; ++i) unwritten += runStep(*state, host, search).unwrittenFiles;
    // Three output steps (0, 10, 20), two files each.
    EXPECT_EQ(unwritten, 6);
    // Once more after a snapshot succeeded in between.
    host.snapshotsFail = false;
    for (int i = 0; i < 10; ++i) unwritten += runStep(*state, host, search).unwrittenFiles;
    host.snapshotsFail = true;
    for (int i = 0; i < 10; ++i) unwritten += runStep(*state, host, search).unwrittenFiles;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(unwritten, 6 + 1 + 2);
    EXPECT_EQ(err,
              "caloria: cannot write frame log " + blocker.string() + "/Screen#0.dat\n" +
                  "caloria: cannot write snapshot " + blocker.string() + "/Screen#1.dat\n" +
                  "caloria: cannot write snapshot " + blocker.string() + "/Screen#9.dat\n");
}

TEST(BuilderCeiling, NoCountTakesTheListPastTheCeiling) {
    struct Case {
        PopulationType type;
        int32_t count;  // ballCount, or each of the three Mixed counts
        int32_t preloaded;
        int32_t expectBalls;
    };
    const Case cases[] = {
        {PopulationType::Fixed, INT32_MAX, 0, ballCountCeiling},
        // Balls loaded before count toward the ceiling.
        {PopulationType::Random, INT32_MAX, ballCountCeiling - 10, ballCountCeiling},
        {PopulationType::Mixed, 400000, 0, ballCountCeiling},
        {PopulationType::Fixed, 1000, 0, 1000},
        {PopulationType::Mixed, -5, 0, 0},
    };
    for (const Case& c : cases) {
        auto state = std::make_unique<SimulationState>();
        seedRandom(*state, 1);
        applyPopulationDefaults(*state, c.type);
        for (int i = 0; i < c.preloaded; ++i) appendBall(state->balls, newBall(*state));
        state->ballCount = c.count;
        state->smallCount = state->mediumCount = state->largeCount = c.count;
        buildPopulation(*state);
        EXPECT_EQ(state->balls.count, c.expectBalls) << c.count;
    }
}

TEST(BuilderCeiling, MixedCountsAreSummedAsTheMachineAdds) {
    auto state = std::make_unique<SimulationState>();
    applyPopulationDefaults(*state, PopulationType::Mixed);
    state->smallCount = INT32_MIN;
    state->mediumCount = INT32_MIN;
    state->largeCount = 3;
    buildPopulation(*state);
    EXPECT_EQ(state->ballCount, 3);  // wrapped, as the sum in 32 bits gives
    EXPECT_EQ(state->balls.count, 3);
}

}  // namespace
}  // namespace caloria
