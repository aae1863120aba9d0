#pragma once
// A run of n balls spread over the room, every value different with the
// seed: a large state to save, load and compare.
#include <cstdint>
#include <memory>

#include "sim/state.h"

namespace caloria::test {

inline std::unique_ptr<SimulationState> spreadRun(int n, int seed = 0) {
    auto state = std::make_unique<SimulationState>();
    state->ballCount = n;
    state->fileSequence = seed;
    state->binSize = 200;
    state->binRows = 3;
    for (int i = 0; i < n; ++i) {
        Ball* b = newBall(*state);
        b->x = -599.0 + ((i * 7 + seed) % 1198);
        b->y = -299.0 + ((i * 3 + seed) % 598);
        b->vx = 0.0625 * ((i + seed) % 9);
        b->temperature = 10.0 + (i + seed) % 30;
        b->color = static_cast<uint32_t>(i * 31 + seed) & 0xFFFFFFu;
        b->mass = 0.5 + seed;
        b->radius = 2.5;
        appendBall(state->balls, b);
    }
    return state;
}

}  // namespace caloria::test
