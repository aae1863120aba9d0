#pragma once
// The simulation host of the desktop program: drawing on the in-memory
// surfaces that the main window shows, and the start-up dialogs run on the
// window thread while the worker waits.
#include "render/surface_host.h"

namespace caloria {

class MainWindow;

class DesktopHost final : public SurfaceHost {
public:
    explicit DesktopHost(const SimulationState& state);

    // The window that owns the start-up dialogs; set before the worker
    // starts.
    void setMainWindow(MainWindow* window) { window_ = window; }

    // Called on the worker: the dialog runs modally on the window thread and
    // this returns when it is closed. The window thread must never wait for
    // the worker, or the two would wait for each other.
    void runStartupDialog(StartupDialog dialog) override;

    // The console lines, and one message box on the window thread; while it
    // is open, further reasons go to the console alone.
    void outputsSwitchedOff(const std::string& consoleLines, const std::string& reasons) override;

private:
    MainWindow* window_ = nullptr;  // written before the worker starts, then only read
    bool diskMessageOpen_ = false;  // window thread only
};

}  // namespace caloria
