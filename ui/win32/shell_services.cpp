/*
 * Asks for the output folder's path with the Windows Save-As dialog and hands the answer back as
 * UTF-8 text. askForPath fills the dialog record through setUpFolderDialog and shows it; on a
 * failure it words the code with chooserFailureText and tells the console and the user. The
 * chooser and the message boxes take their parent window from owner() at the moment they open.
 */
#include "ui/win32/shell_services.h"

#include <cderr.h>

#include <cstdio>
#include <vector>

#include "app/console.h"
#include "io/system_path.h"
#include "loop/run_state.h"

namespace caloria::win32 {

namespace {
// Pairs of a filter's name and its pattern, ended by an empty name.
constexpr wchar_t folderFilters[] = L"Data Files (*.DAT)\0*.dat\0All Files (*.*)\0*.*\0";
}  // namespace

void setUpFolderDialog(OPENFILENAMEW& dialog, HWND owner, wchar_t* path, wchar_t* title, DWORD capacity) {
    // Zeroes the fields not set below, so no hook, template or initial folder is in force.
    dialog = OPENFILENAMEW{};
    dialog.lStructSize = sizeof(OPENFILENAMEW);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = folderFilters;
    dialog.nFilterIndex = 0;
    // Read as well as written: the text already in path is the name first shown, so it must be
    // terminated, and empty for no suggestion.
    dialog.lpstrFile = path;
    dialog.nMaxFile = capacity;
    dialog.lpstrFileTitle = title;
    dialog.nMaxFileTitle = capacity;
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR;
    dialog.lpstrDefExt = L"bmp";
}

// Codes without a case keep the general wording, and the number still tells them apart.
// FNERR_BUFFERTOOSMALL, 0x3003, gives "error 0x3003: the path chosen is longer than the chooser
// can return".
std::string chooserFailureText(DWORD error) {
    const char* meaning = "the dialog could not be shown";
    switch (error) {
        case FNERR_BUFFERTOOSMALL:
            meaning = "the path chosen is longer than the chooser can return";
            break;
        case FNERR_INVALIDFILENAME:
            meaning = "the file name is not valid";
            break;
        case FNERR_SUBCLASSFAILURE:
        case CDERR_MEMALLOCFAILURE:
        case CDERR_MEMLOCKFAILURE:
            meaning = "there was not enough memory";
            break;
        default:
            break;
    }
    char code[16];
    std::snprintf(code, sizeof code, "0x%04lX", static_cast<unsigned long>(error));
    return std::string("error ") + code + ": " + meaning;
}

ShellServices::ShellServices(RunState& state, Console& console, HWND mainWindow, DWORD pathCapacity)
    : FolderChooserServices(state),
      state_(state),
      console_(console),
      mainWindow_(mainWindow),
      pathCapacity_(pathCapacity) {}

// GetActiveWindow sees only the calling thread's windows and is null when none of them is active;
// the main window then stands in.
HWND ShellServices::owner() const {
    const HWND active = GetActiveWindow();
    return active != nullptr ? active : mainWindow_;
}

std::optional<FolderChooserServices::ChosenPath> ShellServices::askForPath() {
    // On the heap: the room a path may take is 64 KB a buffer.
    std::vector<wchar_t> path(pathCapacity_, L'\0');
    std::vector<wchar_t> title(pathCapacity_, L'\0');
    OPENFILENAMEW dialog;
    setUpFolderDialog(dialog, owner(), path.data(), title.data(), pathCapacity_);
    if (GetSaveFileNameW(&dialog)) {
        const std::string chosen = utf8Text(path.data());
        return ChosenPath{chosen, chosen};
    }
    // Zero here means the user cancelled. Read it before another common dialog runs, which would
    // replace the code.
    const DWORD error = CommDlgExtendedError();
    if (error != 0) {
        // Not a cancel: the user must hear that the choice was not taken.
        const std::string why = "The output folder could not be chosen (" + chooserFailureText(error) + ").";
        const std::string where = "Output files go to " + state_.logFolder.resolved() + " as after a cancel.";
        console_.reportProblem(why + " " + where);
        showMessage("Output folder", why + "\n\n" + where);
    }
    return std::nullopt;
}

void ShellServices::showMessage(const std::string& title, const std::string& text) {
    // Above the dialog that asked for it, which stays disabled meanwhile.
    MessageBoxW(owner(), wideText(text).c_str(), wideText(title).c_str(), MB_OK | MB_ICONWARNING);
}

void ShellServices::repaintOwner() {
    if (mainWindow_ != nullptr) UpdateWindow(mainWindow_);
}

}  // namespace caloria::win32
