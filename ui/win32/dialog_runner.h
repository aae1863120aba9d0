#pragma once
// Modal dialogs from the program's own dialog templates, driven by the shared
// dialog logic through a view over the dialog window's controls.
#include <windows.h>

#include <string>

#include "app/dialog_view.h"

namespace caloria::win32 {

// The view interface on a dialog window: control texts, check marks, combo
// box entries and the end of the dialog.
class Win32DialogView final : public DialogView {
public:
    explicit Win32DialogView(HWND dialog) : dialog_(dialog) {}

    CALORIA_DIALOG_VIEW_OPERATIONS;

private:
    HWND dialog_;
};

// Gives each one-line label of dialog whose text is wider than the label a
// font in which it fits (normal weight, smaller as needed), without moving
// or resizing it; the fonts go with the dialog. The dialog procedure does
// this as a dialog opens.
void fitLabels(HWND dialog);

// The dialog procedure of every dialog of the program: the initialisation
// and command messages go to the logic given as the dialog's creation
// parameter; every other message is left to the dialog manager.
INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Runs the dialog of template templateId modally, owned by owner (disabled
// while it is open), with logic, on the calling thread; returns the value it
// ended with, or -1 when it could not be created.
INT_PTR runDialog(HWND owner, int templateId, DialogLogic& logic);

}  // namespace caloria::win32
