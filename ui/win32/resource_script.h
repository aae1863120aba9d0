#pragma once
// The program file's dialogs, menu and accelerators as a resource script,
// written from the tables in app/templates.h at build time, so the
// Qt views and the Windows dialogs share one source.
#include <cstdint>
#include <string>

#include "app/templates.h"

namespace caloria::win32 {

// The window styles of a dialog of the program: popup with caption, system
// menu (close box only) and modal frame.
uint32_t dialogStyle();

// The window style of a control of the template, with WS_CHILD | WS_VISIBLE.
uint32_t controlStyle(const ControlTemplate& control);

// The window class name the dialog manager creates for a control.
const char* controlClassName(ControlClass controlClass);

// The resource script: every dialog template as DIALOGEX, menu 103 and
// accelerator table 104. The icons and the manifest have a script of their
// own beside it.
std::string resourceScript();

}  // namespace caloria::win32
