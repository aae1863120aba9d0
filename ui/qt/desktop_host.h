#pragma once
// The loop host of the desktop program: drawing on the in-memory surfaces
// that the main window shows, the start-up dialogs run on the window thread
// while the worker waits, and the loop's messages on the program's console.
#include "host/console_host.h"

namespace caloria {

class Console;
class MainWindow;

class DesktopHost final : public ConsoleHost {
public:
    DesktopHost(const SimulationState& state, Console& console);

    // The window that owns the start-up dialogs; set before the worker
    // starts.
    void setMainWindow(MainWindow* window) { window_ = window; }

    // Called on the worker: the dialog runs modally on the window thread and
    // this returns when it is closed. The window thread must never wait for
    // the worker, or the two would wait for each other.
    void runStartupDialog(StartupDialog dialog) override;

    // One message box on the window thread; while it is open, further
    // reasons go to the console alone.
    void outputsSwitchedOff(const std::string& reasons) override;


private:
    MainWindow* window_ = nullptr;  // written before the worker starts, then only read
    bool diskMessageOpen_ = false;  // window thread only
};

}  // namespace caloria
