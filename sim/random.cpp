/*
 * A linear congruential generator whose whole memory is one word in the simulation state, so the
 * seed fixes the sequence.
 */
#include "sim/random.h"

#include "sim/state.h"

namespace caloria {

void seedRandom(SimulationState& state, uint32_t seed) { state.random.state = seed; }

int randomInt(SimulationState& state) {
    // Unsigned, so the product wraps modulo 2^32.
    state.random.state = state.random.state * 214013u + 2531011u;
    return static_cast<int>((state.random.state >> 16) & 0x7FFFu);
}

double unitRandom(SimulationState& state) { return static_cast<double>(randomInt(state)) / 32767.0; }

}  // namespace caloria
