// Files as a careless or hostile world hands them over: not files at all,
// binary bytes, a full disk, the leftovers of a killed save.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "loop/run_state.h"
#include "io/frame_log.h"
#include "io/snapshot.h"
#include "io/state_file.h"
#include "state_file_properties.h"
#include "tests/support/files.h"
#include "scenes/scenes.h"
#include "picture.h"

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace caloria {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::spreadRun;
using test::writeFile;

const std::string header = "2\n12.50\n0.9901\n0.999990\n1.275\n0.160\n1.5\n42\n200\n3\n";
const std::string ball = "1 2 3 4 21.0 255 0.5 2.5\n";

class HostileFiles : public ::testing::Test {
protected:
    void SetUp() override {
        path = (dir / "State.dat").string();
    }
    test::ScratchFolder scratch{"hostile"};
    fs::path dir = scratch.path();
    std::string path;
};

// The seed corpus of the fuzz target and every input it ever found.
TEST_F(HostileFiles, EveryFuzzInputKeepsTheProperties) {
    int inputs = 0;
    for (const char* folder : {CALORIA_FUZZ_CORPUS, CALORIA_FIXTURES "/fuzz_found"}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename() == "README") continue;
            ++inputs;
            EXPECT_EQ(checkStateFileProperties(readFile(entry.path())), "") << entry.path();
        }
    }
    EXPECT_GE(inputs, 5) << "the seed corpus is missing";
}

// A table of hand-made inputs on the same properties, the ones a fuzzer
// takes longest to reach.
TEST_F(HostileFiles, HandMadeInputsKeepTheProperties) {
    const std::string inputs[] = {
        "",
        std::string("2\0\n", 3),
        "1000000\n" + header.substr(2) + ball,
        "1000001\n" + header.substr(2),
        "-2147483648\n" + header.substr(2),
        "2147483647\n" + header.substr(2),
        "1\n1e308\n-1e308\n4.9e-324\n-0\n0\n1e-400\n2147483647\n200\n3\n1e308 -1e308 nan inf -inf -2147483648 0 50\n",
        header + ball + ball + "trailing text\x1b",
        "1\n12.50\n0.9901\n0.999990\n1.275\n0.160\n1.5\n42\n-2147483648\n2147483647\n" + ball,
    };
    for (const std::string& input : inputs) EXPECT_EQ(checkStateFileProperties(input), "") << input.substr(0, 40);
}

TEST_F(HostileFiles, LoadRefusesWhatIsNotARegularFile) {
    struct Case {
        std::string path;
        const char* message;
    };
    std::vector<Case> cases = {{dir.string(), "it is a folder"}};
#ifndef _WIN32
    // Endless to read: without the check the first would fill the memory and
    // the second would wait for a writer for ever.
    if (fs::exists("/dev/zero")) cases.push_back({"/dev/zero", "not a regular file"});
    const std::string pipe = (dir / "pipe").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    cases.push_back({pipe, "not a regular file"});
#endif
    for (const Case& c : cases) {
        auto state = stateBeforeLoad();
        const std::string before = formatState(*state);
        const IoResult result = loadState(*state, c.path.c_str());
        EXPECT_FALSE(result.ok) << c.path;
        EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
        EXPECT_NE(result.message.find(c.path), std::string::npos) << result.message;
        EXPECT_EQ(result.message.find("ends"), std::string::npos) << result.message;
        EXPECT_EQ(formatState(*state), before);
    }
}

TEST_F(HostileFiles, MessagesQuoteWhatWasFoundEscapedAndCut) {
    struct Case {
        const char* name;
        std::string text;
        std::string quoted;
    };
    const std::string longToken(500, 'x');
    const Case cases[] = {
        {"terminal escape", "2\n12.50\n\x1b[31mred\n", "\"\\x1b[31mred\" is not a number"},
        {"zero byte", std::string("2\n\0\n", 4), "\"\\x00\" is not a number"},
        {"bytes above 127", "2\n\xff\xfe\n", "\"\\xff\\xfe\" is not a number"},
        {"long token", "2\n" + longToken + "\n", "\"" + std::string(32, 'x') + "...\" is not a number"},
        {"backslash", "2\n\\x1b\n", "\"\\x5cx1b\" is not a number"},
    };
    for (const Case& c : cases) {
        writeFile(path, c.text);
        auto state = std::make_unique<RunState>();
        const IoResult result = loadState(*state, path.c_str());
        ASSERT_FALSE(result.ok) << c.name;
        EXPECT_NE(result.message.find(c.quoted), std::string::npos) << c.name << ": " << result.message;
        EXPECT_TRUE(printable(result.message)) << c.name;
        EXPECT_LT(result.message.size(), path.size() + 100) << c.name;
    }
}

TEST_F(HostileFiles, TheInMemoryReaderIsTheFileReader) {
    const std::string text = header + ball + "-7.5 8 0 0 12.25 65280 1 4\n";
    writeFile(path, text);
    auto fromFile = std::make_unique<RunState>();
    auto fromBytes = std::make_unique<RunState>();
    ASSERT_TRUE(loadState(*fromFile, path.c_str()).ok);
    ASSERT_TRUE(loadStateFromBytes(*fromBytes, text, path).ok);
    EXPECT_EQ(formatState(*fromFile), formatState(*fromBytes));
    EXPECT_EQ(fromBytes->balls.count, 2);
    EXPECT_EQ(fromBytes->ballRadius, 4.0);

    const IoOutcome<ParsedState> parse = parseState(text);
    ASSERT_TRUE(parse.ok) << parse.message;
    EXPECT_EQ(parse.value.ballCount, 2);
    EXPECT_EQ(parse.value.fileSequence, 42);
    ASSERT_EQ(parse.value.balls.size(), 2u);
    EXPECT_EQ(parse.value.balls[1].color, 65280);
    EXPECT_EQ(parse.value.balls[1].x, -7.5);
}

// A run killed in the middle of a save leaves State.dat.tmp behind.
TEST_F(HostileFiles, AStaleTemporaryFileConfusesNeitherSaveNorLoad) {
    const std::string temporary = path + ".tmp";
    auto state = spreadRun(3);
    const std::string expected = formatState(*state);

    // Longer than what the save writes, so a save into it without starting
    // afresh would leave its tail.
    writeFile(temporary, std::string(100000, '7'));
#ifndef _WIN32
    // Left read-only, too.
    fs::permissions(temporary, fs::perms::owner_read);
#endif
    const IoResult saved = saveState(*state, path.c_str());
    ASSERT_TRUE(saved.ok) << saved.message;
    // The state file is written in text mode, the expected text has LF ends.
    EXPECT_EQ(test::readTextFile(path), expected);
    EXPECT_FALSE(fs::exists(temporary));

    // Loading reads State.dat, never the leftover beside it.
    writeFile(temporary, "1\nleftover of a killed save");
    auto loaded = std::make_unique<RunState>();
    const IoResult result = loadState(*loaded, path.c_str());
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(formatState(*loaded), expected);
}

TEST_F(HostileFiles, AFailedSaveLeavesNoTemporaryFile) {
    // The target is a folder: the temporary file is written, the rename fails.
    const fs::path folder = dir / "Taken.dat";
    fs::create_directories(folder / "inside");
    auto state = spreadRun(2);
    const IoResult result = saveState(*state, folder.string().c_str());
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("cannot write state file " + folder.string()), std::string::npos) << result.message;
    EXPECT_FALSE(fs::exists(folder.string() + ".tmp"));
    EXPECT_TRUE(fs::exists(folder / "inside"));
}

#ifndef _WIN32
// A disk that fills up: files grow to a limit and no further. The limit is the
// process's own (RLIMIT_FSIZE), so the test needs no disk of its own; the
// signal that comes with it is ignored, leaving the write to fail.
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedSignal_);
    }

private:
    rlimit saved_{};
    void (*savedSignal_)(int) = nullptr;
};

TEST_F(HostileFiles, FullDiskKeepsThePreviousStateFile) {
    auto small = spreadRun(2);
    ASSERT_TRUE(saveState(*small, path.c_str()).ok);
    const std::string previous = readFile(path);
    auto large = spreadRun(20000);  // about 1.7 MB
    IoResult result;
    {
        FullDisk full(256 * 1024);
        result = saveState(*large, path.c_str());
    }
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find(path), std::string::npos) << result.message;
    EXPECT_EQ(readFile(path), previous);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(HostileFiles, FullDiskLeavesNoPartialOutputFile) {
    auto state = spreadRun(20000);  // a frame log of about 540 kB
    const Picture surface(1210, 700);  // a snapshot of about 2.5 MB
    const std::string log = (dir / "Screen#0.dat").string();
    const std::string snapshot = (dir / "Screen#1.dat").string();
    IoResult logResult, snapshotResult;
    {
        FullDisk full(128 * 1024);
        logResult = writeFrameLog(*state, log.c_str());
        snapshotResult = writeSnapshotBitmap(surface.view(), snapshot.c_str());
    }
    EXPECT_FALSE(logResult.ok);
    EXPECT_FALSE(snapshotResult.ok);
    EXPECT_NE(logResult.message.find(log), std::string::npos) << logResult.message;
    EXPECT_NE(snapshotResult.message.find(snapshot), std::string::npos) << snapshotResult.message;
    EXPECT_FALSE(fs::exists(log)) << "a cut frame log was left";
    EXPECT_FALSE(fs::exists(snapshot)) << "a cut snapshot was left";

    // With room again both are written whole.
    ASSERT_TRUE(writeFrameLog(*state, log.c_str()).ok);
    ASSERT_TRUE(writeSnapshotBitmap(surface.view(), snapshot.c_str()).ok);
    EXPECT_EQ(fs::file_size(snapshot), 54u + 700u * 3632u);
}
#endif

}  // namespace
}  // namespace caloria
