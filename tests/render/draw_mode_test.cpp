// The way of drawing chosen by timing, and switching it between steps: the
// pictures stay those of drawing inline to the last pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "loop/run_state.h"
#include "loop/loop.h"
#include "sim/contact_search.h"
#include "sim/state.h"
#include "tests/support/files.h"
#include "tests/support/quiet_host.h"
#include "scenes/scenes.h"
#include "render/draw_mode_chooser.h"
#include "host/surface_host.h"

namespace caloria {
namespace {

namespace fs = std::filesystem;

// A machine as the chooser sees it: a step's seconds each way, what the step
// after a switch costs on top (the caches follow the drawing), and what a
// wait for the drawing thread's queue costs.
struct FakeMachine {
    double thread = 0.0;
    double inlined = 0.0;
    double afterSwitch = 0.0;
    double drain = 0.0;
};

// Runs steps in whichever way the chooser asks for; returns the ways the
// steps drew, 'T' or 'I', each followed by '|' when the chooser asked for the
// queue to be drained after it. The first coldSteps steps cost cold more,
// either way: nothing is warm at a run's start.
std::string drive(DrawModeChooser& chooser, int steps, const FakeMachine& machine, int coldSteps = 0,
                  double cold = 0.0) {
    std::string ways;
    bool last = chooser.threaded();
    for (int i = 0; i < steps; ++i) {
        const bool threaded = chooser.threaded();
        double seconds = threaded ? machine.thread : machine.inlined;
        if (threaded != last) seconds += machine.afterSwitch;
        if (i < coldSteps) seconds += cold;
        last = threaded;
        ways += threaded ? 'T' : 'I';
        if (chooser.stepDone(seconds) == DrawModeChooser::Next::Drain) {
            EXPECT_TRUE(threaded) << "a drain asked for after an inline step";
            ways += '|';
            chooser.drained(machine.drain);
        }
    }
    return ways;
}

// How many steps drew the ways drive returned.
int stepsIn(const std::string& ways) {
    return static_cast<int>(ways.size() - static_cast<size_t>(std::count(ways.begin(), ways.end(), '|')));
}

// Runs until the next trial has decided; returns the hold it chose.
double holdAfterNextTrial(DrawModeChooser& chooser, const FakeMachine& machine) {
    for (int i = 0; i < 10000 && !chooser.takeDecision(); ++i) drive(chooser, 1, machine);
    return chooser.holdSeconds();
}

DrawModeTiming quickTiming() {
    DrawModeTiming t;
    t.blockSeconds = 0.0;
    t.blockSteps = 2;
    t.startSeconds = 0.0;
    t.switchMargin = 0.02;
    t.clearMargin = 0.25;
    // Ten steps of 1/8 s, then twenty: sums of eighths are exact.
    t.firstHoldSeconds = 1.25;
    t.longestHoldSeconds = 2.5;
    t.holdPerTrialCost = 0.0;
    return t;
}

// The first trial: a block on the drawing thread, one inline, one on the
// thread again; each block after a switch begins with a step that is not
// counted, and each block on the thread begins and ends with its queue
// drained.
constexpr const char* firstTrial = "T|TT|" "III" "T|TT|";

TEST(DrawMode, ChooserTimesBothAndKeepsTheFaster) {
    struct Case {
        const char* name;
        FakeMachine machine;
        const char* after;  // the steps after the first trial
    };
    const Case cases[] = {
        {"thread faster", {0.125, 0.25, 0.0, 0.0}, "TTTTTTTTTT|"},
        {"inline faster", {0.25, 0.125, 0.0, 0.0}, "IIIIIIIIII"},
        // The step after each switch is slow, as the caches follow the
        // drawing: it is the switch's cost, not inline drawing's.
        // Counted, it would make inline 0.29 s a step. The hold's first step
        // is one such: 0.625 s, and five more.
        {"a slow step after each switch", {0.25, 0.125, 0.5, 0.0}, "IIIIII" "II"},
        // Draining the queue at the end of a block on the thread is part of
        // the block: the thread's steps look cheap while discs pile up.
        // Inline holds for five steps of 0.25 s.
        {"the queue left at the end of a block", {0.125, 0.25, 0.0, 0.5}, "IIIII" "II"},
        // A drain before a block pays for the steps before it and is left
        // out: counted, it would make the thread 0.375 s a step.
        {"the queue drained before a block", {0.125, 0.3125, 0.0, 0.25}, "TTTTTTTTTT|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawModeChooser chooser(quickTiming());
        const std::string expected = std::string(firstTrial) + c.after;
        EXPECT_EQ(drive(chooser, stepsIn(expected), c.machine), expected);
        EXPECT_TRUE(chooser.takeDecision());
        EXPECT_FALSE(chooser.takeDecision());
    }
}

TEST(DrawMode, ChooserTimesTheOtherWayBetweenTwoBlocksOfTheWayHeld) {
    DrawModeChooser chooser(quickTiming());
    const FakeMachine inlineFaster{0.25, 0.125, 0.0, 0.0};
    EXPECT_EQ(drive(chooser, 19, inlineFaster), std::string(firstTrial) + "IIIIIIIIII");
    // The hold's last two steps are the next trial's first block; then the
    // thread, then inline again. Inline wins clearly: the hold grows fourfold,
    // to the longest.
    EXPECT_EQ(drive(chooser, 2 + 3 + 3 + 20, inlineFaster), "II" "T|TT|" "III" "IIIIIIIIIIIIIIIIIIII");
    EXPECT_DOUBLE_EQ(chooser.holdSeconds(), 2.5);
    EXPECT_DOUBLE_EQ(chooser.threadedStepSeconds(), 0.25);
    EXPECT_DOUBLE_EQ(chooser.inlineStepSeconds(), 0.125);
    // Then the other core gets free: the thread wins the next trial and
    // holds for the first hold again, which ends with its queue drained for
    // the next trial's first block.
    const FakeMachine threadFaster{0.125, 0.25, 0.0, 0.0};
    EXPECT_EQ(drive(chooser, 2 + 3 + 3 + 10, threadFaster), "II" "T|TT|" "III" "TTTTTTTTTT|");
    EXPECT_DOUBLE_EQ(chooser.holdSeconds(), 1.25);
    EXPECT_TRUE(chooser.threaded());
}

TEST(DrawMode, ChooserSwitchesOnlyForMoreThanItsMargin) {
    struct Case {
        const char* name;
        double inlined;  // the thread takes 1 s a step
        bool threaded;   // the way held after the second trial
    };
    const Case cases[] = {
        {"inline 1 % faster", 0.99, true},
        {"inline 4 % faster", 0.96, false},
        {"inline slower", 1.01, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawModeTiming t = quickTiming();
        t.firstHoldSeconds = 4.0;
        DrawModeChooser chooser(t);
        // The first trial has no way held yet: the faster by a hair wins.
        holdAfterNextTrial(chooser, {1.0, 1.5, 0.0, 0.0});
        ASSERT_TRUE(chooser.threaded());
        holdAfterNextTrial(chooser, {1.0, c.inlined, 0.0, 0.0});
        EXPECT_EQ(chooser.threaded(), c.threaded);
    }
    DrawModeChooser first(quickTiming());
    holdAfterNextTrial(first, {1.0, 0.99, 0.0, 0.0});
    EXPECT_FALSE(first.threaded());
}

TEST(DrawMode, ChooserHoldsAConfirmedWinnerLongerAndTrialsCostLittle) {
    DrawModeTiming t = quickTiming();
    t.longestHoldSeconds = 100.0;
    DrawModeChooser chooser(t);
    const FakeMachine close{1.0, 1.1, 0.0, 0.0};   // the thread by 10 %
    const FakeMachine clear{1.0, 1.5, 0.0, 0.0};   // the thread by 50 %
    const FakeMachine turned{1.5, 1.0, 0.0, 0.0};  // inline by a third
    EXPECT_DOUBLE_EQ(holdAfterNextTrial(chooser, close), 1.25);
    EXPECT_DOUBLE_EQ(holdAfterNextTrial(chooser, close), 2.5);
    EXPECT_DOUBLE_EQ(holdAfterNextTrial(chooser, clear), 10.0);
    EXPECT_DOUBLE_EQ(holdAfterNextTrial(chooser, clear), 40.0);
    EXPECT_DOUBLE_EQ(holdAfterNextTrial(chooser, clear), 100.0);
    // A new winner is watched closely again.
    EXPECT_DOUBLE_EQ(holdAfterNextTrial(chooser, turned), 1.25);
    EXPECT_FALSE(chooser.threaded());

    // A trial costs at most a twentieth of the hold after it: here the
    // inline block with its first step (3 steps of 1.5 s), the thread's first
    // step after it (1 s) and the drain before the thread's block (0.25 s),
    // 5.75 s in all.
    t.holdPerTrialCost = 20.0;
    DrawModeChooser costly(t);
    EXPECT_DOUBLE_EQ(holdAfterNextTrial(costly, {1.0, 1.5, 0.0, 0.25}), 115.0);
}

TEST(DrawMode, ChooserLeavesTheRunsColdStartUntimed) {
    // The thread is faster, but the run's first three steps cost half a
    // second more: timed, they would be the thread's first block and make
    // inline look faster.
    const FakeMachine threadFaster{0.125, 0.15, 0.0, 0.0};
    struct Case {
        const char* name;
        double startSeconds;
        const char* firstTrial;
        bool threaded;  // the way held after it
    };
    const Case cases[] = {
        {"timed from the first step on", 0.0, firstTrial, false},
        // The start lasts until 1.5 s have passed: three steps of 0.625 s.
        {"timed after the start", 1.5, "TTT|" "TT|" "III" "T|TT|", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawModeTiming t = quickTiming();
        t.startSeconds = c.startSeconds;
        DrawModeChooser chooser(t);
        const std::string expected = c.firstTrial;
        EXPECT_EQ(drive(chooser, stepsIn(expected), threadFaster, 3, 0.5), expected);
        EXPECT_TRUE(chooser.takeDecision());
        EXPECT_EQ(chooser.threaded(), c.threaded);
    }
}

TEST(DrawMode, ChooserBlockLastsItsTimeAndItsSteps) {
    DrawModeTiming t = quickTiming();
    t.blockSeconds = 0.3125;
    t.blockSteps = 2;
    DrawModeChooser chooser(t);
    // Steps of 1/8 s: a block needs three counted steps to last 5/16 s.
    EXPECT_EQ(drive(chooser, 12, {0.125, 0.125, 0.0, 0.0}), "T|TTT|" "IIII" "T|TTT|");
    // Steps of a second: two, however long each.
    DrawModeChooser slow(t);
    EXPECT_EQ(drive(slow, 9, {1.0, 1.0, 0.0, 0.0}), firstTrial);
}

std::vector<uint32_t> windowPixels(const SurfaceHost& host) {
    std::vector<uint32_t> pixels(static_cast<size_t>(host.window().width()) * host.window().height());
    host.window().copyPixelsTo(pixels.data());
    return pixels;
}

std::string snapshotBytes(SurfaceHost& host, const fs::path& path) {
    const IoResult written = host.writeSnapshot(path.string().c_str());
    EXPECT_TRUE(written.ok) << written.message;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The same run drawn inline, on a drawing thread switched off and on every
// few steps, and in automatic mode timed so briefly that it changes its way
// nearly every step: after every step the window holds the same pixels, and
// the snapshots agree byte for byte. The changes automatic mode makes are told
// through the host's print alone.
TEST(DrawMode, SwitchingKeepsThePicturesOfDrawingInline) {
    DrawModeTiming restless;
    restless.blockSeconds = 0.0;
    restless.blockSteps = 1;
    restless.firstHoldSeconds = 0.0;
    restless.longestHoldSeconds = 0.0;
    restless.holdPerTrialCost = 0.0;
    struct Run {
        std::unique_ptr<RunState> state;
        std::unique_ptr<test::QuietSurfaceHost> host;
        FastContactSearch search;
    };
    auto makeRun = [&](DrawMode mode) {
        auto run = std::make_unique<Run>();
        run->state = std::make_unique<RunState>();
        test::mixedDefault(*run->state, 5);
        run->host = std::make_unique<test::QuietSurfaceHost>(*run->state, mode, SurfaceDrawing::Once, restless);
        return run;
    };
    auto reference = makeRun(DrawMode::Inline);
    auto switched = makeRun(DrawMode::Threaded);
    auto automatic = makeRun(DrawMode::Automatic);
    automatic->host->reportDrawModeChanges();
    const test::ScratchFolder dir("draw-mode");
    testing::internal::CaptureStdout();
    int threadedSteps = 0, inlineSteps = 0;
    for (int step = 1; step <= 24; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // Off for three steps, on for three, ...
        switched->host->useDrawingThread((step / 3) % 2 == 0);
        (switched->host->threaded() ? threadedSteps : inlineSteps) += 1;
        if (step == 10) {
            for (auto* run : {reference.get(), switched.get(), automatic.get()}) run->state->repaintRequest = 0;
        }
        for (auto* run : {reference.get(), switched.get(), automatic.get()}) {
            runStep(*run->state, *run->host, run->search);
            run->host->finishDrawing();
        }
        const std::vector<uint32_t> expected = windowPixels(*reference->host);
        EXPECT_TRUE(windowPixels(*switched->host) == expected);
        EXPECT_TRUE(windowPixels(*automatic->host) == expected);
        if (step % 8 == 0) {
            const std::string a = snapshotBytes(*reference->host, dir / "inline.dat");
            EXPECT_EQ(a.size(), 54u + 700u * 3632u);
            EXPECT_TRUE(snapshotBytes(*switched->host, dir / "switched.dat") == a);
            EXPECT_TRUE(snapshotBytes(*automatic->host, dir / "automatic.dat") == a);
        }
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_GT(threadedSteps, 0);
    EXPECT_GT(inlineSteps, 0);
    EXPECT_EQ(reference->host->drawModeSummary(), "inline");
    EXPECT_EQ(switched->host->drawModeSummary(), "switched(thread 50%)");
    const std::string summary = automatic->host->drawModeSummary();
    const std::string& told = automatic->host->printed;
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_EQ(summary.rfind("auto(thread ", 0), 0u) << summary;
        EXPECT_EQ(told.rfind("Drawing ", 0), 0u) << told;
        EXPECT_NE(told.find(" ms a step on the drawing thread, "), std::string::npos) << told;
    } else {
        EXPECT_EQ(summary, "inline");
        EXPECT_EQ(told, "");
    }
}

TEST(DrawMode, SummaryOfARunThatNeverDrew) {
    RunState state;
    test::QuietSurfaceHost host(state, DrawMode::Threaded);
    host.sweepFinished();
    EXPECT_EQ(host.drawModeSummary(), "none");
}

}  // namespace
}  // namespace caloria
