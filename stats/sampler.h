#pragma once
// One sample of the balls, and the sums over a window of samples from which
// the depth profile and the field are averaged.
#include <array>
#include <cstddef>
#include <cstdint>

#include "stats/measures.h"

namespace caloria {

struct SimulationState;

// Sums over the balls of one band or cell, added up over the samples.
struct CellSums {
    int64_t balls = 0;
    double area = 0.0;  // sum of pi r^2
    double temperature = 0.0;
    int64_t moving = 0;  // balls with a velocity (not in the sample before the first step)
    double vx = 0.0;     // sums of the displacement's velocity over those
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

// Where the balls stood before the sampled step, and the time step it used:
// what a sample's velocities are taken from (see Sample).
struct StepStart {
    const double* places = nullptr;  // x, y of each ball, in list order
    int64_t balls = 0;
    double timeStep = 0.0;
};

// The balls' places in list order, two doubles each, for the start of the
// next step; at most room balls. Returns how many were kept.
size_t keepPlaces(const SimulationState& state, double* places, size_t room);

// The measures of the balls as they are now: every field of Sample but step,
// time, air temperature and budget, which belong to the run. When window is
// given, the balls are added to it as one more sample taken at step. Without
// start (or with one of another number of balls), the sample has no
// velocities: its speeds, energy and circulation are not numbers, and it adds
// no velocity to the window.
Sample measureBalls(const SimulationState& state, WindowSums* window, int64_t step,
                    const StepStart* start = nullptr);

}  // namespace caloria
