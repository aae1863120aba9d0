#pragma once
// The loop host of the Windows program: drawing on the in-memory surfaces
// that the main window shows, the start-up dialogs run on the worker thread
// itself, owned by the main window, and the loop's messages on the program's
// console.
#include <windows.h>

#include "host/console_host.h"

namespace caloria {
class Console;
struct RunState;
}

namespace caloria::win32 {

class ShellServices;

class DesktopHost final : public ConsoleHost {
public:
    DesktopHost(RunState& state, Console& console, ShellServices& services);

    // The owner of the start-up dialogs; set before the worker starts.
    void setMainWindow(HWND window) { mainWindow_ = window; }

    // Runs the dialog modally on the calling thread (the worker); the main
    // window, on the window thread, is disabled until it closes.
    void runStartupDialog(StartupDialog dialog) override;

    // One message box shown by the main window on its own thread
    // (diskSpaceMessage), so the steps go on meanwhile.
    void outputsSwitchedOff(const std::string& reasons) override;


private:
    RunState& state_;
    ShellServices& services_;
    HWND mainWindow_ = nullptr;
};

}  // namespace caloria::win32
