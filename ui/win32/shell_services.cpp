#include "ui/win32/shell_services.h"


namespace caloria::win32 {

namespace {
// Pairs of a filter's name and its pattern, ended by an empty name.
constexpr char folderFilters[] = "Data Files (*.DAT)\0*.dat\0All Files (*.*)\0*.*\0";
}  // namespace

void setUpFolderDialog(OPENFILENAMEA& dialog, HWND owner, char* path, char* title) {
    dialog = OPENFILENAMEA{};
    dialog.lStructSize = sizeof(OPENFILENAMEA);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = folderFilters;
    dialog.nFilterIndex = 0;
    dialog.lpstrFile = path;
    dialog.nMaxFile = chooserPathCapacity;
    dialog.lpstrFileTitle = title;
    dialog.nMaxFileTitle = chooserPathCapacity;
    dialog.Flags = OFN_OVERWRITEPROMPT;
    dialog.lpstrDefExt = "bmp";
}

ShellServices::ShellServices(SimulationState& state, HWND mainWindow)
    : FolderChooserServices(state), mainWindow_(mainWindow) {}

HWND ShellServices::owner() const {
    const HWND active = GetActiveWindow();
    return active != nullptr ? active : mainWindow_;
}

std::optional<FolderChooserServices::ChosenPath> ShellServices::askForPath() {
    char path[chooserPathCapacity] = {};
    char title[chooserPathCapacity] = {};
    OPENFILENAMEA dialog;
    setUpFolderDialog(dialog, owner(), path, title);
    if (!GetSaveFileNameA(&dialog)) return std::nullopt;
    return ChosenPath{path, path};
}

void ShellServices::showMessage(const std::string& title, const std::string& text) {
    // Above the dialog that asked for it, which stays disabled meanwhile.
    MessageBoxA(owner(), text.c_str(), title.c_str(), MB_OK | MB_ICONWARNING);
}

void ShellServices::repaintOwner() {
    if (mainWindow_ != nullptr) UpdateWindow(mainWindow_);
}

}  // namespace caloria::win32
