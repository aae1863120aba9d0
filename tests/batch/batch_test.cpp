#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "caloria_version.h"
#include "tests/support/batch.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
namespace test = caloria::test;

using test::readFile;
using test::readTextFile;
using test::Arguments;
using test::operator+;
using test::BatchRun;
using test::runBatch;

class Batch : public ::testing::Test {
protected:
    test::ScratchFolder scratch{"batch"};
    fs::path dir = scratch.path();
};

// Two balls at rest, overlapping, in one bin, with the air exchange at 1 so
// nothing heats or cools; at rest, the masses play no part. Worked out by
// hand: in step 1 the first ball meets the second (distance 6 of 10: pushed
// apart by 1.1 to 96.4 and 103.6), falls by g*t*t = 0.0980665 and is met again
// by the second (distance 7.2: pushed by 1.05); step 2 pushes once more.
TEST_F(Batch, TwoOverlappingBallsByHand) {
    const fs::path saved = dir / "after.dat";
    const BatchRun run = runBatch({"--load", CALORIA_FIXTURES "/two_balls.dat", "--steps", "2", "--save", saved.string(),
                                   "--output", (dir / "out").string(), "--frame-logs", "--quiet"},
                                  dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readTextFile(saved),
              "2\n10.00\n0.9901\n1.000000\n1.275\n0.100\n   1.5\n1\n200\n3\n"
              "  95.2084     0.2070    0.0000     0.0000   10.0000   16711680    0.4895     5.0000\n"
              " 104.7916     0.1853    0.0000     0.0000   10.0000   16711680    0.4895     5.0000\n");
    // The frame log of the first step lists the pixels after that step.
    EXPECT_EQ(readTextFile(dir / "out" / "Screen#0.dat"), " 696  300   5.0   0   0 255\n 703  300   5.0   0   0 255\n");
    EXPECT_EQ(run.out.rfind("steps=2 balls=2 seconds=", 0), 0u) << run.out;
}

TEST_F(Batch, SnapshotsAreBitmaps) {
    const BatchRun run = runBatch({"--population", "mixed", "--steps", "11", "--seed", "1", "--output",
                                   (dir / "out").string(), "--frame-logs", "--snapshots", "--quiet"},
                                  dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string bitmap = readFile(dir / "out" / "Screen#1.dat");
    ASSERT_GE(bitmap.size(), 54u);
    EXPECT_EQ(bitmap.substr(0, 2), "BM");
    EXPECT_EQ(bitmap.size(), 54u + 700u * 3632u);
    EXPECT_TRUE(fs::exists(dir / "out" / "Screen#2.dat"));
    EXPECT_TRUE(fs::exists(dir / "out" / "Screen#3.dat"));
    EXPECT_NE(run.out.find("balls=7009"), std::string::npos);
}

// The drawing thread draws the same discs in the same order as drawing on the
// simulation's own thread, and drawing each disc once gives the pictures of
// drawing it on both surfaces: the snapshots of all agree byte for byte, with
// the frame counter in them or not.
TEST_F(Batch, SnapshotsAgreeWithAndWithoutTheDrawingThread) {
    for (const char* population : {"mixed", "random", "fixed"}) {
        for (bool withLogs : {false, true}) {
            SCOPED_TRACE(std::string(population) + (withLogs ? " with frame logs" : ""));
            Arguments common = {"--population", population, "--steps", "41", "--seed", "3", "--snapshots", "--quiet"};
            if (std::string(population) == "fixed") common = common + Arguments{"--preset", "9"};
            if (withLogs) common = common + Arguments{"--frame-logs"};
            const BatchRun threaded = runBatch(common + Arguments{"--output", (dir / "threaded").string()}, dir);
            const BatchRun inlined =
                runBatch(common + Arguments{"--draw-inline", "--output", (dir / "inline").string()}, dir);
            const BatchRun twice = runBatch(common + Arguments{"--draw-twice", "--output", (dir / "twice").string()}, dir);
            ASSERT_EQ(threaded.exitCode, 0) << threaded.err;
            ASSERT_EQ(inlined.exitCode, 0) << inlined.err;
            ASSERT_EQ(twice.exitCode, 0) << twice.err;
            // With frame logs, the logs take the even numbers and the
            // snapshots, the counter drawn just before, the odd ones.
            for (int n : {0, 2, 4}) {
                const std::string name = "Screen#" + std::to_string(withLogs ? 2 * n + 1 : n) + ".dat";
                const std::string a = readFile(dir / "threaded" / name), b = readFile(dir / "inline" / name),
                                  c = readFile(dir / "twice" / name);
                ASSERT_EQ(a.size(), 54u + 700u * 3632u) << name;
                EXPECT_TRUE(a == b) << name << " differs between the drawing thread and inline";
                EXPECT_TRUE(a == c) << name << " differs between drawing once and twice";
            }
            fs::remove_all(dir / "threaded");
            fs::remove_all(dir / "inline");
            fs::remove_all(dir / "twice");
        }
    }
}

TEST_F(Batch, ConsoleLinesOfTheStartUp) {
    const BatchRun run = runBatch({"--population", "random", "--count", "10", "--steps", "1", "--seed", "3"}, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Random OK, then Parameters OK, then the start time.
    EXPECT_NE(run.out.find("10 8.1   0.9901  0.99999 1.20 0.10 125.0\n10 8.1   0.9901  0.99999 1.20 0.10 125.0\n"
                           "\nCurrent local date and time: "),
              std::string::npos)
        << run.out;
}

TEST_F(Batch, Errors) {
    struct Case {
        Arguments arguments;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {{"--steps", "5"}, 2, "usage"},
        {{"--population", "cubes", "--steps", "5"}, 2, "usage"},
        {{"--population", "fixed"}, 2, "--steps"},
        {{"--population", "fixed", "--steps", "-1"}, 2, "usage"},
        {{"--population", "fixed", "--steps", "1", "--preset", "17"}, 2, "usage"},
        {{"--population", "fixed", "--steps", "1", "--frobnicate"}, 2, "unknown argument --frobnicate"},
        {{"--population", "fixed", "--steps", "1", "extra"}, 2, "unknown argument extra"},
        {{"--population", "fixed", "--steps"}, 2, "usage"},
        {{"--population", "fixed", "--steps", "1", "--seed", "4294967296"}, 2, "--seed takes"},
        {{"--population", "mixed", "--steps", "1", "--preset", "3"}, 2, "--preset goes with --population fixed"},
        {{"--population", "fixed", "--steps", "1", "--output", ""}, 2, "--output needs a folder"},
        {{"--population", "fixed", "--steps", "1", "--quiet=maybe"}, 2, "usage"},
        {{}, 2, "give either --load FILE or --population TYPE"},
        {{"--load", (dir / "missing.dat").string(), "--steps", "1"}, 1, "missing.dat"},
        {{"--population", "fixed", "--steps", "1", "--draw-inline", "--draw-thread"}, 2, "exclude each other"},
    };
    for (const Case& c : cases) {
        const BatchRun run = runBatch(c.arguments, dir);
        const std::string shown = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << shown;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << shown << ": " << run.err;
        EXPECT_EQ(run.out.find("steps="), std::string::npos) << shown;
    }
}

// --help and --version answer on standard output and end with 0, whatever
// else is on the line; the help names every option under its group.
TEST_F(Batch, HelpAndVersion) {
    for (const Arguments& arguments : {Arguments{"--help"}, Arguments{"--population", "cubes", "-h"}}) {
        const BatchRun run = runBatch(arguments, dir);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        std::string::size_type at = 0;
        // In the order they are shown: each group, then its options.
        for (const char* expected : {"Population:", "--load FILE", "--population TYPE", "--preset N", "--count N",
                                     "--radius R", "--seed S", "Run:", "--steps K", "--save FILE", "--quiet",
                                     "Outputs:", "--output DIR", "--frame-logs", "--snapshots",
                                     "Drawing/Comparison:", "--no-draw", "--plain-search", "--draw-inline", "--draw-thread",
                                     "--draw-twice", "Exit status"}) {
            const std::string::size_type found = run.out.find(expected, at);
            ASSERT_NE(found, std::string::npos) << expected << " after " << at << " in\n" << run.out;
            at = found;
        }
        // Every line fits a console of 80 columns, so none wraps (the line
        // end, CR LF on Windows, aside).
        std::string::size_type start = 0;
        while (start < run.out.size()) {
            std::string::size_type end = run.out.find('\n', start);
            if (end == std::string::npos) end = run.out.size();
            std::string line = run.out.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            EXPECT_LE(line.size(), 80u) << line;
            start = end + 1;
        }
    }
    const BatchRun version = runBatch({"--version"}, dir);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("caloria-batch ") + CALORIA_VERSION + "\n");
}

// The summary line ends with the way the discs were drawn: forced, chosen by
// timing (with the share of steps on the drawing thread), or not at all.
TEST_F(Batch, SummarySaysHowItDrew) {
    struct Case {
        Arguments arguments;
        std::string mode;  // the field's value, or its beginning
    };
    const bool twoThreads = std::thread::hardware_concurrency() > 1;
    const Case cases[] = {
        {{"--draw-thread"}, "thread\n"},
        {{"--draw-inline"}, "inline\n"},
        {{"--no-draw"}, "none\n"},
        {{}, twoThreads ? "auto(thread " : "inline\n"},
    };
    for (const Case& c : cases) {
        const BatchRun run =
            runBatch(Arguments{"--population", "random", "--count", "300", "--steps", "20", "--seed", "2", "--quiet"} +
                         c.arguments,
                     dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const size_t field = run.out.find(" draw_mode=");
        ASSERT_NE(field, std::string::npos) << run.out;
        EXPECT_EQ(run.out.substr(field + 11, c.mode.size()), c.mode) << run.out;
        // The fields before it keep their order.
        EXPECT_LT(run.out.find(" steps_per_second="), field) << run.out;
    }
}

TEST_F(Batch, SaveWithZeroStepsWritesTheStartingState) {
    const fs::path saved = dir / "start.dat";
    const BatchRun run = runBatch(
        {"--population", "fixed", "--preset", "16", "--steps", "0", "--seed", "9", "--quiet", "--save", saved.string()}, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string text = readTextFile(saved);
    EXPECT_EQ(text.rfind("25000\n10.00\n0.9901\n0.999990\n1.275\n0.125\n   1.5\n0\n200\n3\n", 0), 0u) << text.substr(0, 80);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10 + 25000);
}

}  // namespace
