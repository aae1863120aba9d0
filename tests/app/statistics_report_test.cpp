// File > "Statistics report...": the page of the run so far goes into the
// output folder, one console line names it, and it is opened.
#include "loop/run_state.h"
#include "app/statistics_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "fakes.h"
#include "scenes/scenes.h"
#include "sim/state.h"
#include "stats/recorder.h"
#include "tests/support/files.h"

namespace caloria {
namespace {

namespace fs = std::filesystem;

using test::occurrences;

// Calls writeStatisticsReport on a real scratch folder and checks the page it leaves, the console
// text and the paths handed to the opener. The fixture sets up one run state and a recorder, and
// fills the report sources with a small made-up picture and an opener that only notes its
// argument, so no browser starts. A test then changes the state, the folder or a source, makes the
// call, and looks at the file, console.output and opened. The sources hold a bare pointer to the
// recorder, so it has to stay alive during the call.
class StatisticsReport : public ::testing::Test {
protected:
    void SetUp() override {
        scratch = std::make_unique<test::ScratchFolder>("desktop-report");
        folder = scratch->path();
        state = std::make_unique<RunState>();
        test::fixedPreset(*state, 0, 3);
        state->logFolder.set(folder.string() + "/");
        recorder = std::make_unique<StatisticsRecorder>(StatisticsRecorder::Settings{});
        // This is the recorder's only call in the fixture, so it must account for the single
        // sample at step 0 that the first test finds in the page.
        recorder->started(*state);
        sources.statistics = recorder.get();
        sources.picture = [] {
            RoomPicture picture;
            picture.width = 4;
            picture.height = 2;
            // One value per pixel: 4 x 2 gives 8. A change of width or height needs a matching
            // count here.
            picture.pixels.assign(8, 0x000000FFu);
            return std::optional<RoomPicture>(picture);
        };
        sources.open = [this](const std::string& path) {
            opened.push_back(path);
            return true;
        };
    }
    std::unique_ptr<test::ScratchFolder> scratch;
    fs::path folder;
    std::unique_ptr<RunState> state;
    std::unique_ptr<StatisticsRecorder> recorder;
    ReportSources sources;
    std::vector<std::string> opened;
    testing::RecordingConsole console;
};

TEST_F(StatisticsReport, WrittenIntoTheOutputFolderNamedAndOpened) {
    // Set after the recorder has started, so finding 1.333 in the page shows that the settings are
    // read when the report is written.
    state->addedHeat = 1.333;
    ASSERT_TRUE(writeStatisticsReport(*state, sources, console).ok);
    const std::string path = folder.string() + "/Report.html";
    EXPECT_EQ(console.output, "Statistics report written to " + path + "\n");
    EXPECT_EQ(opened, std::vector<std::string>{path});
    const std::string page = test::readTextFile(path);
    EXPECT_EQ(occurrences(page, "<svg "), 7u);
    EXPECT_EQ(occurrences(page, "<img "), 1u);
    // The settings in use now, and the sample the recorder holds.
    EXPECT_NE(page.find("<th>Added heat</th><td>1.333</td>"), std::string::npos);
    EXPECT_NE(page.find("<th>Balls</th><td>60 balls of radius"), std::string::npos);
    EXPECT_NE(page.find("<th>Samples</th><td>1, the last at step 0</td>"), std::string::npos);
}

// The report follows the frame logs' rule: a relative output folder, and no
// folder at all after a cancelled choice, lie below the start folder, and
// the console names the whole path.
TEST_F(StatisticsReport, GoesWhereTheFrameLogsGoAndIsNamedByItsWholePath) {
    const std::string start = folder.string() + "/start/";
    struct Case {
        const char* folder;
        std::string expected;
    };
    const Case cases[] = {
        {"", start + "Report.html"},  // after a cancel
        {"out/", start + "out/Report.html"},
        {nullptr, folder.string() + "/chosen/Report.html"},  // a chosen, whole folder
    };
    // Done once, before the loop: the set() calls below replace the folder but keep the start
    // folder, or the first two cases would not resolve against it.
    anchorToFolder(*state, start);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        state->logFolder.set(c.folder != nullptr ? std::string(c.folder) : folder.string() + "/chosen/");
        // Both collect text and paths from call to call, and the checks compare their whole
        // content, so leftovers from the previous case would fail the next.
        console.output.clear();
        opened.clear();
        ASSERT_TRUE(writeStatisticsReport(*state, sources, console).ok);
        EXPECT_EQ(console.output, "Statistics report written to " + c.expected + "\n");
        EXPECT_EQ(opened, std::vector<std::string>{c.expected});
        char frameLog[1024];
        ASSERT_TRUE(state->logFolder.compose(frameLog, sizeof frameLog, "Screen#", 0, ".dat"));
        EXPECT_EQ(fs::path(frameLog).parent_path(), fs::path(c.expected).parent_path());
        EXPECT_EQ(test::readTextFile(c.expected).rfind("<!DOCTYPE html>", 0), 0u);
    }
}

TEST_F(StatisticsReport, WithoutStatisticsOrPictureStillAPage) {
    sources.statistics = nullptr;
    sources.picture = nullptr;
    ASSERT_TRUE(writeStatisticsReport(*state, sources, console).ok);
    const std::string page = test::readTextFile(folder / "Report.html");
    EXPECT_EQ(occurrences(page, "<svg "), 7u);
    EXPECT_EQ(page.find("<img "), std::string::npos);
}

TEST_F(StatisticsReport, AFailedWriteIsSaidAndNothingOpens) {
    // A plain file stands where the folder should be, so the write fails whatever rights the user
    // running the tests has.
    test::writeFile(folder / "blocker", "x");
    state->logFolder.set((folder / "blocker").string() + "/");
    EXPECT_FALSE(writeStatisticsReport(*state, sources, console).ok);
    EXPECT_EQ(console.output.rfind("cannot write report " + (folder / "blocker").string() + "/Report.html: ", 0), 0u)
        << console.output;
    EXPECT_EQ(occurrences(console.output, "\n"), 1u);
    EXPECT_TRUE(opened.empty());
}

TEST_F(StatisticsReport, ABrowserThatCannotOpenIsSaid) {
    // The call still returns ok, because the page was written; the opener's false shows up only as
    // a console line.
    sources.open = [](const std::string&) { return false; };
    ASSERT_TRUE(writeStatisticsReport(*state, sources, console).ok);
    EXPECT_NE(console.output.find("cannot open " + folder.string() + "/Report.html in a browser\n"),
              std::string::npos);
}

}  // namespace
}  // namespace caloria
