#pragma once
// The folder the program was started in. The state file and a relative
// output folder are kept there for the whole run: on Windows the file
// chooser makes the folder the user browsed to the current one, and a name
// relative to the current folder would follow it.
#include <string>

namespace caloria {

struct OutputState;

// The current folder with its trailing separator; empty when the system
// cannot tell.
std::string currentFolder();

// Anchors the state file and a relative output folder to the current folder
// (anchorToFolder). Called once at start-up, before any dialog.
void anchorToStartFolder(OutputState& output);

}  // namespace caloria
