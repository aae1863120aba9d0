/*
 * Checks a parameter-sweep tool from its command line to its collected results. Option texts
 * become a grid of runs, each run becomes a shell line and a row of the run table, and the lines
 * can be shared out among Slurm job arrays. Where quoting or exit statuses matter, the text is
 * handed to a real shell and judged by what it did. Collection is tested on folders written by
 * hand, through the summary, the CSV, the HTML page and the console. The collecting tests start
 * from one fixture with a run in each state, and some overwrite parts of it.
 */
#include "tools/sweep/sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "tests/support/files.h"

namespace caloria::sweep {
namespace {

namespace fs = std::filesystem;

using test::occurrences;

// Each item has to be a plain number from its first character to its last, so shell text, blanks,
// hexadecimal and empty items are all refused. 1e999 reads as a number but overflows to infinity,
// and is refused like "inf".
TEST(SweepLists, NumbersMustReadWholeAsFiniteNumbers) {
    std::vector<double> v;
    ASSERT_TRUE(parseNumberList("1.2,1.275,1.35", v));
    EXPECT_EQ(v, (std::vector<double>{1.2, 1.275, 1.35}));
    // The vector still holds three values from the call before, so equality with a single value
    // shows that a successful parse replaces the list instead of adding to it.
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
    // Ranges open in place and nothing is sorted: "9,1-2" gives 9, 1, 2. The last item is the
    // largest value 32 bits can hold; the refused 4294967296 is one more, which a careless cast
    // would turn into seed 0.
    ASSERT_TRUE(parseSeedList("9,1-2,4294967295", s));
    EXPECT_EQ(s, (std::vector<uint32_t>{9, 1, 2, 4294967295u}));
    // Both ends of "0-2000000" would fit a seed, yet the range is refused, so the length of a
    // range is bounded as well as its ends. A range that runs downwards is an error, not an empty
    // list.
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
    // Just the factors named on the command line become parameters, so the count is two here
    // however many the tool knows.
    ASSERT_EQ(o.parameters.size(), 2u);
    EXPECT_EQ(o.parameters[0].column, "added_heat");
    EXPECT_EQ(o.parameters[1].column, "buoyancy");
    EXPECT_EQ(o.seeds, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(o.cpusPerTask(), 2);  // drawing takes a second core

    // The grid follows the order of the command line, not of the help.
    SweepOptions reversed;
    // An option's value may be the next argument or follow an equals sign. A factor given a single
    // value, as --added-heat=1.2 is, still counts as a parameter and later gets its own column in
    // the run table.
    ASSERT_TRUE(parseSweepOptions({"--buoyancy", "1,2", "--population", "mixed", "--added-heat=1.2", "--steps", "5",
                                   "--no-draw", "--slurm", "--time-limit", "1-02:30", "--partition", "short,long",
                                   "--throttle", "4", "--array-limit", "50"},
                                  reversed, error))
        << error;
    ASSERT_EQ(reversed.parameters.size(), 2u);
    EXPECT_EQ(reversed.parameters[0].column, "buoyancy");
    EXPECT_EQ(reversed.parameters[1].column, "added_heat");
    EXPECT_EQ(reversed.cpusPerTask(), 1);
    EXPECT_EQ(reversed.timeLimit, "1-02:30");
    EXPECT_EQ(reversed.partition, "short,long");
    EXPECT_EQ(reversed.throttle, 4);
    EXPECT_EQ(reversed.arrayLimit, 50);

    // Apart from the collect lines, which want exactly one folder, the entries mostly hold a valid
    // population and step count plus one mistake, so that the mistake itself is what gets them
    // refused. Keep new entries like that, or they may fail for another reason.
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
        // The job arrays' requests go with --slurm and are checked.
        {"--population", "mixed", "--steps", "10", "--time-limit", "10"},
        {"--population", "mixed", "--steps", "10", "--slurm", "--time-limit", "10;id"},
        {"--population", "mixed", "--steps", "10", "--slurm", "--time-limit", "1:2:3:4"},
        {"--population", "mixed", "--steps", "10", "--slurm", "--partition", "a b"},
        {"--population", "mixed", "--steps", "10", "--slurm", "--partition", "$(id)"},
        {"--population", "mixed", "--steps", "10", "--slurm", "--cpus-per-run", "0"},
        {"--population", "mixed", "--steps", "10", "--slurm", "--throttle", "0"},
        {"--population", "mixed", "--steps", "10", "--slurm", "--array-limit", "0"},
        {"--population", "mixed", "--steps", "10", "--seeds", "2-1"},
        {"collect"},
        {"collect", "a", "b"},
    };
    for (const auto& arguments : bad) {
        // A fresh object for each line keeps values from one refused line from completing the
        // next.
        SweepOptions rejected;
        EXPECT_FALSE(parseSweepOptions(arguments, rejected, error)) << arguments.back();
        EXPECT_FALSE(error.empty());
    }
}

TEST(SweepOptions, HelpVersionAndCollect) {
    // The text argument has two uses: the help or version when the result is Parsed::printed, and
    // the complaint when it is Parsed::usage. The command is read only after Parsed::go.
    Command command;
    std::string text;
    ASSERT_EQ(parseCommandLine({"--help"}, command, text), Parsed::printed);
    for (const char* group : {"Population:", "Grid:", "Runs:", "GNU parallel:", "Slurm:", "--cpus-per-run",
                              "--time-limit", "--partition", "--throttle", "--array-limit", "collect", "Exit status"}) {
        EXPECT_NE(text.find(group), std::string::npos) << group;
    }
    ASSERT_EQ(parseCommandLine({"--version"}, command, text), Parsed::printed);
    // rfind with position 0 can match only at the start, so this tests a prefix. The same idiom is
    // used on the problem lines further down.
    EXPECT_EQ(text.rfind("caloria-sweep ", 0), 0u) << text;
    ASSERT_EQ(parseCommandLine({"collect", "a sweep"}, command, text), Parsed::go) << text;
    EXPECT_EQ(command.kind, Command::Kind::collect);
    EXPECT_EQ(command.collectFolder, "a sweep");
    // The word "run" may stand in front of the sweep options; the earlier tests leave it out.
    ASSERT_EQ(parseCommandLine({"run", "--population", "fixed", "--steps", "3"}, command, text), Parsed::go) << text;
    EXPECT_EQ(command.kind, Command::Kind::run);
    EXPECT_EQ(parseCommandLine({"--population", "fixed", "--steps", "3", "--frobnicate"}, command, text), Parsed::usage);
    EXPECT_NE(text.find("--frobnicate"), std::string::npos) << text;
}

TEST(SweepOptions, SlurmTimes) {
    // Without days, one to three fields parted by colons are accepted. After "days-" there must be
    // at least one field and again at most three, so "1-" and "1-1:1:1:1" both fail.
    for (const char* good : {"30", "30:00", "2:00:00", "1-0", "1-12:00", "1-12:00:00"}) EXPECT_TRUE(isSlurmTime(good)) << good;
    for (const char* bad : {"", "1:2:3:4", "1-", "-1", "1h", "1 0", "1-2-3", "1:2;id", "1-1:1:1:1"}) {
        EXPECT_FALSE(isSlurmTime(bad)) << bad;
    }
}

TEST(SweepGrid, EveryCombinationWithTheSeedsTurningFastest) {
    SweepOptions o;
    std::string error;
    ASSERT_TRUE(parseSweepOptions({"--added-heat", "1.2,1.35", "--buoyancy", "1,2,3", "--seeds", "7-8", "--steps",
                                   "100", "--population", "random"},
                                  o, error));
    // Two heats, three buoyancies and two seeds give 12 runs. The first factor turns slowest:
    // position 11 is 1*6 + 2*2 + 1, so the second heat, the third buoyancy and the second seed.
    const std::vector<GridRun> runs = expandGrid(o, "/data/sweep");
    ASSERT_EQ(runs.size(), 12u);
    EXPECT_EQ(runs[0].values, (std::vector<double>{1.2, 1.0}));
    EXPECT_EQ(runs[0].seed, 7u);
    EXPECT_EQ(runs[1].values, (std::vector<double>{1.2, 1.0}));
    EXPECT_EQ(runs[1].seed, 8u);
    EXPECT_EQ(runs[2].values, (std::vector<double>{1.2, 2.0}));
    EXPECT_EQ(runs[11].values, (std::vector<double>{1.35, 3.0}));
    // The index counts from 1 while the vector counts from 0, and the folder name carries the
    // index padded to four digits.
    EXPECT_EQ(runs[11].index, 12);
    EXPECT_EQ(fs::path(runs[11].folder).filename(), "run-0012");

    SweepOptions plain;
    ASSERT_TRUE(parseSweepOptions({"--steps", "5", "--population", "fixed"}, plain, error));
    EXPECT_EQ(expandGrid(plain, "x").size(), 1u);  // one seed, nothing varied
}

#ifndef _WIN32
// What a POSIX shell makes of the quoted word.
std::string throughShell(const std::string& quoted) {
    // printf '%s' adds no line end and leaves backslashes in its argument alone, so whatever
    // differs in the output comes from the quoting.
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
    // A word that the shell expanded, split or ran would come back changed. The apostrophe cases
    // matter most, since an apostrophe would end a single-quoted word.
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
    // The arguments are the bare words, without shell quoting; that is added only when commandLine
    // joins them. Checking both forms shows which step an error comes from.
    const std::vector<std::string> args = batchArguments(o, runs[0]);
    const fs::path run = fs::path("/tmp/a sweep") / "run-0001";
    auto in = [&](const char* file) { return (run / file).string(); };
    // Of the factors only the varied one, conduction, is passed on. The output paths lie in the
    // run's own folder, so runs working at the same time do not write over each other, and the
    // report is asked for because of --reports.
    const std::vector<std::string> expected = {"/opt/it's here/caloria-batch", "--population", "mixed", "--seed", "1",
                                               "--steps", "200", "--conduction", "0.99", "--stats", in("stats.csv"),
                                               "--profile", in("profile.csv"), "--field", in("field.csv"),
                                               "--report", in("report.html"), "--no-draw", "--quiet"};
    EXPECT_EQ(args, expected);
    const std::string line = commandLine(o, runs[0]);
    // An apostrophe inside single quotes is written by closing the quote, adding an escaped
    // apostrophe and opening the quote again: it's becomes 'it'\''s'.
    EXPECT_NE(line.find("'/opt/it'\\''s here/caloria-batch'"), std::string::npos) << line;
    EXPECT_NE(line.find(">'" + in("batch.log") + "' 2>&1"), std::string::npos) << line;
    // A run has to stay on one line, because a Slurm task finds its run by line number in the
    // command file.
    EXPECT_EQ(line.find('\n'), std::string::npos);

    const std::string manifest = manifestCsv(o, runs);
    // No --average-from was given, so the averaging window starts at 100, half of the 200 steps.
    // The folder column holds the name inside the sweep, unlike GridRun's folder, which is the
    // whole path.
    EXPECT_EQ(manifest, "run,folder,steps,average_from,seed,conduction\nrun-0001,run-0001,200,100,1,0.99\n");
}

#ifndef _WIN32
// Runs text as a POSIX shell script (or with another interpreter) and
// gives its exit status; the environment as given in front.
int runScript(const fs::path& file, const std::string& text, const std::string& environment = "",
              const char* shell = "/bin/sh") {
    test::writeFile(file, text);
    // The environment is put in front as a shell assignment, so it holds for this one command and
    // does not leak into later tests.
    const std::string command = environment + " " + shell + " " + shellQuote(file.string()) + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // std::system gives a wait status, not an exit status, so it has to be decoded. A script ended
    // by a signal gives -1, which no exit status can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A stand-in for caloria-batch: writes the statistics it is given, and
// exits with the status in its environment.
const char* const fakeBatch =
    "#!/bin/sh\n"
    "while [ $# -gt 0 ]; do\n"
    "  if [ \"$1\" = --stats ]; then printf 'step,t_mean\\n0,1\\n10,2\\n' >\"$2\"; fi\n"
    "  shift\n"
    "done\n"
    "echo 'a line on the console'\n"
    "exit \"${FAKE_EXIT:-0}\"\n";

TEST(SweepCommands, ALineRemovesOldOutputsAndRecordsItsExitStatus) {
    test::ScratchFolder scratch("sweep-line");
    // The blanks, the apostrophe and the percent sign make every path in the line depend on
    // correct quoting, this time with a real shell running the whole line.
    const fs::path base = scratch.path() / "it's a %j sweep";
    fs::create_directories(base);
    test::writeFile(base / "batch", fakeBatch);
    // The line starts the fake directly as a program, so it needs the right to execute; without it
    // the shell would report 126 instead of the fake's status.
    fs::permissions(base / "batch", fs::perms::owner_all);
    SweepOptions o;
    std::string error;
    ASSERT_TRUE(parseSweepOptions({"--steps", "20", "--population", "mixed", "--reports"}, o, error)) << error;
    o.batch = (base / "batch").string();
    const GridRun run = expandGrid(o, base.string())[0];
    const fs::path folder = run.folder;

    struct Case {
        int exit;
        const char* status;
    };
    // All three runs use the same folder. The success after the failure shows that a recorded
    // "exit 3" does not stick, and the one before it that an old success cannot hide a failure.
    for (const Case c : {Case{0, "exit 0\n"}, Case{3, "exit 3\n"}, Case{0, "exit 0\n"}}) {
        // What an earlier sweep left: outputs that must not outlive this run.
        fs::create_directories(folder);
        for (const char* file : runOutputs) test::writeFile(folder / file, "old\n");
        // The line must pass on the batch's own exit status after recording it, since whatever
        // runs the line sees nothing else. If writing the status file came last and set the
        // result, a failed run would look like a success.
        EXPECT_EQ(runScript(scratch.path() / "line.sh", commandLine(o, run) + "\n",
                            "FAKE_EXIT=" + std::to_string(c.exit)),
                  c.exit);
        EXPECT_EQ(test::readTextFile(folder / statusFile), c.status);
        // Exactly one line after each of the three runs means that the log is started anew and not
        // appended to.
        EXPECT_EQ(test::readTextFile(folder / "batch.log"), "a line on the console\n");
        EXPECT_EQ(test::readTextFile(folder / "stats.csv"), "step,t_mean\n0,1\n10,2\n");
        // The fake writes no profile, field or report: the old ones are gone.
        for (const char* file : {"profile.csv", "field.csv", "report.html"}) EXPECT_FALSE(fs::exists(folder / file)) << file;
    }
}

TEST(SweepSlurm, PathsAsSbatchTakesThem) {
    struct Case {
        const char* folder;
        const char* written;
    };
    // In an output path sbatch replaces patterns such as %j, so a percent sign belonging to the
    // folder is doubled, while %A and %a in the file name stay as they are for Slurm to fill in. A
    // double quote gets a backslash because the path stands in double quotes.
    for (const Case c : {Case{"/plain", "\"/plain/slurm-%A_%a.log\""},
                         Case{"/a b/it's", "\"/a b/it's/slurm-%A_%a.log\""},
                         Case{"/x/%j/100%", "\"/x/%%j/100%%/slurm-%A_%a.log\""},
                         Case{"/q\"uote/#not a comment", "\"/q\\\"uote/#not a comment/slurm-%A_%a.log\""}}) {
        EXPECT_EQ(sbatchPath(c.folder, "slurm-%A_%a.log"), c.written) << c.folder;
    }
}

TEST(SweepSlurm, ScriptsAskWhatTheRunsNeedAndSplitPastTheArrayLimit) {
    SweepOptions o;
    std::string error;
    ASSERT_TRUE(parseSweepOptions({"--steps", "20", "--population", "mixed", "--seeds", "1-7", "--no-draw", "--slurm",
                                   "--time-limit", "0:30:00", "--partition", "short", "--throttle", "3",
                                   "--array-limit", "3"},
                                  o, error))
        << error;
    // Seven runs under a limit of 3 split into arrays of 3, 3 and 1. Their first members are
    // offsets from zero (0, 3, 6), while the file names count from 1.
    const std::vector<SlurmArray> arrays = slurmArrays(o, 7);
    ASSERT_EQ(arrays.size(), 3u);
    EXPECT_EQ(arrays[0].file, "sweep-1.slurm");
    EXPECT_EQ(arrays[2].file, "sweep-3.slurm");
    EXPECT_EQ(arrays[1].first, 3u);
    EXPECT_EQ(arrays[2].first, 6u);
    EXPECT_EQ(arrays[2].size, 1u);
    const std::string script = slurmScript(o, "/s/commands.txt", "/s/it's 100%", arrays[1], 7);
    // The second array still numbers its tasks 1-3, and first=3 moves them to runs 4-6. The %3
    // after the range is the throttle. The line ends are part of the search, so that first=3
    // cannot match first=30.
    for (const char* line : {"#SBATCH --array=1-3%3\n", "#SBATCH --cpus-per-task=1\n", "#SBATCH --time=0:30:00\n",
                             "#SBATCH --partition=short\n", "#SBATCH --output=\"/s/it's 100%%/slurm-%A_%a.log\"\n",
                             "first=3\n", "size=3\n"}) {
        EXPECT_NE(script.find(line), std::string::npos) << line << script;
    }
    // A grid that fits is one array, asking for two cores when it draws.
    SweepOptions drawing;
    ASSERT_TRUE(parseSweepOptions({"--steps", "20", "--population", "mixed", "--slurm"}, drawing, error)) << error;
    // No --array-limit was given, so these two checks pin the default: 1000 runs fit one array and
    // one more run needs a second.
    ASSERT_EQ(slurmArrays(drawing, 1000).size(), 1u);
    EXPECT_EQ(slurmArrays(drawing, 1001).size(), 2u);
    const std::string one = slurmScript(drawing, "/s/commands.txt", "/s", slurmArrays(drawing, 12)[0], 12);
    // The line end straight after 12 also shows that no throttle is written when none was asked
    // for.
    EXPECT_NE(one.find("#SBATCH --array=1-12\n"), std::string::npos) << one;
    EXPECT_NE(one.find("#SBATCH --cpus-per-task=2\n"), std::string::npos) << one;
    EXPECT_EQ(one.find("--time="), std::string::npos);
    EXPECT_EQ(one.find("--partition="), std::string::npos);
}

TEST(SweepSlurm, ATaskRunsItsLineAndATaskOutsideTheGridFails) {
    test::ScratchFolder scratch("sweep-task");
    const fs::path commands = scratch.path() / "it's commands.txt";
    std::string lines;
    // Each line overwrites the same file with its own number, so the file tells afterwards which
    // line ran.
    for (int i = 1; i <= 5; ++i) lines += "echo " + std::to_string(i) + " >" + shellQuote((scratch.path() / "ran").string()) + "\n";
    test::writeFile(commands, lines);
    SweepOptions o;
    o.arrayLimit = 2;
    const std::vector<SlurmArray> arrays = slurmArrays(o, 5);  // 1-2, 3-4, 5
    ASSERT_EQ(arrays.size(), 3u);
    const fs::path script = scratch.path() / "task.slurm";
    struct Case {
        size_t array;
        const char* task;
        int exit;
        const char* ran;  // the line it ran, empty when none
    };
    for (const Case c : {Case{0, "1", 0, "1\n"}, Case{0, "2", 0, "2\n"}, Case{1, "1", 0, "3\n"}, Case{2, "1", 0, "5\n"},
                         Case{0, "0", 1, ""}, Case{0, "3", 1, ""}, Case{2, "2", 1, ""}, Case{1, "x", 1, ""},
                         Case{1, "", 1, ""}}) {
        // Without this, a refused task would seem to have run the line of the case before. The
        // empty expectations rely on a missing file being read as empty text.
        fs::remove(scratch.path() / "ran");
        const std::string text = slurmScript(o, commands.string(), scratch.path().string(), arrays[c.array], 5);
        EXPECT_EQ(runScript(script, text, std::string("SLURM_ARRAY_TASK_ID=") + c.task, "bash"), c.exit)
            << "array " << c.array << " task " << c.task;
        EXPECT_EQ(test::readTextFile(scratch.path() / "ran"), c.ran) << "array " << c.array << " task " << c.task;
    }
}
#endif

// caloria-sweep's console, into files the test reads back.
class RecordedConsole {
public:
    // Mode w+b empties an old file, allows reading back what was written, and keeps line ends as
    // they are. Each new console on the same folder therefore starts with no output.
    explicit RecordedConsole(const fs::path& folder)
        : out_(std::fopen((folder / "console-out.txt").string().c_str(), "w+b")),
          err_(std::fopen((folder / "console-err.txt").string().c_str(), "w+b")),
          console_("caloria-sweep", out_, err_) {}
    ~RecordedConsole() {
        std::fclose(out_);
        std::fclose(err_);
    }
    // A copy would share the two streams, and both destructors would close them.
    RecordedConsole(const RecordedConsole&) = delete;
    RecordedConsole& operator=(const RecordedConsole&) = delete;

    ToolConsole& operator*() { return console_; }
    // All it printed so far: its lines, and its problems.
    std::string output() { return contents(out_); }
    std::string problems() { return contents(err_); }

private:
    static std::string contents(std::FILE* file) {
        // C requires a reposition between writing and reading on one stream, and rewind also
        // flushes what is still buffered. The seek to the end afterwards lets the console go on
        // printing behind the text already there.
        std::rewind(file);
        std::string text;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
        std::fseek(file, 0, SEEK_END);
        return text;
    }
    std::FILE* out_;
    std::FILE* err_;
    // Members are initialised in the order they are declared, so the console has to stay below the
    // two streams its constructor is given.
    ToolConsole console_;
};

// Holds a sweep of six runs whose averaging window starts at step 10: two successes, then one run
// each that is missing, failed, running, and finished without a sample in the window. Tests that
// need another sweep overwrite single files of it.
class SweepCollect : public ::testing::Test {
protected:
    void SetUp() override {
        scratch = std::make_unique<test::ScratchFolder>("sweep");
        dir = scratch->path();
        test::writeFile(dir / "runs.csv",
                        "run,folder,steps,average_from,seed,added_heat\n"
                        "run-0001,run-0001,20,10,1,1.2\n"
                        "run-0002,run-0002,20,10,1,1.35\n"
                        "run-0003,run-0003,20,10,2,1.35\n"
                        "run-0004,run-0004,20,10,1,3\n"
                        "run-0005,run-0005,20,10,2,3\n"
                        "run-0006,run-0006,20,10,1,4\n");
        for (const char* run : {"run-0001", "run-0002", "run-0004", "run-0005", "run-0006"}) fs::create_directories(dir / run);
        // Samples at 0, 10 and 20: the window holds the last two. An empty
        // field is a value that is not a number.
        test::writeFile(dir / "run-0001" / "stats.csv",
                        "step,time,t_mean,circulation\n0,0,99,99\n10,1,20,\n20,2,22,4\n");
        test::writeFile(dir / "run-0001" / statusFile, "exit 0\n");
        // Line ends of CR LF, here and in the status file, have to read the same as plain LF;
        // otherwise the last column's name or the exit status would carry a stray character.
        test::writeFile(dir / "run-0002" / "stats.csv",
                        "step,time,t_mean,circulation\r\n0,0,99,99\r\n10,1,30,1\r\n20,2,31,3\r\n");
        test::writeFile(dir / "run-0002" / statusFile, "exit 0\r\n");
        // run-0003 never started. run-0004 failed, beside statistics that
        // are not its own; run-0005 is running; run-0006 ended before its
        // window.
        test::writeFile(dir / "run-0004" / "stats.csv", "step,time,t_mean,circulation\n10,1,5,5\n");
        test::writeFile(dir / "run-0004" / statusFile, "exit 2\n");
        test::writeFile(dir / "run-0005" / statusFile, "running\n");
        test::writeFile(dir / "run-0006" / "stats.csv", "step,time,t_mean,circulation\n0,0,5,5\n");
        test::writeFile(dir / "run-0006" / statusFile, "exit 0\n");
    }
    std::unique_ptr<test::ScratchFolder> scratch;
    fs::path dir;
};

TEST_F(SweepCollect, MeansOfTheSuccessesAndEveryOtherRunMarked) {
    const IoOutcome<Summary> collected = collectSummary(dir.string());
    ASSERT_TRUE(collected.ok) << collected.message;
    const Summary& summary = collected.value;
    EXPECT_EQ(summary.parameters, (std::vector<std::string>{"seed", "added_heat"}));
    EXPECT_EQ(summary.measures, (std::vector<std::string>{"time", "t_mean", "circulation"}));
    ASSERT_EQ(summary.rows.size(), 6u);
    // For run-0001, t_mean is (20 + 22) / 2 = 21; with step 0 included it would be 47. Its
    // circulation is 4, the mean of the one number there, while samples still counts both rows.
    // Runs without a success leave their means empty, and exit_code too when no status was
    // recorded.
    EXPECT_EQ(summaryCsv(summary),
              "run,status,exit_code,seed,added_heat,samples,time,t_mean,circulation\n"
              "run-0001,ok,0,1,1.2,2,1.5,21,4\n"
              "run-0002,ok,0,1,1.35,2,1.5,30.5,2\n"
              "run-0003,missing,,2,1.35,0,,,\n"
              "run-0004,failed,2,1,3,0,,,\n"
              "run-0005,running,,2,3,0,,,\n"
              "run-0006,no-statistics,0,1,4,0,,,\n");
    const std::vector<std::string> lines = problems(summary, dir.string());
    ASSERT_EQ(lines.size(), 4u);
    const std::pair<const char*, const char*> named[] = {{"run-0003 (seed=2, added_heat=1.35)", "has not started"},
                                                         {"run-0004 (seed=1, added_heat=3)", "exit status 2"},
                                                         {"run-0005 (seed=2, added_heat=3)", "still running"},
                                                         {"run-0006 (seed=1, added_heat=4)", "no statistics"}};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].rfind(named[i].first, 0), 0u) << lines[i];
        EXPECT_NE(lines[i].find(named[i].second), std::string::npos) << lines[i];
    }
    // The page lists the runs that are not a success, names the measure
    // that is the same in every successful run (the time) instead of
    // charting it, and charts the other two against the one varied factor.
    const std::string page = summaryHtml(summary);
    // Means that do not exist must be left out of the page, not printed as the text of a NaN.
    EXPECT_EQ(page.find("nan"), std::string::npos);
    const size_t failedTable = page.find("<h2>Runs that are not a success</h2>");
    ASSERT_NE(failedTable, std::string::npos);
    for (const char* run : {"run-0003", "run-0004", "run-0005", "run-0006"}) {
        EXPECT_NE(page.find(std::string("<td>") + run + "</td>", failedTable), std::string::npos) << run;
    }
    // A success is not listed by name in any table cell, so the table of the other runs stays
    // short.
    EXPECT_EQ(page.find("<td>run-0001</td>"), std::string::npos);
    EXPECT_NE(page.find("<tr><th>time (s)</th><td class=\"n\">1.5</td>"), std::string::npos);
    // Two measures times one varied factor makes two charts. The seed changes as well but counts
    // as repetition, not as a factor.
    EXPECT_EQ(occurrences(page, "<svg "), 2u);
    EXPECT_NE(page.find("<h2>Against added_heat</h2>"), std::string::npos);
    EXPECT_NE(page.find("t_mean (°C)"), std::string::npos);

    // Written, with the runs that are not a success failing the collection:
    // the count on the console's lines, each of those runs a problem of its
    // own under the program's name, then their tally.
    RecordedConsole console(scratch->path());
    // The exit status is 1 although both files are written: what succeeded is kept, and a calling
    // script still learns that the sweep is incomplete.
    EXPECT_EQ(collect(dir.string(), *console), 1);
    EXPECT_EQ(test::readTextFile(dir / "summary.csv"), summaryCsv(summary));
    EXPECT_TRUE(fs::exists(dir / "sweep.html"));
    const std::string csv = (dir / "summary.csv").string();
    EXPECT_EQ(console.output(),
              "2 of 6 runs collected into " + csv + " and " + (dir / "sweep.html").string() + "\n");
    std::string expected;
    for (const std::string& line : lines) expected += "caloria-sweep: " + line + "\n";
    expected += "caloria-sweep: 4 of 6 runs are not a success (marked in the status column of " + csv + ")\n";
    EXPECT_EQ(console.problems(), expected);
}

TEST_F(SweepCollect, EveryRunASuccessCollectsWithExitZero) {
    // The folders of the other runs are still there, failed one included. Exit status 0 shows that
    // the run table decides what belongs to the sweep, not the folders found.
    test::writeFile(dir / "runs.csv",
                    "run,folder,steps,average_from,seed,added_heat\n"
                    "run-0001,run-0001,20,10,1,1.2\n"
                    "run-0002,run-0002,20,10,1,1.35\n");
    {
        RecordedConsole console(scratch->path());
        EXPECT_EQ(collect(dir.string(), *console), 0);
        EXPECT_EQ(console.problems(), "");
    }
    // A status written halfway, or of another kind, is not a success.
    for (const char* status : {"", "exit", "exit -1", "exit 0 1", "done"}) {
        // Only "exit" and one number that is not negative counts as finished. Anything else is
        // taken as still running, since a status caught halfway through being written looks the
        // same.
        test::writeFile(dir / "run-0002" / statusFile, status);
        RecordedConsole console(scratch->path());
        EXPECT_EQ(collect(dir.string(), *console), 1) << status;
        EXPECT_EQ(console.problems().rfind("caloria-sweep: run-0002 (seed=1, added_heat=1.35) is still running", 0), 0u)
            << status;
        EXPECT_NE(test::readTextFile(dir / "summary.csv").find("run-0002,running,"), std::string::npos) << status;
    }
}

TEST(SweepPage, TwoFactorsGiveColouredDotsTheSpreadOverSeedsAndMaps) {
    Summary summary;
    summary.parameters = {"seed", "added_heat", "buoyancy"};
    summary.measures = {"t_mean", "contacts", "balls"};
    summary.settings = {{"population", "random"}, {"seeds", "1-2"}};
    int n = 0;
    for (const double heat : {1.2, 1.35}) {
        for (const double buoyancy : {1.0, 2.0}) {
            for (const double seed : {1.0, 2.0}) {
                Summary::Row row;
                // The counter goes up before the means are worked out, so n runs from 1 to 8 there
                // and contacts differs between runs by less than 1e-12 in 1000.
                row.run = "run-" + std::to_string(++n);
                row.state = RunState::ok;
                row.exitCode = 0;
                row.parameters = {seed, heat, buoyancy};
                row.samples = 5;
                // t_mean: 20 + 10 (heat - 1.2) + buoyancy, seed 2 one higher;
                // contacts apart only in the last digits.
                row.means = {20.0 + 10.0 * (heat - 1.2) + buoyancy + (seed - 1.0), 1000.0 + n * 1e-13, 500.0};
                summary.rows.push_back(row);
            }
        }
    }
    const std::string page = summaryHtml(summary);
    // The settings and the varied factors at the top.
    EXPECT_NE(page.find("<tr><th>population</th><td>random</td></tr>"), std::string::npos);
    EXPECT_NE(page.find("<tr><th>buoyancy</th><td>varied: 1, 2</td></tr>"), std::string::npos);
    // Constant and rounding noise named, not charted: t_mean against each factor.
    EXPECT_NE(page.find("<tr><th>balls</th><td class=\"n\">500</td>"), std::string::npos);
    EXPECT_NE(page.find("<tr><th>contacts (°C over balls)</th><td class=\"n\">1000</td><td>differs only in the last digits"),
              std::string::npos);
    // One measure is left to chart, t_mean, against two factors. Charting the constant or the
    // noisy measure as well would raise the count.
    EXPECT_EQ(occurrences(page, "<svg "), 2u);
    EXPECT_EQ(page.find("Runs that are not a success"), std::string::npos);
    // The dots against one factor are told apart by the other.
    const size_t againstHeat = page.find("<h2>Against added_heat</h2>");
    const size_t againstBuoyancy = page.find("<h2>Against buoyancy</h2>");
    ASSERT_NE(againstHeat, std::string::npos);
    ASSERT_NE(againstBuoyancy, std::string::npos);
    // The search is cut down to the section between the two headings, because the same label could
    // appear elsewhere on the page.
    EXPECT_NE(page.substr(againstHeat, againstBuoyancy - againstHeat).find("buoyancy 2"), std::string::npos);
    EXPECT_NE(page.find("added_heat 1.35", againstBuoyancy), std::string::npos);
    // Mean ± standard deviation over the two seeds (21 and 22 at 1.2, 1).
    EXPECT_NE(page.find("<td class=\"n\">21.5 ± 0.7071</td>"), std::string::npos) << page;
    // The map: buoyancy down (highest first), heat across; the lowest cell
    // blue, the highest red.
    const size_t map = page.find("<caption>t_mean (°C)</caption>");
    ASSERT_NE(map, std::string::npos);
    const std::string table = page.substr(map, page.find("</table>", map) - map);
    EXPECT_LT(table.find("<th>2</th>"), table.find("<th>1</th><td"));
    // The cells are means over the seeds: 21.5 at heat 1.2 and buoyancy 1, and 20 + 1.5 + 2 + 0.5
    // = 24 at heat 1.35 and buoyancy 2. These two are the ends of the colour scale.
    EXPECT_NE(table.find("background: #3b4cc0; color: #fff\">21.5</td>"), std::string::npos) << table;
    EXPECT_NE(table.find("background: #b40426; color: #fff\">24</td>"), std::string::npos) << table;
}

TEST_F(SweepCollect, ARunTableNamingFoldersElsewhereIsRefused) {
    // A folder must be a single plain name inside the sweep, so a path upwards, an absolute path,
    // a nested path and a drive prefix are each refused, the last on every platform.
    for (const char* folder : {"../run-0001", "/etc", "a/b", "..", "C:x"}) {
        test::writeFile(dir / "runs.csv", std::string("run,folder,steps,average_from,seed\nrun-0001,") + folder +
                                              ",20,10,1\n");
        const IoOutcome<Summary> collected = collectSummary(dir.string());
        EXPECT_FALSE(collected.ok) << folder;
        // One bad row refuses the whole table instead of being skipped, and the message counts
        // rows from 1 without the header.
        EXPECT_EQ(collected.message, "row 1 of the run table names a folder outside the sweep");
        // collect says so under the program's name, and writes nothing.
        RecordedConsole console(scratch->path());
        EXPECT_EQ(collect(dir.string(), *console), 1);
        EXPECT_EQ(console.problems(), "caloria-sweep: row 1 of the run table names a folder outside the sweep\n");
        // The fixture writes no summary, so a file found here could only come from collect going
        // on after the refusal.
        EXPECT_FALSE(fs::exists(dir / "summary.csv"));
    }
}

}  // namespace
}  // namespace caloria::sweep
