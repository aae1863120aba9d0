#pragma once

namespace caloria {

struct Ball;
struct SimulationState;
class BallPainter;

// One motion step: erase, integrate with gravity and buoyancy, keep inside the
// room, draw again.
void moveBall(const SimulationState& state, BallPainter* painter, Ball& ball);
void reflectWalls(const SimulationState& state, Ball& ball);

}  // namespace caloria
