#include "ui/win32/desktop_host.h"

#include "app/dialogs.h"
#include "ui/win32/dialog_runner.h"
#include "ui/win32/shell_services.h"

namespace caloria::win32 {

DesktopHost::DesktopHost(SimulationState& state, Console& console, ShellServices& services)
    : SurfaceHost(state), state_(state), console_(console), services_(services) {}

void DesktopHost::runStartupDialog(StartupDialog dialog) {
    const int templateId = startupDialogTemplateId(dialog);
    std::unique_ptr<DialogLogic> logic = makeDialogLogic(templateId, state_, console_, services_);
    if (logic) runDialog(mainWindow_, templateId, *logic);
}

}  // namespace caloria::win32
