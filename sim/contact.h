#pragma once

namespace caloria {

struct Ball;
struct SimulationState;

// Two touching balls share heat, exchange velocities per axis and, when they
// overlap, are pushed apart. a and b may be the same ball.
void collide(const SimulationState& state, Ball& a, Ball& b);

// collide(state, ball, ball), to the last bit, without the work whose results
// the second half of the writes overwrites: a ball meeting itself keeps its
// place and temperature unless they are not numbers, but its velocity can
// change in the last bit.
void collideSelf(const SimulationState& state, Ball& ball);

}  // namespace caloria
