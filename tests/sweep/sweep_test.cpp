#include "tools/sweep/sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "tests/support/files.h"

namespace caloria::sweep {
namespace {

namespace fs = std::filesystem;

using test::occurrences;

TEST(SweepLists, NumbersMustReadWholeAsFiniteNumbers) {
    std::vector<double> v;
    ASSERT_TRUE(parseNumberList("1.2,1.275,1.35", v));
    EXPECT_EQ(v, (std::vector<double>{1.2, 1.275, 1.35}));
    ASSERT_TRUE(parseNumberList("-2e-3", v));
    EXPECT_EQ(v, std::vector<double>{-2e-3});
    for (const char* bad : {"", "1,,2", "1,", "1;rm -rf /", "$(touch x)", "1 ", " 1", "nan", "inf", "1e999", "0x10",
                            "1.2'", "`id`"}) {
        EXPECT_FALSE(parseNumberList(bad, v)) << bad;
    }
}

TEST(SweepLists, SeedsAndRanges) {
    std::vector<uint32_t> s;
    ASSERT_TRUE(parseSeedList("1-5", s));
    EXPECT_EQ(s, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    ASSERT_TRUE(parseSeedList("9,1-2,4294967295", s));
    EXPECT_EQ(s, (std::vector<uint32_t>{9, 1, 2, 4294967295u}));
    for (const char* bad : {"", "5-1", "-1", "1-", "4294967296", "1.5", "1-2-3", "0-2000000", "a"}) {
        EXPECT_FALSE(parseSeedList(bad, s)) << bad;
    }
}

TEST(SweepOptions, TheGridAndItsMistakes) {
    SweepOptions o;
    std::string error;
    ASSERT_TRUE(parseSweepOptions({"--added-heat", "1.2,1.35", "--buoyancy", "1,1.5,2", "--seeds", "1-2", "--steps",
                                   "300", "--population", "mixed"},
                                  o, error))
        << error;
    ASSERT_EQ(o.parameters.size(), 2u);
    EXPECT_EQ(o.parameters[0].column, "added_heat");
    EXPECT_EQ(o.parameters[1].column, "buoyancy");

    const std::vector<std::vector<std::string>> bad = {
        {"--steps", "10"},                                                          // no population
        {"--population", "mixed"},                                                  // no steps
        {"--population", "hot", "--steps", "10"},                                   // unknown population
        {"--population", "mixed", "--steps", "10", "--conduction", "0.99;ls"},      // not a number
        {"--population", "mixed", "--steps", "10", "--average-from", "11"},         // past the end
        {"--population", "mixed", "--steps", "10", "--slurm", "--sshloginfile", "h"},
        {"--population", "mixed", "--steps", "10", "--frobnicate"},
        {"--population", "mixed", "--steps"},
        // A line end would split a line of the command file in two.
        {"--population", "mixed", "--steps", "10", "--output", "a\ntouch /tmp/x"},
        {"--population", "mixed", "--steps", "10", "--batch", "b\rc"},
    };
    for (const auto& arguments : bad) {
        SweepOptions rejected;
        EXPECT_FALSE(parseSweepOptions(arguments, rejected, error)) << arguments.back();
        EXPECT_FALSE(error.empty());
    }
}

TEST(SweepGrid, EveryCombinationWithTheSeedsTurningFastest) {
    SweepOptions o;
    std::string error;
    ASSERT_TRUE(parseSweepOptions({"--added-heat", "1.2,1.35", "--buoyancy", "1,2,3", "--seeds", "7-8", "--steps",
                                   "100", "--population", "random"},
                                  o, error));
    const std::vector<GridRun> runs = expandGrid(o, "/data/sweep");
    ASSERT_EQ(runs.size(), 12u);
    EXPECT_EQ(runs[0].values, (std::vector<double>{1.2, 1.0}));
    EXPECT_EQ(runs[0].seed, 7u);
    EXPECT_EQ(runs[1].values, (std::vector<double>{1.2, 1.0}));
    EXPECT_EQ(runs[1].seed, 8u);
    EXPECT_EQ(runs[2].values, (std::vector<double>{1.2, 2.0}));
    EXPECT_EQ(runs[11].values, (std::vector<double>{1.35, 3.0}));
    EXPECT_EQ(runs[11].index, 12);
    EXPECT_EQ(fs::path(runs[11].folder).filename(), "run-0012");

    SweepOptions plain;
    ASSERT_TRUE(parseSweepOptions({"--steps", "5", "--population", "fixed"}, plain, error));
    EXPECT_EQ(expandGrid(plain, "x").size(), 1u);  // one seed, nothing varied
}

#ifndef _WIN32
// What a POSIX shell makes of the quoted word.
std::string throughShell(const std::string& quoted) {
    const std::string command = "printf '%s' " + quoted;
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

TEST(SweepQuoting, AShellGetsEveryWordBackAsItWas) {
    for (const std::string word : {"plain", "with space", "it's", "''", "$(touch /tmp/x)", "`id`", "a;b|c&d>e",
                                   "back\\slash", "new\nline", "*?[", "\"double\"", ""}) {
        EXPECT_EQ(throughShell(shellQuote(word)), word) << word;
    }
}
#endif

TEST(SweepCommands, OneLinePerRunWithItsOwnFiles) {
    SweepOptions o;
    std::string error;
    ASSERT_TRUE(parseSweepOptions({"--conduction", "0.99", "--steps", "200", "--population", "mixed", "--no-draw",
                                   "--reports"},
                                  o, error));
    o.batch = "/opt/it's here/caloria-batch";
    const std::vector<GridRun> runs = expandGrid(o, "/tmp/a sweep");
    const std::vector<std::string> args = batchArguments(o, runs[0]);
    const fs::path run = fs::path("/tmp/a sweep") / "run-0001";
    auto in = [&](const char* file) { return (run / file).string(); };
    const std::vector<std::string> expected = {"/opt/it's here/caloria-batch", "--population", "mixed", "--seed", "1",
                                               "--steps", "200", "--conduction", "0.99", "--stats", in("stats.csv"),
                                               "--profile", in("profile.csv"), "--field", in("field.csv"),
                                               "--report", in("report.html"), "--no-draw", "--quiet"};
    EXPECT_EQ(args, expected);
    const std::string line = commandLine(o, runs[0]);
    EXPECT_NE(line.find("'/opt/it'\\''s here/caloria-batch'"), std::string::npos) << line;
    EXPECT_NE(line.find(">'" + in("batch.log") + "' 2>&1"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);

    const std::string manifest = manifestCsv(o, runs);
    EXPECT_EQ(manifest, "run,folder,steps,average_from,seed,conduction\nrun-0001,run-0001,200,100,1,0.99\n");
    const std::string script = slurmScript("/tmp/a sweep/commands.txt", "/tmp/a sweep", 12);
    EXPECT_NE(script.find("#SBATCH --array=1-12\n"), std::string::npos);
    EXPECT_NE(script.find("sed -n \"${SLURM_ARRAY_TASK_ID}p\" '/tmp/a sweep/commands.txt'"), std::string::npos);
}

class SweepCollect : public ::testing::Test {
protected:
    void SetUp() override {
        scratch = std::make_unique<test::ScratchFolder>("sweep");
        dir = scratch->path();
        fs::create_directories(dir / "run-0001");
        fs::create_directories(dir / "run-0002");
        test::writeFile(dir / "runs.csv",
                        "run,folder,steps,average_from,seed,added_heat\n"
                        "run-0001,run-0001,20,10,1,1.2\n"
                        "run-0002,run-0002,20,10,1,1.35\n"
                        "run-0003,run-0003,20,10,2,1.35\n");
        // Samples at 0, 10 and 20: the window holds the last two. An empty
        // field is a value that is not a number.
        test::writeFile(dir / "run-0001" / "stats.csv",
                        "step,time,t_mean,circulation\n0,0,99,99\n10,1,20,\n20,2,22,4\n");
        test::writeFile(dir / "run-0002" / "stats.csv",
                        "step,time,t_mean,circulation\r\n0,0,99,99\r\n10,1,30,1\r\n20,2,31,3\r\n");
    }
    std::unique_ptr<test::ScratchFolder> scratch;
    fs::path dir;
};

TEST_F(SweepCollect, MeansOverTheWindowOneRowPerRun) {
    Summary summary;
    std::string error;
    ASSERT_TRUE(collectSummary(dir.string(), summary, error)) << error;
    EXPECT_EQ(summary.parameters, (std::vector<std::string>{"seed", "added_heat"}));
    EXPECT_EQ(summary.measures, (std::vector<std::string>{"time", "t_mean", "circulation"}));
    ASSERT_EQ(summary.rows.size(), 3u);
    EXPECT_EQ(summaryCsv(summary),
              "run,seed,added_heat,samples,time,t_mean,circulation\n"
              "run-0001,1,1.2,2,1.5,21,4\n"
              "run-0002,1,1.35,2,1.5,30.5,2\n"
              "run-0003,2,1.35,0,,,\n");
    // One chart per measure (the time aside) against the one parameter that
    // varied.
    const std::string page = summaryHtml(summary);
    EXPECT_EQ(occurrences(page, "<svg "), 2u);
    EXPECT_NE(page.find("<h2>Against added_heat</h2>"), std::string::npos);
    EXPECT_NE(page.find("<title>circulation</title>"), std::string::npos);
    EXPECT_EQ(page.find("nan"), std::string::npos);

    // Written, with the missing run counted as a failure.
    EXPECT_EQ(collect(dir.string()), 1);
    EXPECT_EQ(test::readTextFile(dir / "summary.csv"), summaryCsv(summary));
    EXPECT_TRUE(fs::exists(dir / "sweep.html"));
}

TEST_F(SweepCollect, ARunTableNamingFoldersElsewhereIsRefused) {
    for (const char* folder : {"../run-0001", "/etc", "a/b", "..", "C:x"}) {
        test::writeFile(dir / "runs.csv", std::string("run,folder,steps,average_from,seed\nrun-0001,") + folder +
                                              ",20,10,1\n");
        Summary summary;
        std::string error;
        EXPECT_FALSE(collectSummary(dir.string(), summary, error)) << folder;
        EXPECT_NE(error.find("outside the sweep"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace caloria::sweep
