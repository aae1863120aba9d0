/*
 * Checks the text format of a saved run and what saving and loading do to the state and to the
 * disk. A file is a header of ten values, the first being the ball count, followed by eight values
 * for each ball. The tests write a file with saveState or by hand with writeFile, load it into a
 * fresh RunState and look at the settings, the ball list and the IoResult. A refused file must
 * leave the state as it was, and a failed save must leave the earlier file as it was.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "loop/run_state.h"
#include "io/state_file.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "sim/population.h"
#include "sim/random.h"
#include "sim/state.h"

namespace caloria {
namespace {

namespace fs = std::filesystem;

using test::readFile;

// Binary, so that the text reaches the disk byte for byte on every platform. The stream closes on
// return, before a test loads the file.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class StateFile : public ::testing::Test {
protected:
    void SetUp() override {
        path = (dir / "State.dat").string();
    }
    test::ScratchFolder scratch{"state"};
    fs::path dir = scratch.path();
    std::string path;
};

// Only the count, the sequence and the bins are set here; the six header values between them are
// what a new RunState holds. The colour is written in decimal: 0x00FF0000 is 16711680.
TEST_F(StateFile, ExactFormat) {
    auto state = std::make_unique<RunState>();
    state->ballCount = 1;
    state->fileSequence = 42;
    state->binSize = 200;
    state->binRows = 3;
    Ball* b = newBall(*state);
    b->x = -10.0;
    b->y = 20.5;
    b->vx = 1.0;
    b->vy = -2.0;
    b->temperature = 21.0;
    b->color = 0x00FF0000u;
    b->mass = 5.0;
    b->radius = 12345.5;
    appendBall(state->balls, b);
    ASSERT_TRUE(saveState(*state, path.c_str()));
    // A text file: the platform's own line ends, as a text editor there expects.
    EXPECT_EQ(readFile(path), test::withPlatformLineEnds(
                                 "1\n10.00\n0.9901\n0.999990\n1.275\n0.160\n   1.5\n42\n200\n3\n"
                                 " -10.0000    20.5000    1.0000    -2.0000   21.0000   16711680    5.0000  12345.5000\n"));
    // A save goes through this temporary name, and nothing may be left under it after a success.
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(StateFile, RoundTripContinuesFromRoundedValues) {
    auto state = std::make_unique<RunState>();
    applyPopulationDefaults(*state, PopulationType::Mixed);
    state->smallCount = 40;
    state->mediumCount = 5;
    state->largeCount = 2;
    state->binSize = 150;
    state->binRows = 4;
    state->fileSequence = 17;
    // A fixed seed gives the same balls on each run of the test.
    seedRandom(*state, 3);
    buildPopulation(*state);
    ASSERT_TRUE(saveState(*state, path.c_str()));

    auto loaded = std::make_unique<RunState>();
    ASSERT_TRUE(loadState(*loaded, path.c_str()));
    // The three sizes add up: 40 + 5 + 2 = 47.
    EXPECT_EQ(loaded->ballCount, 47);
    EXPECT_EQ(loaded->balls.count, 47);
    EXPECT_EQ(loaded->conduction.get(), 0.9901);
    EXPECT_EQ(loaded->fileSequence, 17);
    EXPECT_EQ(loaded->binSize, 150);
    EXPECT_EQ(loaded->binRows, 4);
    EXPECT_EQ(loaded->buoyancyFactor.get(), 110.5);
    // The header has no line for this radius; loading sets it from the balls it reads.
    EXPECT_EQ(loaded->ballRadius, 15.1);
    const Ball* a = state->balls.first;
    // Both lists are walked in step, so this also checks that balls come back in the order they
    // were saved.
    for (const Ball* b = loaded->balls.first; b != nullptr; b = b->next, a = a->next) {
        // The file keeps four decimals of a position, so the original is rounded the same way
        // before the two are compared. The radii have few enough decimals to come back exactly.
        char expected[32], actual[32];
        std::snprintf(expected, sizeof expected, "%.4f", a->x);
        std::snprintf(actual, sizeof actual, "%.4f", b->x);
        ASSERT_STREQ(actual, expected);
        ASSERT_EQ(b->radius, a->radius);
    }
    // Saved again, the file is the same text.
    const std::string first = readFile(path);
    // This overwrites the file that was just loaded. Equal text shows that rounding happens once:
    // values already rounded print the same again.
    ASSERT_TRUE(saveState(*loaded, path.c_str()));
    EXPECT_EQ(readFile(path), first);
}

TEST_F(StateFile, CrLfAndMixedWhiteSpaceLoadAlike) {
    auto crlf = std::make_unique<RunState>();
    ASSERT_TRUE(loadState(*crlf, CALORIA_FIXTURES "/two_balls_crlf.dat"));
    std::string text = readFile(CALORIA_FIXTURES "/two_balls_crlf.dat");
    std::string mixed;
    for (char c : text) {
        if (c == '\r') continue;
        // Each line end becomes a space, a tab, two line ends and a space, so the reader has to
        // take any run of white space as one separator and cannot count on lines.
        mixed += c == '\n' ? std::string(" \t\n\n ") : std::string(1, c);
    }
    writeFile(path, mixed);
    auto lf = std::make_unique<RunState>();
    ASSERT_TRUE(loadState(*lf, path.c_str()));
    // The same values are expected from both files; first and last also pin the order of the two
    // balls.
    for (SimulationState* s : {crlf.get(), lf.get()}) {
        EXPECT_EQ(s->ballCount, 2);
        EXPECT_EQ(s->ambientTemperature, 12.5);
        EXPECT_EQ(s->fileSequence, 42);
        ASSERT_EQ(s->balls.count, 2);
        EXPECT_EQ(s->balls.first->color, 16711680u);
        EXPECT_EQ(s->balls.first->vy, -2.0);
        EXPECT_EQ(s->balls.last->x, 100.25);
        EXPECT_EQ(s->balls.last->mass, 0.5);
        EXPECT_EQ(s->ballRadius, 2.5);
    }
}

TEST_F(StateFile, LoadAppendsAfterExistingBalls) {
    auto state = std::make_unique<RunState>();
    ASSERT_TRUE(loadState(*state, CALORIA_FIXTURES "/two_balls_crlf.dat"));
    ASSERT_TRUE(loadState(*state, CALORIA_FIXTURES "/two_balls_crlf.dat"));
    EXPECT_EQ(state->balls.count, 4);
    // The count is the one read from the file, not the length of the list, which has grown to 4.
    EXPECT_EQ(state->ballCount, 2);
    ASSERT_TRUE(saveState(*state, path.c_str()));
    std::ifstream in(path);
    int count = 0;
    in >> count;
    EXPECT_EQ(count, 2);
    const std::string text = readFile(path);
    // The saved header repeats that count of 2, while the lines below it cover the whole list: 10
    // header lines and 4 balls. Counting only the line feed works with either kind of line end.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10 + 4);
}

// The message is a fragment that must occur somewhere in the error, not the whole text of it.
struct DamagedCase {
    const char* name;
    std::string text;
    const char* message;
};

TEST_F(StateFile, DamagedFilesChangeNothing) {
    // header.substr(2) in the cases below cuts off the leading "2" and its line end, so that
    // another count can be put in front.
    const std::string header = "2\n12.50\n0.9901\n0.999990\n1.275\n0.160\n1.5\n42\n200\n3\n";
    const std::string ball = "1 2 3 4 21.0 255 0.5 2.5\n";
    // The three large counts fail for different reasons: 900000 is under the limit and fails at
    // the missing second ball, 2000000000 fits 32 bits but is over the limit, and 99999999999 does
    // not fit at all.
    const DamagedCase cases[] = {
        {"empty", "", "ball count"},
        {"text for a number", "2\n12.50\nabc\n", "\"abc\" is not a number"},
        {"header cut short", "2\n12.50\n0.99\n", "ends"},
        {"fewer balls than the count", header + ball, "ball 2 of 2"},
        {"ball cut inside", header + ball + "1 2 3", "ball 2 of 2"},
        {"colour as text", header + ball + "1 2 3 4 21.0 red 0.5 2.5\n", "\"red\" is not a number"},
        {"large count, few balls", "900000\n" + header.substr(2) + ball, "ball 2 of 900000"},
        {"count above the ceiling", "2000000000\n" + header.substr(2) + ball, "above the limit of 1000000 balls"},
        {"count beyond 32 bits", "99999999999\n" + header.substr(2), "out of range"},
    };
    for (const DamagedCase& c : cases) {
        writeFile(path, c.text);
        auto state = std::make_unique<RunState>();
        state->timeStep = 0.33;
        // Differs from the 42 in the header, so a load that applied settings before it refused the
        // file would show.
        state->fileSequence = 5;
        // The reader hands its message back and must print nothing itself. The capture has to end
        // within the same round, before the next one begins.
        testing::internal::CaptureStderr();
        const IoResult result = loadState(*state, path.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the reader printed";
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_EQ(result.error, 0) << c.name << ": a text refused is no system error";
        const std::string& error = result.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        // One line that names the file, for the caller to report.
        EXPECT_NE(error.find(path), std::string::npos) << c.name;
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 0) << c.name << ": " << error;
        EXPECT_EQ(state->balls.count, 0) << c.name;
        EXPECT_EQ(state->timeStep.get(), 0.33) << c.name;
        EXPECT_EQ(state->fileSequence, 5) << c.name;
    }
    auto state = std::make_unique<RunState>();
    const IoResult missing = loadState(*state, (dir / "missing.dat").string().c_str());
    EXPECT_FALSE(missing.ok);
    // Here the system failed, so its error number is passed on; a text that was refused has 0
    // instead.
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_NE(missing.message.find("missing.dat"), std::string::npos);
}

// A negative count is accepted and kept as it is. With no ball read, the radius from before the
// load stays.
TEST_F(StateFile, NegativeCountReadsNoBall) {
    writeFile(path, "-4\n12.50\n0.9901\n0.999990\n1.275\n0.160\n1.5\n42\n200\n3\n");
    auto state = std::make_unique<RunState>();
    state->ballRadius = 7.0;
    ASSERT_TRUE(loadState(*state, path.c_str()));
    EXPECT_EQ(state->ballCount, -4);
    EXPECT_EQ(state->balls.count, 0);
    EXPECT_EQ(state->ballRadius, 7.0);
}

TEST_F(StateFile, OutOfRangeBinsAreReplacedWithOneLine) {
    struct Case {
        int size, rows;
        int32_t expectSize, expectRows;
    };
    // The loaded ball has radius 2.5: the rule gives 20 x 30.
    const Case cases[] = {{200, 3, 200, 3}, {10, 99, 20, 30}, {0, 3, 20, 30}, {-5, -5, 20, 30}, {100, 3, 20, 30}};
    for (const Case& c : cases) {
        writeFile(path, "1\n12.50\n0.9901\n0.999990\n1.275\n0.160\n1.5\n42\n" + std::to_string(c.size) + "\n" +
                           std::to_string(c.rows) + "\n1 2 3 4 21.0 255 0.5 2.5\n");
        auto state = std::make_unique<RunState>();
        const IoResult result = loadState(*state, path.c_str());
        // Bad bins do not refuse the file: the load succeeds and the replacement is told in the
        // notice.
        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_EQ(state->binSize, c.expectSize) << c.size << "x" << c.rows;
        EXPECT_EQ(state->binRows, c.expectRows) << c.size << "x" << c.rows;
        // One line for the caller to report when the bins were replaced.
        const bool replaced = c.expectSize != c.size;
        EXPECT_EQ(!result.notice.empty(), replaced) << result.notice;
        EXPECT_EQ(std::count(result.notice.begin(), result.notice.end(), '\n'), 0) << result.notice;
        if (replaced) {
            EXPECT_NE(result.notice.find(path), std::string::npos) << result.notice;
        }
        EXPECT_EQ(state->balls.count, 1);
    }
}

TEST_F(StateFile, FailedSaveKeepsThePreviousFile) {
    auto state = std::make_unique<RunState>();
    state->ballCount = 0;
    writeFile(path, "previous");
    // The temporary name is taken by a folder, so the write cannot start.
    fs::create_directories(path + ".tmp");
    const IoResult result = saveState(*state, path.c_str());
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find(path), std::string::npos);
    // The old text survives because the target is not touched until the temporary file has been
    // written.
    EXPECT_EQ(readFile(path), "previous");
}

}  // namespace
}  // namespace caloria
