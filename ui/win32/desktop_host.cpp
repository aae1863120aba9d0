/*
 * Runs start-up dialogs on the calling thread, but posts the disk space message to the main
 * window, so that the caller does not wait for it to be read.
 */
#include "ui/win32/desktop_host.h"

#include <string>

#include "app/console.h"
#include "app/dialogs.h"
#include "app/main_window_logic.h"
#include "ui/win32/dialog_runner.h"
#include "ui/win32/main_window.h"
#include "ui/win32/shell_services.h"

namespace caloria::win32 {

DesktopHost::DesktopHost(RunState& state, Console& console, ShellServices& services)
    : ConsoleHost(state, console), state_(state), services_(services) {}

void DesktopHost::runStartupDialog(StartupDialog dialog) {
    const int templateId = startupDialogTemplateId(dialog);
    std::unique_ptr<DialogLogic> logic = makeDialogLogic(templateId, state_, console_, services_);
    // No logic means no dialog. The dialog keeps only a raw pointer to the logic, which lives
    // until the modal call returns.
    if (logic) runDialog(mainWindow_, templateId, *logic);
}

void DesktopHost::outputsSwitchedOff(const std::string& reasons) {
    if (mainWindow_ == nullptr) return;
    // The window takes the text and frees it.
    auto* text = new std::string(diskSpaceMessage(reasons));
    // After a successful post the text may already be freed, so it must not be touched here.
    if (!PostMessageA(mainWindow_, diskSpaceMessageId, 0, reinterpret_cast<LPARAM>(text))) delete text;
}



}  // namespace caloria::win32
