/*
 * Drives runStep and runStartup without a window and checks the order of what they do. EventHost
 * stands in for the window and writes down each call it gets, RecordingSearch does the same for
 * the contact search, and the tests compare those lists with the expected ones. One step may
 * repaint, save the state and write outputs, in that order; outputs come when the frame counter is
 * a multiple of ten and take their file names from a shared sequence. The fixture gives each test
 * its own state, with log folder and state file inside a scratch folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "loop/run_state.h"
#include "sim/contact_search.h"
#include "sim/bins.h"
#include "loop/loop.h"
#include "loop/loop_host.h"
#include "sim/population.h"
#include "sim/state.h"
#include "tests/support/files.h"

namespace caloria {
namespace {

namespace fs = std::filesystem;

// Records repaints, counters and snapshots as text in one list, so that their order can be
// compared at once. It keeps a reference to the state, which must outlive it.
class EventHost : public LoopHost {
public:
    explicit EventHost(const RunState& state) : state_(state) {}
    std::vector<std::string> events;
    std::vector<StartupDialog> dialogs;
    void drawBall(const Ball&, uint32_t) override { ++draws; }
    void repaintAll() override { events.push_back("repaint" + savedMark()); }
    void drawFrameCounter(int32_t n) override { events.push_back("counter " + std::to_string(n) + savedMark()); }
    // No file is made. Success is reported so that the loop goes on as after a real snapshot.
    IoResult writeSnapshot(const char* path) override {
        events.push_back(std::string("snapshot ") + fs::path(path).filename().string() + savedMark());
        return IoResult::success();
    }
    void runStartupDialog(StartupDialog dialog) override {
        dialogs.push_back(dialog);
        // A test sets onDialog to play the user's choices. Calling an empty std::function would
        // throw, hence the check.
        if (onDialog) onDialog(dialog);
    }
    void print(const std::string& text) override { printed += text; }
    void reportProblem(const std::string& message) override { problems.push_back(message); }
    std::function<void(StartupDialog)> onDialog;
    int draws = 0;
    std::string printed;
    std::vector<std::string> problems;

private:
    // Looks at the disk at the moment of the call, which shows whether the state file was written
    // before or after an event.
    std::string savedMark() const { return fs::exists(state_.stateFileName) ? " (saved)" : ""; }
    const RunState& state_;
};

class LoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        state = std::make_unique<RunState>();
        // The folder is not made here; the loop has to create it for the first log.
        state->logFolder.set((dir / "out").string() + "/");
        state->stateFileName = (dir / "State.dat").string();
    }
    test::ScratchFolder scratch{"loop"};
    fs::path dir = scratch.path();
    std::unique_ptr<RunState> state;
    FastContactSearch search;
};

TEST_F(LoopTest, BothOutputsShareTheSequenceAndOnlyTheLogDrawsTheCounter) {
    EventHost host(*state);
    state->smallFlag = 1;
    state->screenFlag = 1;
    state->fileSequence = 7;
    runStep(*state, host, search);
    // The log takes number 7 and the snapshot 8, which leaves the sequence at 9.
    EXPECT_EQ(host.events, (std::vector<std::string>{"counter 7", "snapshot Screen#8.dat"}));
    EXPECT_TRUE(fs::exists(dir / "out" / "Screen#7.dat")) << "missing folder was not created";
    EXPECT_EQ(fs::file_size(dir / "out" / "Screen#7.dat"), 0u);  // empty room, empty log
    for (int i = 0; i < 10; ++i) runStep(*state, host, search);
    // The first step ran at frame 0, so the tenth of these runs at frame 10: the log takes 9, the
    // snapshot 10, and 11 is next.
    EXPECT_EQ(host.events.back(), "snapshot Screen#10.dat");
    EXPECT_EQ(state->fileSequence, 11);

    state->smallFlag = 0;
    host.events.clear();
    for (int i = 0; i < 10; ++i) runStep(*state, host, search);
    // These steps cover frames 11 to 20, so only frame 20 gives an output. With the log off no
    // counter is drawn and the snapshot takes the next number itself.
    EXPECT_EQ(host.events, (std::vector<std::string>{"snapshot Screen#11.dat"}));
}

TEST_F(LoopTest, CounterWrapsAfter1001AndOutputsTwoStepsApart) {
    EventHost host(*state);
    state->screenFlag = 1;
    std::vector<int> outputSteps;
    for (int step = 0; step < 1020; ++step) {
        const size_t before = host.events.size();
        runStep(*state, host, search);
        // With the log off an output adds one event, so a longer list marks a step that wrote.
        if (host.events.size() != before) outputSteps.push_back(step);
    }
    // Steps 0 to 1000 give 101 outputs, and steps 1002 and 1012 two more. Fatal, because the lines
    // below index up to 102.
    ASSERT_GE(outputSteps.size(), 103u);
    EXPECT_EQ(outputSteps[100], 1000);
    EXPECT_EQ(outputSteps[101], 1002);  // c = 1000, 1001, then 0 again
    EXPECT_EQ(outputSteps[102], 1012);
    // Frame 0 came again at step 1002, so 18 steps have been counted since.
    EXPECT_EQ(state->frameCounter, 1020 - 1002);
}

TEST_F(LoopTest, RepaintThenSaveThenOutputs) {
    EventHost host(*state);
    // Zero asks for a repaint, and the loop sets it back to 1. The save flag works the other way
    // round: 1 asks and 0 is done.
    state->repaintRequest = 0;
    state->saveRequested = 1;
    state->smallFlag = 1;
    runStep(*state, host, search);
    // The repaint has no mark because the state file did not exist yet; the counter has one
    // because the save came in between.
    EXPECT_EQ(host.events, (std::vector<std::string>{"repaint", "counter 0 (saved)"}));
    EXPECT_EQ(state->repaintRequest.get(), 1);
    EXPECT_EQ(state->saveRequested.get(), 0);
}

// Wraps the chain walk and writes down what the loop tells it, with what the
// balls looked like at that moment.
class RecordingSearch : public ContactSearch {
public:
    void beginSweep(SimulationState& state) override {
        // Kept for index(), which needs the list of balls; a sweep must therefore begin before any
        // search or move is recorded.
        state_ = &state;
        // The bins hold the balls' places at the start of the step.
        bool filed = true;
        for (const Ball* b = state.balls.first; b != nullptr; b = b->next) filed &= inItsChain(state, *b);
        events.push_back(filed ? "begin" : "begin before the bins");
        walk.beginSweep(state);
    }
    void search(Ball& ball) override {
        // The test sets each colour to 0 before a step, so another colour here means that the loop
        // has already coloured the ball. A changed x would mean that it was moved before its
        // search.
        events.push_back("search " + name(ball) + (ball.color != 0 ? " warmed" : " cold") +
                         (ball.x == startX(ball) ? "" : " moved"));
        // The real walk still runs, so the step goes on as it would without the recording.
        walk.search(ball);
    }
    void ballMoved(Ball& ball) override {
        // The call has to come after the new place is stored; if x is still the old one, the event
        // says so.
        events.push_back("moved " + name(ball) + (ball.x == startX(ball) ? " in place" : ""));
    }
    std::vector<std::string> events;
    std::vector<double> startXs;

private:
    static bool inItsChain(const SimulationState& state, const Ball& ball) {
        BinCell cell;
        // A ball that belongs to no bin counts as not filed.
        if (!binOf(state, ball, cell)) return false;
        for (const Ball* p = state.bins.heads[binIndex(cell.column, cell.row)]; p != nullptr; p = p->binNext) {
            if (p == &ball) return true;
        }
        return false;
    }
    // The place in the list serves as the ball's name. The ball must be in the list, or the walk
    // would run past its end.
    int index(const Ball& ball) const {
        int i = 0;
        for (const Ball* b = state_->balls.first; b != &ball; b = b->next) ++i;
        return i;
    }
    std::string name(const Ball& ball) const { return std::to_string(index(ball)); }
    // startXs must be filled in list order before the step. Places are compared exactly, so the
    // balls need a speed along x.
    double startX(const Ball& ball) const { return startXs[static_cast<size_t>(index(ball))]; }
    SimulationState* state_ = nullptr;
    PlainContactSearch walk;
};

TEST_F(LoopTest, SweepTellsTheSearchWhenASweepBeginsAndEachBallSearchesAndMoves) {
    EventHost host(*state);
    // The bins must suit the radius of 5 before the first step files the balls into them.
    binSizeForRadius(*state, 5.0);
    for (int i = 0; i < 3; ++i) {
        Ball* b = newBall(*state);
        // The balls stand at -400, -100 and 200, while two of them touch at a distance of 10.
        b->x = -400.0 + 300.0 * i;  // far apart: no contacts
        b->y = 20.0 * i;
        b->radius = 5.0;
        b->vx = 3.0;
        b->temperature = 20.0;
        b->mass = 1.0;
        appendBall(state->balls, b);
    }
    RecordingSearch recorder;
    // The second step starts from moved balls, so it also shows that the bins are filled anew and
    // not left from the first.
    for (int step = 0; step < 2; ++step) {
        recorder.startXs.clear();
        for (Ball* b = state->balls.first; b != nullptr; b = b->next) {
            recorder.startXs.push_back(b->x);
            b->color = 0;
        }
        recorder.events.clear();
        runStep(*state, host, recorder);
        EXPECT_EQ(recorder.events,
                  (std::vector<std::string>{"begin", "search 0 warmed", "moved 0", "search 1 warmed", "moved 1",
                                            "search 2 warmed", "moved 2"}))
            << "step " << step;
    }
}

TEST_F(LoopTest, AirTemperatureRiseAndCap) {
    EventHost host(*state);
    state->ambientTemperature = 12.5;
    runStep(*state, host, search);
    // Each step adds 1 minus the exchange value. The sum is written in this order because the
    // comparison is exact and floating-point results depend on it.
    EXPECT_EQ(state->ambientTemperature, (1.0 - 0.99999) + 12.5);
    state->ambientExchange = 0.5;
    state->ambientTemperature = 39.5;
    // 39.5 + 0.5 reaches the limit exactly. The next step would give 40.5 and is cut to 40.
    runStep(*state, host, search);
    EXPECT_EQ(state->ambientTemperature, 40.0);  // exactly 40: stored as it is
    runStep(*state, host, search);
    EXPECT_EQ(state->ambientTemperature, 40.0);  // above: capped
    state->ambientExchange = 1.5;
    // With 1.5 the term is -0.5, so the air cools from 40 to 39.5.
    runStep(*state, host, search);
    EXPECT_EQ(state->ambientTemperature, 39.5);  // falls with no lower limit
}

TEST_F(LoopTest, StartupRunsDialogsInOrderAndBuilds) {
    EventHost host(*state);
    host.onDialog = [&](StartupDialog dialog) {
        // The choice is made inside the dialog call, so startup must look at the population type
        // only after that call returns: Random leads to the size dialog.
        if (dialog == StartupDialog::PopulationChoice) applyPopulationDefaults(*state, PopulationType::Random);
    };
    state->ballCount = 0;
    testing::internal::CaptureStdout();
    runStartup(*state, host, 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the start time goes through the host";
    EXPECT_EQ(host.dialogs, (std::vector<StartupDialog>{StartupDialog::Logging, StartupDialog::PopulationChoice,
                                                       StartupDialog::RandomSize, StartupDialog::Parameters}));
    EXPECT_EQ(state->balls.count, 5000);
    // rfind with position 0 matches only at the beginning, so this tests the prefix of the text.
    EXPECT_EQ(host.printed.rfind("\nCurrent local date and time: ", 0), 0u) << host.printed;
    EXPECT_EQ(std::count(host.printed.begin(), host.printed.end(), '\n'), 2) << host.printed;
}

TEST_F(LoopTest, SavedSkipsSizeDialogsAndBuilder) {
    EventHost host(*state);
    host.onDialog = [&](StartupDialog dialog) {
        if (dialog == StartupDialog::PopulationChoice) state->populationType = PopulationType::Saved;
    };
    // Even with a count of 50 no ball is made: for Saved, startup leaves the list empty.
    state->ballCount = 50;
    runStartup(*state, host, 5);
    EXPECT_EQ(host.dialogs, (std::vector<StartupDialog>{StartupDialog::Logging, StartupDialog::PopulationChoice}));
    EXPECT_EQ(state->balls.count, 0);
}

TEST_F(LoopTest, UnwritableOutputIsSkippedAndStepsGoOn) {
    EventHost host(*state);
    // A folder name that is a file: nothing can be created below it.
    const fs::path blocker = dir / "blocker";
    { std::FILE* f = std::fopen(blocker.string().c_str(), "w"); std::fclose(f); }
    // The scratch folder itself can be written to; only the path below the blocker fails.
    state->logFolder.set(blocker.string() + "/");
    state->smallFlag = 1;
    std::string told;
    for (int i = 0; i < 25; ++i) {
        // Collects the failures of all steps in one text, so that a second report would be seen.
        for (const IoResult& failure : runStep(*state, host, search).outputFailures) told += failure.message + "\n";
    }
    EXPECT_NE(told.find("Screen#0.dat"), std::string::npos);
    EXPECT_EQ(told.find("Screen#1.dat"), std::string::npos) << "reported more than once";
    // The outputs at frames 0, 10 and 20 each use up a number although nothing was written, but
    // only the first failure is reported.
    EXPECT_EQ(state->fileSequence, 3);
    EXPECT_EQ(state->frameCounter, 25);
}

}  // namespace
}  // namespace caloria
