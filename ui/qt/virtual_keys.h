#pragma once
// Qt keys as the Windows virtual-key codes the keyboard commands are defined
// on, so that the keys that share a command with a letter (F1 with P, keypad
// 4 with D, ...) do so here too.
#include <Qt>

namespace caloria {

// The virtual-key code of a Qt key with its modifiers: letters 0x41 to 0x5A,
// digits 0x30 to 0x39, keypad digits 0x60 to 0x69 and keypad operators 0x6A
// to 0x6F, F1 to F24 from 0x70. 0 for any other key, none of which is a
// command.
int virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);

}  // namespace caloria
