/*
 * Checks, without a window, how key codes, menu commands, a left button release and a chosen path
 * become state changes or an answer for the caller. The key tests press keys on a state of their
 * own and compare the outcome, the console text and the fields changed. The menu tests tie command
 * numbers to actions and actions to dialog templates, using literal numbers so that a renumbered
 * constant shows up as a failure.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "loop/run_state.h"
#include "fakes.h"
#include "app/main_window_logic.h"
#include "app/templates.h"

namespace caloria {
namespace {

using testing::RecordingConsole;

// One key press and all that is expected after it: the outcome returned, the exact console text,
// the three flags and the buoyancy factor. Fields a key should leave alone are listed too, so a
// stray side effect fails the case.
struct KeyCase {
    const char* name;
    int code;
    KeyOutcome outcome;
    const char* line;
    uint8_t screenFlag, smallFlag, saveRequested;
    double buoyancy;
};

TEST(Keys, LettersAndTheKeysFoldedOntoThem) {
    const KeyCase cases[] = {
        {"P", 0x50, KeyOutcome::Handled, "screenFlag is TRUE\n", 1, 0, 0, 1.5},
        {"F1", 0x70, KeyOutcome::Handled, "screenFlag is TRUE\n", 1, 0, 0, 1.5},
        {"F", 0x46, KeyOutcome::Handled, "smallFlag is TRUE\n", 0, 1, 0, 1.5},
        {"keypad 6", 0x66, KeyOutcome::Handled, "smallFlag is TRUE\n", 0, 1, 0, 1.5},
        {"S", 0x53, KeyOutcome::Handled, "Save current state of system\n", 0, 0, 1, 1.5},
        {"F4", 0x73, KeyOutcome::Handled, "Save current state of system\n", 0, 0, 1, 1.5},
        {"U", 0x55, KeyOutcome::Handled, " 2.0\n", 0, 0, 0, 2.0},
        {"F6", 0x75, KeyOutcome::Handled, " 2.0\n", 0, 0, 0, 2.0},
        {"D", 0x44, KeyOutcome::Handled, " 1.0\n", 0, 0, 0, 1.0},
        {"keypad 4", 0x64, KeyOutcome::Handled, " 1.0\n", 0, 0, 0, 1.0},
        {"Q", 0x51, KeyOutcome::Quit, "", 0, 0, 0, 1.5},
        {"F2", 0x71, KeyOutcome::Quit, "", 0, 0, 0, 1.5},
        {"A", 0x41, KeyOutcome::Ignored, "", 0, 0, 0, 1.5},
        {"R", 0x52, KeyOutcome::Report, "", 0, 0, 0, 1.5},
        {"F3", 0x72, KeyOutcome::Report, "", 0, 0, 0, 1.5},
        {"F5", 0x74, KeyOutcome::Ignored, "", 0, 0, 0, 1.5},
        {"V", 0x56, KeyOutcome::Statistics, "", 0, 0, 0, 1.5},
        {"F7", 0x76, KeyOutcome::Statistics, "", 0, 0, 0, 1.5},
        {"W", 0x57, KeyOutcome::Ignored, "", 0, 0, 0, 1.5},
        {"space", 0x20, KeyOutcome::Ignored, "", 0, 0, 0, 1.5},
    };
    // Each case gets a new state and console, since the toggles would otherwise carry over from
    // one key to the next. Quit, Report and Statistics expect no output and unchanged fields: the
    // key handler only names the outcome, and acting on it is left to its caller.
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = std::make_unique<RunState>();
        // Starting at 1.5 keeps one press of U (2.0) and one of D (1.0) apart from each other and
        // from no change, and clear of the wrap at the bottom.
        state->buoyancyFactor = 1.5;
        RecordingConsole console;
        EXPECT_EQ(handleKey(*state, console, c.code), c.outcome);
        EXPECT_EQ(console.output, c.line);
        EXPECT_EQ(state->screenFlag.get(), c.screenFlag);
        EXPECT_EQ(state->smallFlag.get(), c.smallFlag);
        EXPECT_EQ(state->saveRequested.get(), c.saveRequested);
        EXPECT_EQ(state->buoyancyFactor.get(), c.buoyancy);
    }
}

TEST(Keys, TogglesReportTheNewState) {
    auto state = std::make_unique<RunState>();
    RecordingConsole console;
    state->smallFlag = 7;  // any nonzero value counts as set
    handleKey(*state, console, keyF);
    EXPECT_EQ(state->smallFlag.get(), 0);
    handleKey(*state, console, keyP);
    handleKey(*state, console, keyP);
    EXPECT_EQ(state->screenFlag.get(), 0);
    // The output is gathered over all three presses, so it also proves their order: F clears the
    // 7, then P sets its flag and clears it again.
    EXPECT_EQ(console.output, "smallFlag is FALSE\nscreenFlag is TRUE\nscreenFlag is FALSE\n");
}

// Each press moves the factor by 0.5. Going down from 1.5 gives 1.0, then 0.5; the third press
// would reach 0.0 and gives 1.0 instead, so the factor does not stay at zero.
TEST(Keys, BuoyancyDownWrapsToOneAndUpHasNoBound) {
    auto state = std::make_unique<RunState>();
    RecordingConsole console;
    state->buoyancyFactor = 1.5;
    for (int i = 0; i < 3; ++i) handleKey(*state, console, keyD);
    EXPECT_EQ(console.output, " 1.0\n 0.5\n 1.0\n");
    EXPECT_EQ(state->buoyancyFactor.get(), 1.0);

    console.output.clear();
    state->buoyancyFactor = 1.5;
    for (int i = 0; i < 3; ++i) handleKey(*state, console, keyU);
    EXPECT_EQ(console.output, " 2.0\n 2.5\n 3.0\n");
    // Both 1e6 and 1e6 + 0.5 are exact in binary floating point, so the comparison needs no
    // tolerance.
    state->buoyancyFactor = 1e6;
    handleKey(*state, console, keyU);
    EXPECT_EQ(state->buoyancyFactor.get(), 0.5 + 1e6);
}

// Zero is the value that asks for a repaint, so the test starts from 1 to see it change.
TEST(MainWindow, LeftButtonReleaseAsksForARepaint) {
    auto state = std::make_unique<RunState>();
    state->repaintRequest = 1;
    handleLeftButtonRelease(*state);
    EXPECT_EQ(state->repaintRequest.get(), 0);
}

// An action that opens no dialog gives template id 0, which the caller can test for.
TEST(MainWindow, MenuDialogs) {
    const std::pair<MenuAction, int> cases[] = {
        {MenuAction::OpenAbout, 118},      {MenuAction::OpenHelp, 120},       {MenuAction::OpenParameters, 124},
        {MenuAction::Exit, 0},             {MenuAction::Nothing, 0},          {MenuAction::ChooseLogFolder, 0},
        {MenuAction::NotACommand, 0},
    };
    for (const auto& [action, templateId] : cases) {
        EXPECT_EQ(menuDialogTemplateId(action), templateId) << static_cast<int>(action);
    }
}

// Nothing and NotACommand differ: 4003 is a known command with no action here, while 4005 is no
// command at all. For 0x10000 | 4002 only the low 16 bits count, leaving 4002.
TEST(MainWindow, MenuCommands) {
    const std::pair<int, MenuAction> cases[] = {
        {4001, MenuAction::Exit},           {4002, MenuAction::OpenAbout},
        {4003, MenuAction::Nothing},        {4004, MenuAction::Nothing},
        {4007, MenuAction::OpenParameters}, {4008, MenuAction::OpenHelp},
        {4010, MenuAction::ChooseLogFolder}, {4011, MenuAction::WriteReport},
        {4020, MenuAction::ToggleStatistics},
        {4005, MenuAction::NotACommand},     {4012, MenuAction::NotACommand},
        {0x10000 | 4002, MenuAction::OpenAbout},  // notification bits above the id
    };
    for (const auto& [command, action] : cases) EXPECT_EQ(menuCommandAction(command), action) << command;
    // Every command the menu and the accelerators send is served.
    for (const MenuTemplate& menu : mainMenuTemplate()) {
        // Walking the real menu catches an item added to the template without a matching action.
        // Items with command 0 are passed over, as they have no command to look up.
        for (const MenuItemTemplate& item : menu.items) {
            if (item.command != 0) {
                EXPECT_NE(menuCommandAction(item.command), MenuAction::NotACommand) << item.text;
            }
        }
    }
    for (const AcceleratorTemplate& a : acceleratorTemplate()) {
        EXPECT_NE(menuCommandAction(a.command), MenuAction::NotACommand);
    }
}

std::string repeat(const std::string& part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

// The folder is cut from the path as text, keeping its last separator, so a file name can be
// appended directly. No separator gives an empty folder, a path ending in one is returned whole,
// and doubled separators are not merged. A backslash separates only on Windows; elsewhere it is an
// ordinary character, so the same path has no folder.
TEST(FolderOfChosenPath, KeepsEverythingUpToTheLastSeparator) {
    const std::string longFolder = "/" + std::string(60, 'x') + "/";
    const std::pair<std::string, std::string> cases[] = {
        {"/out/run/a.bmp", "/out/run/"},
        {"a.bmp", ""},
        {"", ""},
        {"/a.bmp", "/"},
        {"out/run/", "out/run/"},
        {longFolder + "a.bmp", longFolder},
        // Deep folders are kept whole: twelve levels below the root.
        {"/a/b/c/d/e/f/g/h/i/j/k/l/m.bmp", "/a/b/c/d/e/f/g/h/i/j/k/l/"},
        {"/out//run/a.bmp", "/out//run/"},
        {repeat("d//", 12) + "f", repeat("d//", 12)},
#ifdef _WIN32
        {"D:\\out\\run\\a.bmp", "D:\\out\\run\\"},
        {"C:\\1\\2\\3\\4\\5\\6\\7\\8\\9\\10\\11\\12\\a.bmp", "C:\\1\\2\\3\\4\\5\\6\\7\\8\\9\\10\\11\\12\\"},
#else
        {"D:\\out\\run\\a.bmp", ""},
#endif
    };
    for (const auto& [path, folder] : cases) EXPECT_EQ(folderOfChosenPath(path), folder) << path;
}

}  // namespace
}  // namespace caloria
