/*
 * Turns key codes and menu command numbers into changes of the shared RunState or into outcome
 * values the caller must act on. Keys that flip a flag or step the buoyancy are finished here,
 * console line included, while quitting, reports and dialogs are only named in the return value. A
 * menu command takes two steps: menuCommandAction gives the action, and menuDialogTemplateId then
 * gives the dialog for it, if there is one.
 */
#include "app/main_window_logic.h"

#include <limits>

#include "app/templates.h"
#include "io/text_format.h"
#include "sim/coefficients.h"

namespace caloria {

namespace {

// Any nonzero flag counts as set and goes to 0. The flag is read once, so the printed word matches
// the value just stored.
void toggleFlag(Relaxed<uint8_t>& flag, const char* name, Console& console) {
    const bool wasSet = flag.get() != 0;
    flag = wasSet ? 0 : 1;
    console.print(formatText("%s is %s\n", name, wasSet ? "FALSE" : "TRUE"));
}

}  // namespace

// Uses the same table entry that gives U and D their step; the entry must exist, as the pointer is
// used unchecked.
bool buoyancyAllowed(double value) { return coefficientForOption("--buoyancy")->allows(value); }

KeyOutcome handleKey(RunState& state, Console& console, int virtualKeyCode) {
    // Clearing bit 0x20 folds six further keys onto the letters; they are
    // meant to act the same.
    switch (virtualKeyCode & ~0x20) {
        // F6 shows the fold: 0x75 loses bit 0x20 and becomes 0x55, the code of U.
        case keyP:
            toggleFlag(state.screenFlag, "screenFlag", console);
            return KeyOutcome::Handled;
        case keyF:
            toggleFlag(state.smallFlag, "smallFlag", console);
            return KeyOutcome::Handled;
        case keyS:
            // Only raises a request; no file is written in this call.
            state.saveRequested = 1;
            console.print("Save current state of system\n");
            return KeyOutcome::Handled;
        case keyU: {
            // No upper bound.
            const double v = coefficientForOption("--buoyancy")->step + state.buoyancyFactor.get();
            state.buoyancyFactor = v;
            console.print(formatText("%4.1f\n", v));
            return KeyOutcome::Handled;
        }
        case keyD: {
            // With a step of 0.5, D takes 1.0 to 0.5, then 0.0 fails the test and 1.0 is stored,
            // so repeated presses alternate between the two.
            double v = state.buoyancyFactor.get() - coefficientForOption("--buoyancy")->step;
            // "Not greater than 0" also catches a value that is not a number.
            if (!(v > 0.0)) v = 1.0;
            state.buoyancyFactor = v;
            console.print(formatText("%4.1f\n", v));
            return KeyOutcome::Handled;
        }
        case keyQ:
            return KeyOutcome::Quit;
        case keyR:
            return KeyOutcome::Report;
        case keyV:
            return KeyOutcome::Statistics;
        default:
            return KeyOutcome::Ignored;
    }
}

// Zero is the value that asks for the repaint, not the idle one.
void handleLeftButtonRelease(RunState& state) { state.repaintRequest = 0; }

MenuAction menuCommandAction(int command) {
    switch (command & 0xFFFF) {
        case commandExit: return MenuAction::Exit;
        case commandAbout: return MenuAction::OpenAbout;
        case commandRun:
        // Kept apart from NotACommand so that the caller does not pass these two on to the default
        // handling.
        case commandPause: return MenuAction::Nothing;
        case commandSettings: return MenuAction::OpenParameters;
        case commandHelp: return MenuAction::OpenHelp;
        case commandSave: return MenuAction::ChooseLogFolder;
        case commandReport: return MenuAction::WriteReport;
        case commandStatistics: return MenuAction::ToggleStatistics;
        default: return MenuAction::NotACommand;
    }
}

int menuDialogTemplateId(MenuAction action) {
    switch (action) {
        case MenuAction::OpenAbout: return aboutTemplateId;
        case MenuAction::OpenParameters: return parametersTemplateId;
        case MenuAction::OpenHelp: return settingsHelpTemplateId;
        // ChooseLogFolder and WriteReport land here too, so 0 does not mean there is nothing to
        // do.
        default: return 0;
    }
}

std::string folderOfChosenPath(const std::string& path) {
#ifdef _WIN32
    const char* separators = "\\/";
#else
    const char* separators = "/";
#endif
    const size_t last = path.find_last_of(separators);
    // For "/a/b/run.txt" the last separator is at 4, so five characters, "/a/b/", are kept and a
    // file name can be appended directly.
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

std::string diskSpaceMessage(const std::string& reasons) {
    // The leading line break sets the advice apart from reasons. The keys it names must stay those
    // handleKey maps to screenFlag and smallFlag.
    return reasons +
           "\nThe state file (S) is still saved. Make room on the disk, or choose another folder with File > Save, "
           "then press P for snapshots or F for frame logs to switch them on again.";
}

}  // namespace caloria
