#pragma once
// What the main window does with keys, menu commands and the mouse, without
// any window: the Qt shell maps its events onto these.
#include <string>

#include "loop/run_state.h"
#include "app/console.h"

namespace caloria {

// Windows virtual-key codes the shell maps Qt keys onto.
constexpr int keyD = 0x44;
constexpr int keyF = 0x46;
constexpr int keyP = 0x50;
constexpr int keyQ = 0x51;
constexpr int keyR = 0x52;
constexpr int keyS = 0x53;
constexpr int keyU = 0x55;
constexpr int keyV = 0x56;
constexpr int keyF1 = 0x70;
constexpr int keyF2 = 0x71;
constexpr int keyF3 = 0x72;
constexpr int keyF4 = 0x73;
constexpr int keyF6 = 0x75;
constexpr int keyF7 = 0x76;
constexpr int keyNumpad4 = 0x64;
constexpr int keyNumpad6 = 0x66;

enum class KeyOutcome {
    Ignored,  // not a command key
    Handled,  // a flag or setting changed
    Quit,     // end the process at once with exit code 0
    Report,   // the shell writes the statistics report (R, F3)
    Statistics,  // the statistics window opens, or closes when open (V, F7)
};

// A key press (or auto-repeat) with its virtual-key code. The code is taken
// with bit 0x20 cleared, so F1, F2, F3, F4, F6, F7, keypad 4 and keypad 6
// act like P, Q, R, S, U, V, D and F.
KeyOutcome handleKey(RunState& state, Console& console, int virtualKeyCode);

// Whether a buoyancy given as a number is one the keys could leave: D puts 1
// in place of a value that is not greater than 0, and U adds 0.5 without
// bound, but never reaches infinity.
bool buoyancyAllowed(double value);

// A release of the left button: ask the worker for one full repaint.
void handleLeftButtonRelease(RunState& state);

enum class MenuAction {
    NotACommand,     // pass to the default handling
    Nothing,         // "Run" and "Pause"
    Exit,            // destroy the main window
    OpenAbout,       // template 118
    OpenParameters,  // template 124
    OpenHelp,        // template 120
    ChooseLogFolder,
    WriteReport,     // "Statistics report..."
    ToggleStatistics,  // View > "Statistics": the statistics window opens or closes
};

// What a menu or accelerator command (its low 16 bits) does.
MenuAction menuCommandAction(int command);

// The template of the dialog that action opens on the window thread, 0 for
// an action that opens none.
int menuDialogTemplateId(MenuAction action);

// The folder part of a path the Save-As chooser returned: everything up to
// and including its last separator, however deep. A path without separator
// gives an empty folder. Separators are '/' and, on Windows, '\'.
std::string folderOfChosenPath(const std::string& path);

// The text of the one message box that tells the user periodic outputs were
// switched off for want of disk space; reasons are the loop's lines.
std::string diskSpaceMessage(const std::string& reasons);
constexpr const char* diskSpaceMessageTitle = "Caloria";

}  // namespace caloria
