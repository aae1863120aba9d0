/*
 * Turns menu commands, key presses and mouse releases into changes to the run state, a statistics
 * report, a dialog or a call to one of the shell's callbacks. Menu and keyboard are first
 * translated to an action or an outcome, and both routes then share writeReport and
 * toggleStatistics. A callback called from here is tested first, so one the shell left empty does
 * nothing.
 */
#include "app/desktop_commands.h"

#include <memory>

#include "app/dialogs.h"
#include "app/main_window_logic.h"
#include "app/statistics_report.h"
#include "loop/run_state.h"

namespace caloria {

DesktopCommands::DesktopCommands(RunState& state, Console& console, DialogServices& services,
                                 ShownSurface surface, ShellActions actions)
    : state_(state), console_(console), services_(services), surface_(std::move(surface)), actions_(std::move(actions)) {}

bool DesktopCommands::runCommand(int command) {
    const MenuAction action = menuCommandAction(command);
    switch (action) {
        case MenuAction::NotACommand: return false;
        case MenuAction::Exit:
            if (actions_.exit) actions_.exit();
            break;
        case MenuAction::ChooseLogFolder: services_.chooseLogFolder(); break;
        case MenuAction::WriteReport: writeReport(); break;
        case MenuAction::ToggleStatistics: toggleStatistics(); break;
        default:
            // An action whose template id is 0 opens nothing, yet still counts as handled: the
            // result below is true.
            if (const int templateId = menuDialogTemplateId(action)) runDialog(templateId);
            break;
    }
    return true;
}

void DesktopCommands::pressKey(int virtualKeyCode) {
    switch (handleKey(state_, console_, virtualKeyCode)) {
        case KeyOutcome::Quit:
            if (actions_.quit) actions_.quit();
            break;
        case KeyOutcome::Report: writeReport(); break;
        case KeyOutcome::Statistics: toggleStatistics(); break;
        default: break;
    }
}

void DesktopCommands::releaseLeftButton() { handleLeftButtonRelease(state_); }

int DesktopCommands::runDialog(int templateId) {
    // The simulation goes on meanwhile: a coefficient changed in "Parameters"
    // acts on the running steps at once.
    const std::unique_ptr<DialogLogic> logic = makeDialogLogic(templateId, state_, console_, services_);
    // A shell without showDialog gets the same -1 as an unknown template.
    if (!logic || !actions_.showDialog) return -1;
    return actions_.showDialog(*logic);
}

void DesktopCommands::toggleStatistics() {
    if (actions_.toggleStatistics) actions_.toggleStatistics();
}

void DesktopCommands::writeReport() {
    ReportSources sources;
    sources.statistics = statistics_;
    if (surface_.copyAll) {
        // The picture is copied when the report calls this, not now, so this object must still
        // exist then.
        sources.picture = [this] {
            // Doubling comes before the cut to a whole number: a halfWidth of 400.3 gives 800.
            return copyRoomPicture(surface_.width, surface_.height, static_cast<int>(2.0 * state_.halfWidth),
                                   static_cast<int>(2.0 * state_.halfHeight), surface_.copyAll);
        };
    }
    sources.open = actions_.openPage;
    writeStatisticsReport(state_, sources, console_);
}

}  // namespace caloria
