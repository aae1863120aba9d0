#pragma once
// What a run's settings are, as its report shows them.
#include "stats/measures.h"

namespace caloria {

struct SimulationState;

// The population, its counts and radii, and the coefficients as the state
// holds them now. The seed, steps and speed belong to whoever runs it.
RunSettings describeRun(const SimulationState& state);

}  // namespace caloria
