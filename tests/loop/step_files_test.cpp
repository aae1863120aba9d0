// What a step's files come to reaches its caller: the save's result, and the
// periodic output files that could not be written. And the builder, which a
// count past the ceiling must not drive into exhausting the memory.
#include <gtest/gtest.h>

#include "loop/run_state.h"
#include "tests/support/files.h"
#include "tests/support/quiet_host.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "io/disk_space.h"
#include "io/io_result.h"
#include "sim/contact_search.h"
#include "loop/loop_host.h"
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
    std::unique_ptr<RunState> state = std::make_unique<RunState>();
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
    std::vector<std::string> told;
    auto steps = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const StepResult step = runStep(*state, host, search);
            unwritten += step.unwrittenFiles;
            for (const IoResult& failure : step.outputFailures) told.push_back(failure.message);
        }
    };
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    steps(21);
    // Three output steps (0, 10, 20), two files each.
    EXPECT_EQ(unwritten, 6);
    // Once more after a snapshot succeeded in between.
    host.snapshotsFail = false;
    steps(10);
    host.snapshotsFail = true;
    steps(10);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the step hands its failures to its caller";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(host.problems.empty());
    EXPECT_EQ(unwritten, 6 + 1 + 2);
    // io's own words, with the system's reason for the frame log.
    const std::string frameLog = "cannot write frame log " + blocker.string() + "/Screen#0.dat: ";
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0].rfind(frameLog, 0), 0u) << told[0];
    EXPECT_GT(told[0].size(), frameLog.size()) << "no reason given";
    EXPECT_EQ(told[1], "cannot write snapshot " + blocker.string() + "/Screen#1.dat: disk full");
    EXPECT_EQ(told[2], "cannot write snapshot " + blocker.string() + "/Screen#9.dat: disk full");
}

// An output folder so long that no file name fits the name buffer: each
// such file is an unwritten one, told once per kind until one of that kind is
// written again, and it still takes its number.
TEST_F(StepFiles, ANameTooLongForItsBufferIsAnUnwrittenFile) {
    struct Case {
        const char* kind;
        Relaxed<uint8_t> SimulationState::*flag;
    };
    const Case cases[] = {{"frame log", &SimulationState::smallFlag}, {"snapshot", &SimulationState::screenFlag}};
    const std::string tooLong = (dir / std::string(outputFileNameCapacity, 'd')).string() + "/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto run = std::make_unique<RunState>();
        run->binSize = 200;
        run->binRows = 3;
        (*run).*c.flag = 1;
        QuietHost quiet;
        std::vector<StepResult> results;
        auto steps = [&](int count) {
            for (int i = 0; i < count; ++i) results.push_back(runStep(*run, quiet, search));
        };
        run->logFolder.set(tooLong);
        steps(21);  // outputs at 0, 10 and 20
        run->logFolder.set((dir / c.kind).string() + "/");
        steps(10);
        run->logFolder.set(tooLong);
        steps(10);

        int unwritten = 0;
        std::vector<IoResult> told;
        for (const StepResult& r : results) {
            unwritten += r.unwrittenFiles;
            told.insert(told.end(), r.outputFailures.begin(), r.outputFailures.end());
        }
        EXPECT_EQ(unwritten, 4);
        EXPECT_EQ(run->fileSequence, 5);
        EXPECT_EQ(quiet.snapshots, c.flag == &SimulationState::screenFlag ? 1 : 0);
        ASSERT_EQ(told.size(), 2u);
        for (const IoResult& failure : told) {
            EXPECT_FALSE(failure.ok);
            EXPECT_EQ(failure.error, ENAMETOOLONG);
            EXPECT_EQ(failure.message.rfind(std::string("cannot write ") + c.kind + " " + tooLong + "Screen#", 0), 0u)
                << failure.message.substr(0, 80);
        }
        EXPECT_NE(told[1].message.find("Screen#4.dat: the name is longer than " +
                                       std::to_string(outputFileNameCapacity - 1) + " characters"),
                  std::string::npos)
            << told[1].message.substr(told[1].message.size() - 80);
    }
}

// What a step has to say reaches the host's message entry in one order:
// the outputs that failed, the switch-off lines (and the notice), the save.
TEST(ReportStep, HandsEachMessageToItsEntry) {
    QuietHost quiet;
    reportStep(quiet, StepResult{});
    EXPECT_EQ(quiet.printed, "");
    EXPECT_TRUE(quiet.problems.empty());
    EXPECT_TRUE(quiet.switchedOffReasons.empty());

    StepResult step;
    step.outputFailures = {IoResult::failure("log failed"), IoResult::failure("snapshot failed")};
    step.switchedOffLines = "smallFlag is FALSE\nwhy\n";
    step.switchedOffReasons = "why\n";
    step.saveServed = true;
    step.save = IoResult::failure("save failed");
    reportStep(quiet, step);
    EXPECT_EQ(quiet.problems, (std::vector<std::string>{"log failed", "snapshot failed", "save failed"}));
    EXPECT_EQ(quiet.printed, "smallFlag is FALSE\nwhy\n");
    EXPECT_EQ(quiet.switchedOffReasons, (std::vector<std::string>{"why\n"}));
}

// The state file and a relative output folder stay in the folder the program
// was started in when something (the Windows file chooser) changes the
// current folder later.
TEST_F(StepFiles, FilesStayInTheStartFolderWhenTheCurrentFolderChanges) {
    const fs::path start = dir / "start";
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(start);
    fs::create_directories(elsewhere);
    const fs::path before = fs::current_path();
    fs::current_path(start);
    anchorToFolder(*state, start.string() + "/");
    fs::current_path(elsewhere);

    state->smallFlag = 1;
    state->saveRequested = 1;
    runStep(*state, host, search);
    // An emptied folder (a cancelled choice) is the start folder itself.
    state->logFolder.set("");
    for (int i = 0; i < 10; ++i) runStep(*state, host, search);
    // A folder named in full is kept as it is.
    state->logFolder.set((dir / "chosen").string() + "/");
    for (int i = 0; i < 10; ++i) runStep(*state, host, search);
    fs::current_path(before);

    EXPECT_TRUE(fs::exists(start / "State.dat"));
    EXPECT_TRUE(fs::exists(start / "garbage" / "Screen#0.dat"));
    EXPECT_TRUE(fs::exists(start / "Screen#1.dat"));
    EXPECT_TRUE(fs::exists(dir / "chosen" / "Screen#2.dat"));
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_EQ(state->logFolder.get(), (dir / "chosen").string() + "/");
}

TEST(FreeSpaceFloor, IsOneGibibyteOrTwoPercentOfTheVolumeWhenLess) {
    constexpr uint64_t gib = uint64_t{1} << 30;
    EXPECT_EQ(freeSpaceFloor(500 * gib), gib);
    EXPECT_EQ(freeSpaceFloor(50 * gib), gib);
    EXPECT_EQ(freeSpaceFloor(10 * gib), 10 * gib / 50);
    EXPECT_EQ(freeSpaceFloor(100'000'000), 2'000'000u);
    EXPECT_EQ(freeSpaceFloor(0), 0u);
    // Exactly the floor left is enough; a byte less is not.
    EXPECT_TRUE(leavesFreeSpaceFloor(gib + 500, 500 * gib, 500));
    EXPECT_FALSE(leavesFreeSpaceFloor(gib + 499, 500 * gib, 500));
    EXPECT_FALSE(leavesFreeSpaceFloor(100, 500 * gib, 200));
}

TEST(FreeSpaceFloor, TheSystemTellsTheRoomOfAFolderNotMadeYet) {
    const fs::path existing = fs::temp_directory_path();
    uint64_t freeBytes = 0, volumeBytes = 0;
    ASSERT_TRUE(queryVolumeSpace(existing.string().c_str(), freeBytes, volumeBytes));
    EXPECT_GT(volumeBytes, 0u);
    EXPECT_LE(freeBytes, volumeBytes);
    uint64_t belowFree = 0, belowVolume = 0;
    const std::string notYet = (existing / ("caloria-not-made-" + test::uniqueSuffix()) / "deeper").string() + "/";
    ASSERT_TRUE(queryVolumeSpace(notYet.c_str(), belowFree, belowVolume));
    EXPECT_EQ(belowVolume, volumeBytes);
    EXPECT_FALSE(fs::exists(notYet));
}

// Before each periodic output the room on its volume is asked (the host's
// figure, a test's here): an output that would leave less than the floor is
// not written and switches its kind off, once.
TEST_F(StepFiles, AnOutputThatWouldCrossTheFreeSpaceFloorSwitchesItsKindOff) {
    constexpr uint64_t snapshotBytes = 2'000'000;
    constexpr uint64_t gib = uint64_t{1} << 30;
    // The figure stays as given while files are written: each output is
    // weighed against it alone. The frame log of 10 balls is small beside it.
    const uint64_t frameLogBytes = 400;
    struct Case {
        const char* what;
        VolumeSpace volume;
        bool frameLogWritten;
        bool snapshotWritten;
    };
    const Case cases[] = {
        {"room enough", {true, 10 * gib, 100 * gib}, true, true},
        {"room unknown", {false, 0, 0}, true, true},
        {"the snapshot would cross", {true, gib + snapshotBytes - 1, 100 * gib}, true, false},
        {"room for the floor exactly", {true, gib + snapshotBytes, 100 * gib}, true, true},
        {"the frame log would cross too", {true, gib + frameLogBytes - 1, 100 * gib}, false, false},
        // A small volume keeps 2 % of itself.
        {"small volume, room", {true, 2'000'000 + snapshotBytes, 100'000'000}, true, true},
        {"small volume, crossed", {true, 2'000'000 + snapshotBytes - 1, 100'000'000}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto run = std::make_unique<RunState>();
        run->binSize = 200;
        run->binRows = 3;
        for (int i = 0; i < 10; ++i) appendBall(run->balls, newBall(*run));
        const fs::path out = dir / c.what;
        run->logFolder.set(out.string() + "/");
        run->smallFlag = 1;
        run->screenFlag = 1;
        QuietHost quiet;
        quiet.snapshotBytes = snapshotBytes;
        quiet.volume = c.volume;

        const StepResult first = runStep(*run, quiet, search);
        EXPECT_EQ(quiet.volumeFolders.size(), 2u);
        for (const std::string& folder : quiet.volumeFolders) EXPECT_EQ(folder, out.string() + "/");
        EXPECT_EQ(fs::exists(out / "Screen#0.dat"), c.frameLogWritten);
        EXPECT_EQ(quiet.snapshots, c.snapshotWritten ? 1 : 0);
        EXPECT_EQ(run->smallFlag.get(), c.frameLogWritten ? 1 : 0);
        EXPECT_EQ(run->screenFlag.get(), c.snapshotWritten ? 1 : 0);
        const int skipped = (c.frameLogWritten ? 0 : 1) + (c.snapshotWritten ? 0 : 1);
        EXPECT_EQ(first.skippedOutputs, skipped);
        EXPECT_EQ(first.unwrittenFiles, 0);
        // A skipped output takes no number.
        EXPECT_EQ(run->fileSequence, 2 - skipped);

        if (skipped == 0) {
            EXPECT_TRUE(first.switchedOffLines.empty());
        } else {
            const std::string& said = first.switchedOffLines;
            EXPECT_EQ(said.rfind(c.frameLogWritten ? "screenFlag is FALSE\nSnapshots switched off: "
                                                   : "smallFlag is FALSE\nFrame logs switched off: ",
                                 0),
                      0u)
                << said;
            EXPECT_NE(said.find(out.string()), std::string::npos) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2 * skipped) << said;
            EXPECT_EQ(first.switchedOffReasons.find("is FALSE"), std::string::npos);
            EXPECT_EQ(std::count(first.switchedOffReasons.begin(), first.switchedOffReasons.end(), '\n'), skipped);
        }

        // Switched off, a kind is not tried again: the next output step
        // writes only what is on and tells nothing new.
        for (int i = 0; i < 10; ++i) EXPECT_EQ(runStep(*run, quiet, search).switchedOffLines, "");
        EXPECT_EQ(quiet.snapshots, c.snapshotWritten ? 2 : 0);
    }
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
        auto state = std::make_unique<RunState>();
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
    auto state = std::make_unique<RunState>();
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
