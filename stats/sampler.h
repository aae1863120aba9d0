#pragma once
// One sample of the balls, and the sums over a window of samples from which
// the depth profile and the field are averaged.
#include <array>
#include <cstdint>

#include "stats/measures.h"

namespace caloria {

struct SimulationState;

// Sums over the balls of one band or cell, added up over the samples.
struct CellSums {
    int64_t balls = 0;
    double area = 0.0;  // sum of pi r^2
    double temperature = 0.0;
    double vx = 0.0;
    double vy = 0.0;
};

// A window's sums: the bands of the depth profile and the cells of the field.
struct WindowSums {
    int64_t fromStep = 0;
    int64_t toStep = 0;
    int64_t samples = 0;
    std::array<CellSums, profileBands> bands{};
    std::array<CellSums, fieldColumns * fieldRows> cells{};

    void clear(int64_t from);
    // Adds other's samples, which come after this window's.
    void append(const WindowSums& other);
    // The means (allocates: for the caller outside the steps).
    Averages averages() const;
};

// The measures of the balls as they are now: every field of Sample but step,
// time, air temperature and budget, which belong to the run. When window is
// given, the balls are added to it as one more sample taken at step.
Sample measureBalls(const SimulationState& state, WindowSums* window, int64_t step);

}  // namespace caloria
