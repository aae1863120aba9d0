#include "ui/win32/dialog_runner.h"

#include <string>
#include <vector>

namespace caloria::win32 {

namespace {

constexpr const char* fittedFontsProperty = "caloria.fittedFonts";
// Posted to a dialog with a combo box's id: show its text from the start.
constexpr UINT showComboStartMessage = WM_APP + 2;

bool isClass(HWND window, const char* name) {
    char found[32] = {};
    GetClassNameA(window, found, sizeof found);
    return lstrcmpiA(found, name) == 0;
}

// The height of a line of text in font.
int lineHeight(HWND control, HFONT font) {
    const HDC dc = GetDC(control);
    const HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return metrics.tmHeight;
}

// The width the text takes on one line in font.
int textWidth(HWND control, HFONT font, const std::string& text) {
    const HDC dc = GetDC(control);
    const HGDIOBJ previous = SelectObject(dc, font);
    RECT box{0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return box.right - box.left;
}

// A one-line static label whose text is wider than its control, in the
// dialog's bold font, would wrap and show its first word alone ("# Balls"
// shows "#"). The
// control keeps its place and size; its text gets the same face in normal
// weight, and smaller until it fits on one line. The fonts made live as long
// as the dialog.
void fitLabel(HWND control, std::vector<HFONT>& made) {
    const int length = GetWindowTextLengthA(control);
    if (length <= 0) return;
    std::string text(static_cast<size_t>(length) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(control, text.data(), length + 1)));
    RECT client;
    GetClientRect(control, &client);
    const int room = client.right - client.left;
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    if (font == nullptr || textWidth(control, font, text) <= room) return;
    // A label with room for two lines or more is meant to wrap.
    if (client.bottom - client.top >= 2 * lineHeight(control, font)) return;

    LOGFONTA shape{};
    if (GetObjectA(font, sizeof shape, &shape) == 0) return;
    shape.lfWeight = FW_NORMAL;
    int height = shape.lfHeight < 0 ? -shape.lfHeight : shape.lfHeight;
    for (; height >= 6; --height) {
        shape.lfHeight = -height;
        const HFONT smaller = CreateFontIndirectA(&shape);
        if (smaller == nullptr) return;
        if (textWidth(control, smaller, text) <= room || height == 6) {
            made.push_back(smaller);
            SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(smaller), FALSE);
            return;
        }
        DeleteObject(smaller);
    }
}

}  // namespace

void fitLabels(HWND dialog) {
    auto* made = static_cast<std::vector<HFONT>*>(GetPropA(dialog, fittedFontsProperty));
    if (made == nullptr) {
        made = new std::vector<HFONT>;
        SetPropA(dialog, fittedFontsProperty, made);
    }
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (isClass(child, "Static")) fitLabel(child, *made);
    }
}

namespace {

void freeFittedFonts(HWND dialog) {
    auto* made = static_cast<std::vector<HFONT>*>(RemovePropA(dialog, fittedFontsProperty));
    if (made == nullptr) return;
    for (const HFONT font : *made) DeleteObject(font);
    delete made;
}

// A drop-down whose text is wider than its field shows the text's end after
// a choice (the caret ends up behind the text); the start, where the count
// is, is what matters.
void showComboStart(HWND combo) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (!GetComboBoxInfo(combo, &info) || info.hwndItem == nullptr) return;
    SendMessageA(info.hwndItem, EM_SETSEL, 0, 0);
    SendMessageA(info.hwndItem, EM_SCROLLCARET, 0, 0);
}

// A drop-down narrower than its longest entry cuts the text it shows
// closed ("Balls = 25000 radius = 2" at 150 %). Its face is widened to the
// longest entry, its button and its edges, as far as the dialog's right
// edge (keeping the margin it has on the left), and its list to the longest
// entry whatever room the face has. The template's list has nothing to the
// right of the face.
void fitComboBox(HWND dialog, HWND combo) {
    const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    if (count == CB_ERR || count <= 0) return;
    const HFONT font = reinterpret_cast<HFONT>(SendMessageA(combo, WM_GETFONT, 0, 0));
    int widest = 0;
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        if (length == CB_ERR) continue;
        std::string text(static_cast<size_t>(length) + 1, '\0');
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(length));
        const int width = textWidth(combo, font, text);
        if (width > widest) widest = width;
    }
    // The field's margins, its edges and the button, and an average
    // character to spare: a face that shows the text with nothing to spare
    // cuts it where a font draws a little wider.
    TEXTMETRICA metrics{};
    {
        const HDC dc = GetDC(combo);
        const HGDIOBJ previous = SelectObject(dc, font);
        GetTextMetricsA(dc, &metrics);
        SelectObject(dc, previous);
        ReleaseDC(combo, dc);
    }
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (!GetComboBoxInfo(combo, &info)) return;
    const LRESULT margins = info.hwndItem != nullptr ? SendMessageA(info.hwndItem, EM_GETMARGINS, 0, 0) : 0;
    const int textRoom = widest + LOWORD(margins) + HIWORD(margins) + metrics.tmAveCharWidth;
    SendMessageA(combo, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(textRoom + 4 * GetSystemMetrics(SM_CXEDGE)), 0);

    RECT face;
    GetWindowRect(combo, &face);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&face), 2);
    // What the face has beside its text field: edges and button.
    const int besideText = (face.right - face.left) - (info.rcItem.right - info.rcItem.left);
    const int wanted = textRoom + besideText;
    RECT client;
    GetClientRect(dialog, &client);
    const int room = client.right - 2 * face.left;
    const int width = wanted < room ? wanted : room;
    if (width <= face.right - face.left) return;
    // The height given to a drop-down is its face and its list.
    RECT whole;
    SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&whole));
    SetWindowPos(combo, nullptr, 0, 0, width, whole.bottom - whole.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void fitComboBoxes(HWND dialog) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (isClass(child, "ComboBox")) fitComboBox(dialog, child);
    }
}

}  // namespace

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
    if (const HWND combo = GetDlgItem(dialog_, id)) showComboStart(combo);
}

int Win32DialogView::listSelection(int id) const {
    const LRESULT selection = SendDlgItemMessageA(dialog_, id, CB_GETCURSEL, 0, 0);
    return selection == CB_ERR ? -1 : static_cast<int>(selection);
}

void Win32DialogView::endDialog(int result) { EndDialog(dialog_, result); }

INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        fitLabels(dialog);
        auto* logic = reinterpret_cast<DialogLogic*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        if (logic == nullptr) return TRUE;
        Win32DialogView view(dialog);
        const bool focus = logic->initialise(view);
        // Once the lists hold their entries.
        fitComboBoxes(dialog);
        return focus ? TRUE : FALSE;
    }
    if (message == WM_NCDESTROY) {
        freeFittedFonts(dialog);
        return FALSE;
    }
    if (message == showComboStartMessage) {
        const HWND combo = GetDlgItem(dialog, static_cast<int>(wParam));
        if (combo != nullptr) showComboStart(combo);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    const int notification = HIWORD(wParam);
    if ((notification == CBN_SELCHANGE || notification == CBN_CLOSEUP || notification == CBN_SELENDOK) &&
        lParam != 0 && isClass(reinterpret_cast<HWND>(lParam), "ComboBox")) {
        // After the combo box has put the chosen text in its field.
        PostMessageA(dialog, showComboStartMessage, LOWORD(wParam), 0);
    }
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
