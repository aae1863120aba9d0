#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/io_result.h"
#include "sim/state.h"

namespace caloria {

// One ball as the state file holds it.
struct StateFileBall {
    double x, y, vx, vy, temperature;
    int32_t color;
    double mass, radius;
};

// Everything a state file holds, read but not yet applied.
struct ParsedState {
    int32_t ballCount = 0;
    double ambientTemperature = 0.0;
    double conduction = 0.0;
    double ambientExchange = 0.0;
    double addedHeat = 0.0;
    double timeStep = 0.0;
    double buoyancyFactor = 0.0;
    int32_t fileSequence = 0;
    int32_t binSize = 0;
    int32_t binRows = 0;
    std::vector<StateFileBall> balls;  // ballCount of them, none when it is 0 or less
};

// The reader on bytes in memory: the values of the file, or where and why
// the text was refused ("line 3: ...") as the message. A count above
// ballCountCeiling is refused before any ball is read.
IoOutcome<ParsedState> parseState(std::string_view bytes);

// Applies a parsed file: appends its balls and restores its settings. Bin
// settings that do not fit the room are replaced by the rule for the largest
// radius, and the result's notice says so; name is the file named in it.
IoResult applyParsedState(SimulationState& state, const ParsedState& parsed, const std::string& name);

// parseState, then applyParsedState. A text that does not parse changes
// nothing; the message names the file (name) and what was wrong.
IoResult loadStateFromBytes(SimulationState& state, std::string_view bytes, const std::string& name);

// The same for the file at path, which must be a regular file: a folder, a
// device or a pipe is refused without being read.
IoResult loadState(SimulationState& state, const char* path);

// The text of the state file, with '\n' line ends.
std::string formatState(const SimulationState& state);

// Writes the whole run to path: a temporary file "<path>.tmp" beside it is
// written, flushed to the disk and renamed over path, so an interrupted save
// leaves the previous file whole. Any failure removes the temporary file and
// leaves path as it was.
IoResult saveState(const SimulationState& state, const char* path);

}  // namespace caloria
