/*
 * Turns the dialog, menu and accelerator tables into the text of one resource script. The writers
 * append to a single string in turn, and the order of the tables' entries is kept in the output.
 * Template flags are translated into Windows style bits here and written as plain hexadecimal
 * numbers, so the script needs no style names from the Windows headers. Every text taken from the
 * tables passes through the quoting function first.
 */
#include "ui/win32/resource_script.h"

#include <windows.h>

#include <cstdio>

namespace caloria::win32 {

namespace {

// Text in a resource script: quotes are doubled, and the script language
// reads backslashes as escapes.
std::string quoted(const char* text) {
    // A text a"b\c comes out as "a""b\\c", with the outer quotes included. The text must not be
    // null; the menu writer tests for that before calling.
    std::string out = "\"";
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '"') out += "\"\"";
        else if (*p == '\\') out += "\\\\";
        else out += *p;
    }
    out += '"';
    return out;
}

std::string hex(uint32_t value) {
    char buffer[16];
    // The cast matches the lX format, as uint32_t need not be unsigned long. Two characters of
    // prefix, eight digits and the terminator take 11 of the 16 bytes.
    std::snprintf(buffer, sizeof buffer, "0x%08lX", static_cast<unsigned long>(value));
    return buffer;
}

std::string number(int value) { return std::to_string(value); }

void writeDialog(std::string& out, const DialogTemplate& dialog) {
    out += number(dialog.resourceId) + " DIALOGEX " + number(dialog.x) + ", " + number(dialog.y) + ", " +
           number(dialog.width) + ", " + number(dialog.height) + "\n";
    out += "STYLE " + hex(dialogStyle()) + "\n";
    out += "CAPTION " + quoted(dialog.caption) + "\n";
    // Point size, face, weight, italic, character set (1 is the default set).
    out += "FONT " + number(dialog.pointSize) + ", " + quoted(dialog.fontName) + ", " + number(dialog.weight) +
           ", 0, 1\n";
    out += "BEGIN\n";
    // The order of the controls matters: the dialog manager creates them in this order, which is
    // also the order of the Tab key and of the groups.
    for (const ControlTemplate& c : dialog.controls) {
        out += "    CONTROL " + quoted(c.text) + ", " + number(c.id) + ", " + quoted(controlClassName(c.controlClass)) +
               ", " + hex(controlStyle(c)) + ", " + number(c.x) + ", " + number(c.y) + ", " + number(c.width) + ", " +
               number(c.height) + "\n";
    }
    out += "END\n\n";
}

void writeMenu(std::string& out) {
    out += number(mainMenuResourceId) + " MENU\nBEGIN\n";
    for (const MenuTemplate& menu : mainMenuTemplate()) {
        out += "    POPUP " + quoted(menu.title) + "\n    BEGIN\n";
        for (const MenuItemTemplate& item : menu.items) {
            // An item without text stands for a separator; its command and its flags are not
            // looked at.
            if (item.text == nullptr) {
                out += "        MENUITEM SEPARATOR\n";
                continue;
            }
            out += "        MENUITEM " + quoted(item.text) + ", " + number(item.command);
            if (item.grayed) out += ", GRAYED";
            if (item.checked) out += ", CHECKED";
            out += "\n";
        }
        out += "    END\n";
    }
    out += "END\n\n";
}

void writeAccelerators(std::string& out) {
    out += number(acceleratorTableResourceId) + " ACCELERATORS\nBEGIN\n";
    for (const AcceleratorTemplate& a : acceleratorTemplate()) {
        // The key becomes a string of one character so that it can go through the same quoting as
        // other texts.
        const char key[2] = {a.key, '\0'};
        // With VIRTKEY the character names a virtual key rather than a typed character, so the
        // state of Shift or Caps Lock does not change which letter matches; for a letter that is
        // the capital.
        out += "    " + quoted(key) + ", " + number(a.command) + ", VIRTKEY, ALT";
        // NOINVERT keeps the menu bar from lighting up the command's menu when the key is used.
        if (a.noInvert) out += ", NOINVERT";
        out += "\n";
    }
    out += "END\n";
}

}  // namespace

uint32_t dialogStyle() { return DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU; }

uint32_t controlStyle(const ControlTemplate& c) {
    // For example, an edit control with a tab stop and a border, and no other flag, gets
    // 0x50000000 + 0x00010000 + 0x00800000 = 0x50810000.
    uint32_t style = WS_CHILD | WS_VISIBLE;
    if (c.style & StyleTabStop) style |= WS_TABSTOP;
    if (c.style & StyleGroup) style |= WS_GROUP;
    switch (c.controlClass) {
        case ControlClass::Button:
            // The button types are numbers, not separate bits, so exactly one may be chosen: a
            // check box (3) combined with a radio button (9) would give 11, the owner-drawn type.
            // If several flags are set, the first one tested here wins.
            if (c.style & StyleDefaultPushButton) style |= BS_DEFPUSHBUTTON;
            else if (c.style & StyleAutoRadioButton) style |= BS_AUTORADIOBUTTON;
            else if (c.style & StyleAutoCheckBox) style |= BS_AUTOCHECKBOX;
            else style |= BS_PUSHBUTTON;
            break;
        case ControlClass::Static:
            // The alignment is likewise a single choice, while the sunken edge is a bit that can
            // be added to either.
            style |= (c.style & StyleCentered) ? SS_CENTER : SS_LEFT;
            if (c.style & StyleSunkenEdge) style |= SS_SUNKEN;
            break;
        case ControlClass::Edit:
            style |= ES_LEFT;
            if (c.style & StyleBorder) style |= WS_BORDER;
            if (c.style & StyleAutoHScroll) style |= ES_AUTOHSCROLL;
            break;
        case ControlClass::ComboBox:
            // Unsorted, so entry i stays row i; the list scrolls when it holds
            // more entries than its height shows.
            style |= WS_VSCROLL;
            if (c.style & StyleDropDown) style |= CBS_DROPDOWN;
            break;
    }
    return style;
}

const char* controlClassName(ControlClass controlClass) {
    switch (controlClass) {
        case ControlClass::Button: return "Button";
        case ControlClass::Static: return "Static";
        case ControlClass::Edit: return "Edit";
        case ControlClass::ComboBox: return "ComboBox";
    }
    // Reached only for a value outside the four enumerators, since each of those returns above.
    return "Static";
}

std::string resourceScript() {
    std::string out =
        "// Written at build time from app/templates.cpp; edit the tables there.\n\n"
        // The tables' texts are UTF-8 ("Statistics report..." ends in an
        // ellipsis); the resources keep them as UTF-16.
        "#pragma code_page(65001)\n\n"
        // English (United States).
        "LANGUAGE 9, 1\n\n";
    // The code page and language lines are already in the string at this point; they apply to what
    // follows them, so the resources must come after.
    for (const DialogTemplate& dialog : dialogTemplates()) writeDialog(out, dialog);
    writeMenu(out);
    writeAccelerators(out);
    return out;
}

}  // namespace caloria::win32
