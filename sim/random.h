#pragma once
#include <cstdint>

namespace caloria {

struct SimulationState;

void seedRandom(SimulationState& state, uint32_t seed);
// Uniform over 0..32767.
int randomInt(SimulationState& state);
// randomInt() / 32767.0: both ends reachable.
double unitRandom(SimulationState& state);

}  // namespace caloria
