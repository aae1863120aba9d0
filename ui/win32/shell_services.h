#pragma once
// What the dialogs need from the Windows program: the Save-As chooser of the
// output folder, the last path it returned, a message box and a repaint of
// the main window.
#include <windows.h>

#include <commdlg.h>

#include <string>

#include "app/folder_chooser.h"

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

// The chooser (and a message box) is owned by the window in use on the
// calling thread: the "Logging" dialog at start-up, the main window from the
// menu.
class ShellServices final : public FolderChooserServices {
public:
    ShellServices(SimulationState& state, HWND mainWindow);

    void showMessage(const std::string& title, const std::string& text) override;
    // The main window paints its invalid part at once.
    void repaintOwner() override;

    void setMainWindow(HWND window) { mainWindow_ = window; }

private:
    std::optional<ChosenPath> askForPath() override;
    HWND owner() const;

    HWND mainWindow_;
};

}  // namespace caloria::win32
