// caloria-batch when things go wrong: it never reports success after a
// failure, refuses what makes no sense before it starts, and leaves no half
// files behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/batch.h"
#include "tests/support/files.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using caloria::test::readFile;
using caloria::test::readTextFile;
using caloria::test::BatchRun;
using caloria::test::runBatch;

class BatchFailure : public ::testing::Test {
protected:
    caloria::test::ScratchFolder scratch{"batch-failure"};
    fs::path dir = scratch.path();
};

// A file of the save's name may already be there: only the save's own result counts.
TEST_F(BatchFailure, AFailedSaveFailsTheRun) {
    const fs::path folder = dir / "State.dat";
    fs::create_directories(folder / "kept");
    for (const char* steps : {"0", "3"}) {
        SCOPED_TRACE(steps);
        const BatchRun run = runBatch({"--population", "fixed", "--steps", steps, "--seed", "1", "--quiet", "--save",
                                  folder.string()},
                                 dir);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("caloria: cannot write state file " + folder.string() + ": "), std::string::npos)
            << run.err;
        EXPECT_FALSE(fs::exists(folder.string() + ".tmp"));
        EXPECT_TRUE(fs::exists(folder / "kept"));
    }
}

TEST_F(BatchFailure, UnwrittenOutputFilesAreCountedAndFailTheRun) {
    // Folders in the place of the output files: none of them can be written.
    const fs::path out = dir / "out";
    for (int n = 0; n < 6; ++n) fs::create_directories(out / ("Screen#" + std::to_string(n) + ".dat"));
    const BatchRun run = runBatch({"--population", "fixed", "--steps", "21", "--seed", "1", "--quiet", "--frame-logs",
                                   "--snapshots", "--output", out.string()},
                                  dir);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // Reported once per kind, then counted: outputs at steps 1, 11 and 21, two each.
    EXPECT_NE(run.err.find("cannot write frame log"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("cannot write snapshot"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("caloria-batch: 6 output files could not be written\n"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("steps=21 balls=60"), std::string::npos) << run.out;
}

TEST_F(BatchFailure, CountsAndRadiiThatMakeNoSenseAreUsageErrors) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {{"--population", "fixed", "--count", "-5"}, 2, "--count takes a whole number from 0 to 1000000"},
        {{"--population", "random", "--count", "1000001"}, 2, "--count"},
        {{"--population", "fixed", "--count", "2147483647"}, 2, "--count"},
        {{"--population", "fixed", "--radius", "1e6"}, 2, "--radius takes a number from 0.5 to 50"},
        {{"--population", "fixed", "--radius", "50.01"}, 2, "--radius"},
        {{"--population", "fixed", "--radius", "0.49"}, 2, "--radius"},
        {{"--population", "fixed", "--radius", "nan"}, 2, "--radius"},
        {{"--population", "random", "--radius", "40.5"}, 2, "--radius takes a number from 0.5 to 40"},
        {{"--population", "fixed", "--radius", "50", "--count", "1000000"}, 0, ""},
        {{"--population", "random", "--radius", "0.5", "--count", "0"}, 0, ""},
        {{"--population", "random", "--radius", "40"}, 0, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        for (const char* more : {"--steps", "0", "--seed", "2", "--quiet"}) arguments.push_back(more);
        const BatchRun run = runBatch(arguments, dir);
        const std::string shown = c.arguments[1] + " " + c.arguments[2] + " " + c.arguments[3];
        EXPECT_EQ(run.exitCode, c.exitCode) << shown << ": " << run.err;
        if (c.exitCode == 2) {
            EXPECT_NE(run.err.find(c.message), std::string::npos) << shown << ": " << run.err;
            EXPECT_NE(run.err.find("usage"), std::string::npos) << shown;
            EXPECT_EQ(run.out.find("steps="), std::string::npos) << shown;
        }
    }
}

TEST_F(BatchFailure, LoadRefusesWhatIsNotARegularFile) {
    std::vector<std::string> paths = {dir.string()};
#ifndef _WIN32
    if (fs::exists("/dev/zero")) paths.push_back("/dev/zero");
#endif
    for (const std::string& path : paths) {
        const BatchRun run = runBatch({"--load", path, "--steps", "1", "--quiet"}, dir);
        EXPECT_EQ(run.exitCode, 1) << path;
        EXPECT_NE(run.err.find("caloria: " + path + ": cannot load the state file: it is"), std::string::npos)
            << run.err;
        EXPECT_EQ(run.out.find("steps="), std::string::npos);
    }
}

TEST_F(BatchFailure, BinaryBytesAreEscapedInTheMessage) {
    const fs::path file = dir / "binary.dat";
    std::ofstream(file, std::ios::binary) << "2\n\x1b]0;title\x07\x1b[2J" << std::string(300, 'z');
    const BatchRun run = runBatch({"--load", file.string(), "--steps", "1", "--quiet"}, dir);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("\\x1b]0;title\\x07\\x1b[2Jzzz"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
    // The message names the file; what it quotes of the bytes is cut short.
    EXPECT_LT(run.err.size(), 150u + file.string().size()) << run.err;
}

#ifndef _WIN32
// A disk that fills up, as the process's file size limit gives it: the
// signal that comes with the limit is ignored, so writes fail as on a full
// disk.
TEST_F(BatchFailure, AFullDiskLeavesNoHalfFiles) {
    const fs::path out = dir / "out";
    const fs::path saved = dir / "State.dat";
    std::ofstream(saved) << "previous";
    // 1800 blocks: 0.9 or 1.8 MB as the shell counts them, below a 2.5 MB
    // snapshot and a 2.1 MB state file, above a 0.7 MB frame log.
    const BatchRun run = runBatch({"--population", "fixed", "--preset", "16", "--steps", "11", "--seed", "4", "--quiet",
                              "--frame-logs", "--snapshots", "--output", out.string(), "--save", saved.string()},
                             dir, "trap '' XFSZ; ulimit -f 1800; exec ");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("cannot write snapshot"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("cannot write state file"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("caloria-batch: 2 output files could not be written"), std::string::npos) << run.err;
    EXPECT_EQ(readFile(saved), "previous");
    EXPECT_FALSE(fs::exists(saved.string() + ".tmp"));
    // The frame logs are whole; the snapshots are gone, not cut.
    EXPECT_TRUE(fs::exists(out / "Screen#0.dat"));
    EXPECT_TRUE(fs::exists(out / "Screen#2.dat"));
    EXPECT_FALSE(fs::exists(out / "Screen#1.dat"));
    EXPECT_FALSE(fs::exists(out / "Screen#3.dat"));
}

// Snapshots on a small disk of its own (a tmpfs of 40 MB, when the tests may
// mount one): they stop before the free space falls below the floor (2 % of
// that disk), the run says why and fails, and the state file is still saved
// there. With --quiet the switch-off lines are not printed: standard output
// has the summary line alone, and standard error the tally.
TEST_F(BatchFailure, SnapshotsStopAtTheFreeSpaceFloor) {
    const fs::path disk = dir / "disk";
    fs::create_directories(disk);
    if (geteuid() != 0 ||
        std::system(("mount -t tmpfs -o size=40m caloria-test '" + disk.string() + "' 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "no tmpfs could be mounted";
    }
    struct Unmount {
        fs::path at;
        ~Unmount() { std::system(("umount '" + at.string() + "'").c_str()); }
    } unmount{disk};

    const fs::path saved = disk / "State.dat";
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "--quiet" : "lines on the console");
        fs::remove_all(disk / "out");
        fs::remove(saved);
        std::vector<std::string> arguments = {"--population", "fixed", "--steps", "200", "--seed", "1", "--snapshots",
                                              "--output", (disk / "out").string(), "--save", saved.string()};
        if (quiet) arguments.push_back("--quiet");
        const BatchRun run = runBatch(arguments, dir);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        if (quiet) {
            EXPECT_EQ(run.out.rfind("steps=200 balls=60 ", 0), 0u) << run.out;
            EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
            EXPECT_EQ(run.err.find("is FALSE"), std::string::npos) << run.err;
        } else {
            EXPECT_NE(run.out.find("screenFlag is FALSE\nSnapshots switched off: "), std::string::npos) << run.out;
        }
        EXPECT_NE(run.err.find("caloria-batch: 1 output file skipped for want of disk space"), std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("could not be written"), std::string::npos) << run.err;
        // Whole snapshots, numbered without a gap, up to the floor: one more
        // would have crossed it.
        constexpr uintmax_t snapshotBytes = 2'542'454;
        int written = 0;
        for (const auto& entry : fs::directory_iterator(disk / "out")) {
            EXPECT_EQ(fs::file_size(entry.path()), snapshotBytes) << entry.path();
            ++written;
        }
        EXPECT_GE(written, 10);
        EXPECT_TRUE(fs::exists(disk / "out" / ("Screen#" + std::to_string(written - 1) + ".dat")));
        EXPECT_GT(fs::file_size(saved), 0u);
        const fs::space_info space = fs::space(disk);
        const uintmax_t floor = space.capacity / 50;
        EXPECT_GE(space.available + fs::file_size(saved), floor);
        EXPECT_LT(space.available + fs::file_size(saved), floor + snapshotBytes);
    }
}

TEST_F(BatchFailure, AReportThatDoesNotFitIsNotLeftHalfWritten) {
    // The page with the room's picture is near a megabyte; the limit lets
    // through the statistics file beside it.
    const fs::path report = dir / "report.html", stats = dir / "stats.csv";
    const BatchRun run = runBatch({"--population", "random", "--count", "300", "--steps", "30", "--seed", "2", "--quiet",
                                   "--stats", stats.string(), "--report", report.string()},
                                  dir, "trap '' XFSZ; ulimit -f 400; exec ");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("cannot write report " + report.string()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("caloria-batch: 1 output file could not be written"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(report));
    EXPECT_TRUE(fs::exists(stats));
}
#endif

}  // namespace
