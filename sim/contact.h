#pragma once

namespace caloria {

struct Ball;
struct SimulationState;

// Two touching balls share heat, exchange velocities per axis and, when they
// overlap, are pushed apart. a and b may be the same ball.
void collide(const SimulationState& state, Ball& a, Ball& b);

}  // namespace caloria
