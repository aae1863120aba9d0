#pragma once
// The populations that tests and benchmarks run, built one way for both: the
// program's own start-up populations with fixed seeds, and hostile rooms
// (crowds on bin edges, values that are not numbers, infinities, odd radii)
// that the fast contact search must handle exactly as the plain walk does.
#include <cstdint>
#include <memory>

#include "sim/state.h"

namespace caloria::test {

// One ball at rest-or-moving at (x, y), at 21 degrees, appended to the list.
Ball* addBall(SimulationState& s, double x, double y, double radius, double vx = 0.0, double vy = 0.0);
// Balls of radius lo..hi spread over a rectangle, from the state's own random
// source, so both states of a pair get the same ones.
void addCrowd(SimulationState& s, int count, double left, double top, double width, double height, double lo,
              double hi);

// The start-up populations as the program builds them: a Fixed preset row,
// Mixed and Random with their defaults, each from the given seed.
void fixedPreset(SimulationState& s, int row, uint32_t seed);
void mixedDefault(SimulationState& s, uint32_t seed);
void randomDefault(SimulationState& s, uint32_t seed);

// Hostile rooms (see scenes.cpp for what each holds).
void crowded(SimulationState& s);
void notANumberCentres(SimulationState& s);
void notANumberRadius(SimulationState& s);
void infinities(SimulationState& s);
void oddRadii(SimulationState& s);
void unequalPartners(SimulationState& s);
// Small balls crowded as in a room of a million, at the program's usual
// speeds, which carry each beyond its own radius within a few steps.
void smallFastBalls(SimulationState& s);

// A run of n balls spread over the room, every value different with the
// seed: a large state to save, load and compare.
std::unique_ptr<SimulationState> spreadRun(int n, int seed = 0);

}  // namespace caloria::test
