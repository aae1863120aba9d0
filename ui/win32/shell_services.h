#pragma once
// What the dialogs need from the Windows program: the Save-As chooser of the
// output folder, the last path it returned, a message box and a repaint of
// the main window.
#include <windows.h>

#include <commdlg.h>

#include <string>

#include "app/folder_chooser.h"

namespace caloria {
struct RunState;
class Console;
}  // namespace caloria

namespace caloria::win32 {

// Room of the chooser's path and title buffers in characters, terminator
// included: the longest path the system's wide functions take.
constexpr DWORD chooserPathCapacity = 32768;

// The Save-As record as the folder chooser runs it: the two filters (the
// first chosen), "bmp" appended to a name typed without extension, and a
// question before an existing file is chosen. Nothing is ever written to
// that file; only its folder is used. The current folder stays where it was
// (OFN_NOCHANGEDIR), so browsing moves no relative name. path and title hold
// capacity characters each.
void setUpFolderDialog(OPENFILENAMEW& dialog, HWND owner, wchar_t* path, wchar_t* title, DWORD capacity);

// What a failure of the chooser (CommDlgExtendedError, not 0) is told as:
// the code and what it means.
std::string chooserFailureText(DWORD error);

// The chooser (and a message box) is owned by the window in use on the
// calling thread: the "Logging" dialog at start-up, the main window from the
// menu. A chooser that fails (not a cancel) is said in a message box and on
// the console; the output folder is then left empty as after a cancel.
class ShellServices final : public FolderChooserServices {
public:
    // pathCapacity: the chooser's buffers, in characters (tests give less).
    ShellServices(RunState& state, Console& console, HWND mainWindow,
                  DWORD pathCapacity = chooserPathCapacity);

    void showMessage(const std::string& title, const std::string& text) override;
    // The main window paints its invalid part at once.
    void repaintOwner() override;

    void setMainWindow(HWND window) { mainWindow_ = window; }

private:
    std::optional<ChosenPath> askForPath() override;
    HWND owner() const;

    RunState& state_;
    Console& console_;
    HWND mainWindow_;
    DWORD pathCapacity_;
};

}  // namespace caloria::win32
