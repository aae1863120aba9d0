// The way of drawing chosen by timing, and switching it between steps: the
// pictures stay those of drawing inline to the last pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "loop/loop.h"
#include "sim/contact_search.h"
#include "sim/state.h"
#include "tests/support/files.h"
#include "tests/support/quiet_host.h"
#include "scenes/scenes.h"
#include "render/draw_mode_chooser.h"
#include "render/surface_host.h"

namespace caloria {
namespace {

namespace fs = std::filesystem;

// Steps of a fixed length each way, in whichever way the chooser asks for;
// returns the ways the steps drew, 'T' or 'I'.
std::string drive(DrawModeChooser& chooser, int steps, double threadSeconds, double inlineSeconds,
                  double switchSeconds = 0.0) {
    std::string ways;
    for (int i = 0; i < steps; ++i) {
        const bool threaded = chooser.threaded();
        ways += threaded ? 'T' : 'I';
        if (chooser.stepDone(threaded ? threadSeconds : inlineSeconds) && threaded) chooser.addSwitchTime(switchSeconds);
    }
    return ways;
}

DrawModeTiming quickTiming() {
    DrawModeTiming t;
    t.blockSeconds = 0.0;
    t.blockSteps = 2;
    t.blocksEach = 2;
    // Ten steps of 1/8 s, then twenty: sums of eighths are exact.
    t.firstHoldSeconds = 1.25;
    t.longestHoldSeconds = 2.5;
    return t;
}

TEST(DrawMode, ChooserTimesBothInTurnThenKeepsTheFaster) {
    struct Case {
        const char* name;
        double thread;
        double inlined;
        double switching;
        const char* ways;  // the first steps' ways
    };
    // A trial is two blocks of each way, the thread first; the first hold is
    // ten steps of the faster way.
    const Case cases[] = {
        {"inline faster", 0.25, 0.125, 0.0, "TTIITTII" "IIIIIIIIII" "TTIITTII"},
        {"thread faster", 0.125, 0.25, 0.0, "TTIITTII" "TTTTTTTTTT" "TTIITTII"},
        // As fast each way, but leaving the thread costs three steps' time.
        {"the thread's queue to wait for", 0.125, 0.125, 0.375, "TTIITTII" "IIIIIIIIII" "TTIITTII"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawModeChooser chooser(quickTiming());
        const std::string expected = c.ways;
        EXPECT_EQ(drive(chooser, static_cast<int>(expected.size()), c.thread, c.inlined, c.switching), expected);
    }
}

TEST(DrawMode, ChooserFollowsAChangeOfSpeedAndHoldsAConfirmedWinnerLonger) {
    DrawModeChooser chooser(quickTiming());
    // The thread wins the first trial (8 steps), holds 10 steps, wins again
    // and holds 20 (the hold doubles).
    std::string ways = drive(chooser, 8 + 10 + 8 + 20, 0.125, 0.25);
    EXPECT_EQ(ways, "TTIITTII" "TTTTTTTTTT" "TTIITTII" "TTTTTTTTTTTTTTTTTTTT");
    EXPECT_DOUBLE_EQ(chooser.threadedStepSeconds(), 0.125);
    EXPECT_DOUBLE_EQ(chooser.inlineStepSeconds(), 0.25);
    // Then the second core gets busy: the next trial turns to inline, and a
    // change of winner shortens the hold again.
    ways = drive(chooser, 8 + 5 + 8, 0.375, 0.25);
    EXPECT_EQ(ways, "TTIITTII" "IIIII" "TTIITTII");
    EXPECT_FALSE(chooser.threaded());
}

TEST(DrawMode, ChooserBlockLastsItsTimeAndItsSteps) {
    DrawModeTiming t = quickTiming();
    t.blockSeconds = 0.3125;
    t.blockSteps = 2;
    DrawModeChooser chooser(t);
    // Steps of 1/8 s: a block needs three to last 5/16 s.
    EXPECT_EQ(drive(chooser, 12, 0.125, 0.125), "TTTIIITTTIII");
    // Steps of a second: two, however long each.
    DrawModeChooser slow(t);
    EXPECT_EQ(drive(slow, 8, 1.0, 1.0), "TTIITTII");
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
    restless.blocksEach = 1;
    restless.firstHoldSeconds = 0.0;
    restless.longestHoldSeconds = 0.0;
    struct Run {
        std::unique_ptr<SimulationState> state;
        std::unique_ptr<test::QuietSurfaceHost> host;
        FastContactSearch search;
    };
    auto makeRun = [&](DrawMode mode) {
        auto run = std::make_unique<Run>();
        run->state = std::make_unique<SimulationState>();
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
    SimulationState state;
    test::QuietSurfaceHost host(state, DrawMode::Threaded);
    host.sweepFinished();
    EXPECT_EQ(host.drawModeSummary(), "none");
}

}  // namespace
}  // namespace caloria
