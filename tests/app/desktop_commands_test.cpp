// What both desktop shells do with a menu command, a key, the mouse and the
// output folder chooser, through the shell actions and services they supply.
#include "loop/run_state.h"
#include "app/desktop_commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/folder_chooser.h"
#include "app/main_window_logic.h"
#include "app/templates.h"
#include "fakes.h"
#include "render/renderer.h"
#include "sim/state.h"
#include "tests/support/files.h"

namespace caloria {
namespace {

using test::FakeServices;
using test::RecordingConsole;

// The shell as the commands see it: every action recorded, the dialog
// ended at once with a value of its own.
class DesktopCommandsTest : public ::testing::Test {
protected:
    DesktopCommandsTest() : scratch("desktop-commands") {
        state->logFolder.set(scratch.path().string() + "/");
    }

    DesktopCommands make(ShownSurface surface = {}) {
        ShellActions actions;
        actions.exit = [this] { ++exits; };
        actions.quit = [this] { ++quits; };
        actions.showDialog = [this](DialogLogic& logic) {
            dialogs.push_back(logic.dialogTemplate().resourceId);
            return 7;
        };
        actions.openPage = [this](const std::string& path) {
            opened.push_back(path);
            return true;
        };
        actions.toggleStatistics = [this] { ++statisticsToggles; };
        return DesktopCommands(*state, console, services, std::move(surface), std::move(actions));
    }

    std::string reportLine() const {
        return "Statistics report written to " + scratch.path().string() + "/Report.html\n";
    }

    test::ScratchFolder scratch;
    std::unique_ptr<RunState> state = std::make_unique<RunState>();
    RecordingConsole console;
    FakeServices services;
    int exits = 0;
    int quits = 0;
    std::vector<int> dialogs;
    std::vector<std::string> opened;
    int statisticsToggles = 0;
};

TEST_F(DesktopCommandsTest, EachMenuCommandReachesItsOneAction) {
    struct Case {
        int command;
        int exits, chooserRuns, dialog;  // dialog: the template shown, 0 for none
        bool report;
    };
    const Case cases[] = {
        {commandExit, 1, 0, 0, false},
        {commandAbout, 0, 0, aboutTemplateId, false},
        {commandSettings, 0, 0, parametersTemplateId, false},
        {commandHelp, 0, 0, settingsHelpTemplateId, false},
        {commandSave, 0, 1, 0, false},
        {commandReport, 0, 0, 0, true},
        {commandRun, 0, 0, 0, false},
        {commandPause, 0, 0, 0, false},
        // Only the low 16 bits name the command (the rest is a notification).
        {0x10000 | commandAbout, 0, 0, aboutTemplateId, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        exits = 0;
        services.chooserRuns = 0;
        dialogs.clear();
        opened.clear();
        console.output.clear();
        DesktopCommands commands = make();
        EXPECT_TRUE(commands.runCommand(c.command));
        EXPECT_EQ(exits, c.exits);
        EXPECT_EQ(quits, 0);
        EXPECT_EQ(services.chooserRuns, c.chooserRuns);
        EXPECT_EQ(dialogs, c.dialog != 0 ? std::vector<int>{c.dialog} : std::vector<int>{});
        EXPECT_EQ(console.output, c.report ? reportLine() : "");
        EXPECT_EQ(opened.size(), c.report ? 1u : 0u);
    }
}

TEST_F(DesktopCommandsTest, ANumberThatIsNoCommandIsLeftToThePlatform) {
    DesktopCommands commands = make();
    for (const int command : {0, 1, 4005, 4012, 0x20000}) {
        EXPECT_FALSE(commands.runCommand(command)) << command;
    }
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(services.chooserRuns, 0);
    EXPECT_EQ(console.output, "");
}

TEST_F(DesktopCommandsTest, KeysQuitOrWriteTheReportButNeverExit) {
    DesktopCommands commands = make();
    commands.pressKey(keyQ);
    commands.pressKey(keyF2);
    EXPECT_EQ(quits, 2);
    commands.pressKey(keyR);
    commands.pressKey(keyF3);
    EXPECT_EQ(console.output, reportLine() + reportLine());
    commands.pressKey(keyP);
    EXPECT_EQ(state->screenFlag.get(), 1);
    EXPECT_EQ(console.lines.back(), "screenFlag is TRUE\n");
    EXPECT_EQ(quits, 2);
    EXPECT_EQ(exits, 0);
}

TEST_F(DesktopCommandsTest, TheStatisticsWindowTogglesFromItsMenuItemAndItsKeysAlone) {
    DesktopCommands commands = make();
    EXPECT_TRUE(commands.runCommand(commandStatistics));
    EXPECT_EQ(statisticsToggles, 1);
    commands.pressKey(keyV);
    commands.pressKey(keyF7);
    EXPECT_EQ(statisticsToggles, 3);
    // Nothing else opens or closes it, and it does nothing else.
    for (const int key : {keyR, keyP, keyS, 0x57 /* W */, 0x74 /* F5 */}) commands.pressKey(key);
    for (const int command : {commandAbout, commandReport, commandSave}) commands.runCommand(command);
    EXPECT_EQ(statisticsToggles, 3);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(exits, 0);
}

TEST_F(DesktopCommandsTest, TheLeftButtonAsksForARepaint) {
    state->repaintRequest = 1;
    make().releaseLeftButton();
    EXPECT_EQ(state->repaintRequest.get(), 0);
}

TEST_F(DesktopCommandsTest, ADialogEndsWithTheShellsValueAndAnUnknownOneIsNotShown) {
    DesktopCommands commands = make();
    EXPECT_EQ(commands.runDialog(loggingTemplateId), 7);
    EXPECT_EQ(commands.runDialog(12345), -1);
    EXPECT_EQ(dialogs, std::vector<int>{loggingTemplateId});
}

// The page shows the room as the window shows it, taken once a report;
// without a surface it has no picture.
TEST_F(DesktopCommandsTest, TheReportTakesTheShownSurface) {
    int copies = 0;
    ShownSurface surface{surfaceWidth(*state), surfaceHeight(*state), [&copies](uint32_t* pixels) {
                             ++copies;
                             pixels[0] = 0x00FF0000u;
                         }};
    make(surface).writeReport();
    EXPECT_EQ(copies, 1);
    const std::string page = test::readFile(scratch.path() / "Report.html");
    EXPECT_NE(page.find("data:image/png;base64,"), std::string::npos);

    make().writeReport();
    EXPECT_EQ(test::readFile(scratch.path() / "Report.html").find("data:image/png;base64,"), std::string::npos);
    EXPECT_EQ(console.output, reportLine() + reportLine());
}

// A Save-As dialog that answers from a script, and looks at the output
// folder while it is open.
class ScriptedChooser final : public FolderChooserServices {
public:
    explicit ScriptedChooser(RunState& state) : FolderChooserServices(state), state_(state) {}
    void showMessage(const std::string&, const std::string&) override {}

    std::optional<ChosenPath> answer;
    std::string folderWhileOpen = "not asked";

private:
    std::optional<ChosenPath> askForPath() override {
        folderWhileOpen = state_.logFolder.get();
        return answer;
    }
    RunState& state_;
};

TEST(FolderChooser, TheFolderOfTheConfirmedPathOrNone) {
    auto state = std::make_unique<RunState>();
    ScriptedChooser chooser(*state);
    state->logFolder.set("earlier/");
    // What is shown and what opens files may be spelled apart (an encoding).
    chooser.answer = FolderChooserServices::ChosenPath{"shown/a/run.bmp", "files/b/run.bmp"};
    chooser.chooseLogFolder();
    EXPECT_EQ(chooser.folderWhileOpen, "");
    EXPECT_EQ(chooser.lastChosenPath(), "shown/a/run.bmp");
    EXPECT_EQ(state->logFolder.get(), "files/b/");

    // A cancel leaves neither folder nor path from before.
    chooser.answer.reset();
    chooser.chooseLogFolder();
    EXPECT_EQ(chooser.folderWhileOpen, "");
    EXPECT_EQ(chooser.lastChosenPath(), "");
    EXPECT_EQ(state->logFolder.get(), "");
}

}  // namespace
}  // namespace caloria
