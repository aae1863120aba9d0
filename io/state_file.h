#pragma once
#include <string>

#include "sim/state.h"

namespace caloria {

struct SimulationState;

// Writes the whole run to path (a temporary file beside it, renamed over it,
// so an interrupted save leaves the previous file whole). On failure prints
// one line naming the file on standard error and returns false.
bool saveState(const SimulationState& state, const char* path);
inline bool saveState(const SimulationState& state) { return saveState(state, state.stateFileName.c_str()); }

// Appends the balls of the file at path and restores its settings. A file that
// cannot be opened or parsed changes nothing: one line on standard error names
// the file and what was wrong, and the same text goes to *error.
bool loadState(SimulationState& state, const char* path, std::string* error = nullptr);
inline bool loadState(SimulationState& state, std::string* error = nullptr) {
    return loadState(state, state.stateFileName.c_str(), error);
}

}  // namespace caloria
