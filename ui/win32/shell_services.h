#pragma once
// What the dialogs need from the Windows program: the Save-As chooser of the
// output folder, the last path it returned, a message box and a repaint of
// the main window.
#include <windows.h>

#include <commdlg.h>

#include <mutex>
#include <string>

#include "app/dialog_view.h"

namespace caloria {
struct SimulationState;
}

namespace caloria::win32 {

// Capacity of the chooser's path and title buffers, terminator included.
constexpr DWORD chooserPathCapacity = 128;

// The Save-As record as the folder chooser runs it: the two filters (the
// first chosen), "bmp" appended to a name typed without extension, and a
// question before an existing file is chosen. Nothing is ever written to
// that file; only its folder is used.
void setUpFolderDialog(OPENFILENAMEA& dialog, HWND owner, char* path, char* title);

class ShellServices final : public DialogServices {
public:
    ShellServices(SimulationState& state, HWND mainWindow);

    // The output folder is cleared first and stays empty unless the user
    // confirms a path, whose folder (up to its last '\' or '/') then becomes
    // the output folder. The chooser is owned by the window in use on the
    // calling thread: the "Logging" dialog at start-up, the main window from
    // the menu.
    void chooseLogFolder() override;
    std::string lastChosenPath() const override;
    void showMessage(const std::string& title, const std::string& text) override;
    // The main window paints its invalid part at once.
    void repaintOwner() override;

    void setMainWindow(HWND window) { mainWindow_ = window; }

private:
    HWND owner() const;

    SimulationState& state_;
    HWND mainWindow_;
    // The start-up dialogs use the chooser on the worker thread, the menu on
    // the window thread.
    mutable std::mutex mutex_;
    std::string lastChosenPath_;
};

}  // namespace caloria::win32
