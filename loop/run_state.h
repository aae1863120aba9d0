#pragma once
// A run as the loop works on it: the model's state and the output state io
// keeps for it, each of its own library. The step reads and moves the
// balls, and writes the files the outputs ask for, so it takes both.
#include "io/io_result.h"
#include "io/output_state.h"
#include "io/state_file.h"
#include "sim/state.h"

namespace caloria {

struct RunState : SimulationState, OutputState {};

// The run's own state file (stateFileName).
inline IoResult saveState(const RunState& run) { return saveState(run, run.stateFileName.c_str()); }
inline IoResult loadState(RunState& run) { return loadState(run, run.stateFileName.c_str()); }

}  // namespace caloria
