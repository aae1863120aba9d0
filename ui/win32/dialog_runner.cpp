#include "ui/win32/dialog_runner.h"

#include <vector>

namespace caloria::win32 {

void Win32DialogView::setItemText(int id, const std::string& text) { SetDlgItemTextA(dialog_, id, text.c_str()); }

std::string Win32DialogView::itemText(int id) const {
    const HWND control = GetDlgItem(dialog_, id);
    if (control == nullptr) return {};
    const int length = GetWindowTextLengthA(control);
    if (length <= 0) return {};
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    const UINT copied = GetDlgItemTextA(dialog_, id, buffer.data(), static_cast<int>(buffer.size()));
    return std::string(buffer.data(), copied);
}

void Win32DialogView::setChecked(int id, bool checked) {
    CheckDlgButton(dialog_, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool Win32DialogView::isChecked(int id) const { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }

void Win32DialogView::addListEntry(int id, const std::string& text) {
    SendDlgItemMessageA(dialog_, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void Win32DialogView::setListSelection(int id, int index) {
    SendDlgItemMessageA(dialog_, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int Win32DialogView::listSelection(int id) const {
    const LRESULT selection = SendDlgItemMessageA(dialog_, id, CB_GETCURSEL, 0, 0);
    return selection == CB_ERR ? -1 : static_cast<int>(selection);
}

void Win32DialogView::endDialog(int result) { EndDialog(dialog_, result); }

INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* logic = reinterpret_cast<DialogLogic*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        if (logic == nullptr) return TRUE;
        Win32DialogView view(dialog);
        return logic->initialise(view) ? TRUE : FALSE;
    }
    if (message != WM_COMMAND) return FALSE;
    auto* logic = reinterpret_cast<DialogLogic*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (logic == nullptr) return FALSE;
    Win32DialogView view(dialog);
    return logic->command(view, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
}

INT_PTR runDialog(HWND owner, int templateId, DialogLogic& logic) {
    // The template comes from the program file's own resources; the logic
    // rides along as the creation parameter.
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId), owner, dialogProcedure,
                           reinterpret_cast<LPARAM>(&logic));
}

}  // namespace caloria::win32
