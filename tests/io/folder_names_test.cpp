// Output folders named in any script, and as long as the system allows: every
// file the program writes or reads there is made under its own name (checked
// apart from the program's own path functions), and a failure names the
// folder as the user spelt it. Paths are UTF-8 text throughout.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "loop/run_state.h"
#include "io/disk_space.h"
#include "io/frame_log.h"
#include "io/output_file.h"
#include "io/snapshot.h"
#include "io/state_file.h"
#include "io/system_path.h"
#include "sim/state.h"
#include "tests/support/files.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace caloria {
namespace {

namespace fs = std::filesystem;

fs::path fromUtf8(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

std::string utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Whether a regular file of that name is there, asked of the system directly
// (on Windows through the wide function, with the prefix that takes any
// length).
bool fileIsThere(const fs::path& path) {
#ifdef _WIN32
    const std::wstring name = L"\\\\?\\" + fs::absolute(path).make_preferred().wstring();
    const DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
#else
    return fs::is_regular_file(path);
#endif
}

std::string separator() {
#ifdef _WIN32
    return "\\";
#else
    return "/";
#endif
}

struct FolderCase {
    const char* what;
    std::string relative;  // below the scratch folder, UTF-8
};

std::vector<FolderCase> folderCases() {
    // Deeper than MAX_PATH (260) on Windows, in several levels of names of
    // 60 characters, the last one Cyrillic.
    std::string deep;
    for (int level = 0; level < 5; ++level) deep += "level" + std::to_string(level) + std::string(54, 'x') + separator();
    deep += "Данные 2026-12-17";
    return {
        {"plain", "out"},
        {"Cyrillic", "Данные"},
        {"Chinese and Greek", "数据 δεδομένα"},
        {"longer than MAX_PATH", deep},
    };
}

class FolderNames : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderNames, EveryFileIsWrittenAndReadUnderItsOwnName) {
    const test::ScratchFolder scratch("folder-names");
    const std::string folder = utf8Of(scratch.path()) + separator() + GetParam().relative + separator();
    if (GetParam().relative.size() > 260) {
        ASSERT_GT(folder.size(), 300u);
    }

    auto state = std::make_unique<RunState>();
    Ball* ball = newBall(*state);
    ball->x = 10.0;
    ball->radius = 5.0;
    ball->color = 0x0000FF00u;
    ball->mass = 1.0;
    appendBall(state->balls, ball);
    state->ballCount = 1;

    // The folder is made by the first file.
    const std::string frameLog = folder + "Screen#0.dat";
    const IoResult logged = writeFrameLog(*state, frameLog.c_str());
    ASSERT_TRUE(logged.ok) << logged.message;
    EXPECT_TRUE(fileIsThere(fromUtf8(frameLog)));
    EXPECT_EQ(test::readTextFile(fromUtf8(frameLog)), " 610  300   5.0   0 255   0\n");

    const uint32_t pixels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
    const std::string snapshot = folder + "Screen#1.dat";
    const IoResult pictured = writeSnapshotBitmap(PixelView{pixels, 2, 2, 8}, snapshot.c_str());
    ASSERT_TRUE(pictured.ok) << pictured.message;
    EXPECT_EQ(test::readFile(fromUtf8(snapshot)).size(), snapshotFileBytes(2, 2));

    const std::string report = folder + "Report.html";
    ASSERT_TRUE(writeTextFile("report", report.c_str(), "<!DOCTYPE html>\n").ok);
    EXPECT_TRUE(fileIsThere(fromUtf8(report)));

    // Saved over an earlier file (the rename), and loaded back.
    const std::string stateFile = folder + "State.dat";
    ASSERT_TRUE(saveState(*state, stateFile.c_str()).ok);
    const IoResult saved = saveState(*state, stateFile.c_str());
    ASSERT_TRUE(saved.ok) << saved.message;
    EXPECT_FALSE(fileIsThere(fromUtf8(stateFile + ".tmp")));
    auto loaded = std::make_unique<RunState>();
    const IoResult read = loadState(*loaded, stateFile.c_str());
    ASSERT_TRUE(read.ok) << read.message;
    ASSERT_NE(loaded->balls.first, nullptr);
    EXPECT_EQ(loaded->balls.first->x, 10.0);

    EXPECT_EQ(pathKind(folder), PathKind::Folder);
    EXPECT_EQ(pathKind(stateFile), PathKind::RegularFile);
    EXPECT_EQ(pathKind(folder + "none"), PathKind::Missing);
    uint64_t freeBytes = 0, volumeBytes = 0;
    EXPECT_TRUE(queryVolumeSpace(folder.c_str(), freeBytes, volumeBytes));
    EXPECT_GT(volumeBytes, 0u);
}

// A folder that cannot be made (a file has its name): the message names the
// path as the user spelt it, and no file is left.
TEST_P(FolderNames, AFailureNamesThePathAsSpelt) {
    const test::ScratchFolder scratch("folder-names");
    const std::string blocker = utf8Of(scratch.path()) + separator() + GetParam().relative;
    ASSERT_EQ(createFolders(utf8Of(fromUtf8(blocker).parent_path())), 0);
    std::FILE* file = openFile(blocker.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    auto state = std::make_unique<RunState>();
    const std::string path = blocker + separator() + "Screen#0.dat";
    const IoResult result = writeFrameLog(*state, path.c_str());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message.rfind("cannot write frame log " + path + ": ", 0), 0u) << result.message;
    EXPECT_FALSE(fileIsThere(fromUtf8(path)));
}

INSTANTIATE_TEST_SUITE_P(Folders, FolderNames, ::testing::ValuesIn(folderCases()),
                         [](const ::testing::TestParamInfo<FolderCase>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.what)) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace caloria
