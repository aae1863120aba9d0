// The progress line of caloria-batch: its text, when it is shown, and, on a
// pseudo-terminal, what a person sees.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tools/batch/progress.h"

#ifndef _WIN32
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace caloria {
namespace {

TEST(Progress, Text) {
    struct Case {
        long long step, steps;
        double rate;
        const char* expected;
    };
    const Case cases[] = {
        {1200, 5000, 500.0, "step 1200/5000  500.0 steps/s  0:08 left"},       // 7.6 s rounds up
        {10, 1000000, 2.5, "step 10/1000000  2.5 steps/s  111:06:36 left"},    // hours
        {59, 60, 0.25, "step 59/60  0.2 steps/s  0:04 left"},
        {3, 10, 0.0, "step 3/10"},                                              // no rate yet
        {10, 10, 812.34, "step 10/10  812.3 steps/s  0:00 left"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatProgress(c.step, c.steps, c.rate), c.expected);
}

TEST(Progress, ShownOnlyOnATerminalWithoutQuiet) {
    EXPECT_TRUE(wantProgress(false, true));
    EXPECT_FALSE(wantProgress(true, true));
    EXPECT_FALSE(wantProgress(false, false));
    EXPECT_FALSE(wantProgress(true, false));
}

// A run long enough to show the line: each update begins with a carriage
// return, and the end wipes the line with spaces so the next output starts on
// a clean line.
TEST(Progress, RewritesOneLineAndWipesItAtTheEnd) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ProgressLine line(out, 1'000'000'000);
    const auto until = ProgressLine::Clock::now() + std::chrono::milliseconds(700);
    long long step = 0;
    while (ProgressLine::Clock::now() < until) line.stepDone(++step);
    line.finish();
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
    std::fclose(out);
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.front(), '\r');
    EXPECT_NE(text.find("steps/s"), std::string::npos) << text;
    EXPECT_NE(text.find(" left"), std::string::npos) << text;
    // The last write is spaces between two carriage returns, as wide as the
    // last line shown.
    const size_t lastShown = text.rfind('\r', text.size() - 2);
    const size_t before = text.rfind('\r', lastShown - 1);
    const std::string wipe = text.substr(lastShown + 1, text.size() - lastShown - 2);
    EXPECT_EQ(wipe, std::string(lastShown - before - 1, ' '));
    EXPECT_EQ(text.back(), '\r');
}

#ifndef _WIN32
// caloria-batch with its standard error on a pseudo-terminal, as in a
// terminal window: the line is there, and the summary is unchanged on
// standard output. With --quiet, or with standard error not a terminal
// (the other tests of this folder), nothing of it.
std::string runOnTerminal(const std::vector<std::string>& arguments, std::string& out) {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "openpty failed";
    char outName[] = "/tmp/caloria-progress-XXXXXX";
    const int outFile = mkstemp(outName);
    const pid_t child = fork();
    if (child == 0) {
        dup2(slave, STDERR_FILENO);
        dup2(outFile, STDOUT_FILENO);
        close(master);
        std::vector<char*> argv{const_cast<char*>(CALORIA_BATCH)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(CALORIA_BATCH, argv.data());
        _exit(127);
    }
    close(slave);
    std::string terminal;
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) terminal.append(buffer, static_cast<size_t>(n));
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    out.clear();
    lseek(outFile, 0, SEEK_SET);
    for (ssize_t n; (n = read(outFile, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    close(outFile);
    unlink(outName);
    return terminal;
}

TEST(Progress, OnATerminal) {
    // Mixed sizes without drawing: a second or more on a shared machine,
    // long enough for several updates.
    const std::vector<std::string> run = {"--population", "mixed", "--steps", "300", "--seed", "1", "--no-draw"};
    std::string out;
    const std::string shown = runOnTerminal(run, out);
    EXPECT_NE(shown.find("\rstep "), std::string::npos) << shown;
    EXPECT_NE(shown.find("/300  "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" steps/s  "), std::string::npos) << shown;
    EXPECT_NE(out.find("\nsteps=300 balls=7009 seconds="), std::string::npos) << out;
    EXPECT_EQ(out.find("\rstep"), std::string::npos) << out;

    std::vector<std::string> quiet = run;
    quiet.push_back("--quiet");
    const std::string shownQuiet = runOnTerminal(quiet, out);
    EXPECT_EQ(shownQuiet, "");
    EXPECT_EQ(out.rfind("steps=300 balls=7009 seconds=", 0), 0u) << out;
}
#endif

}  // namespace
}  // namespace caloria
