#pragma once
// What a run's statistics hold: the time series (one sample per interval),
// and the depth profile and field averaged over a window of samples. These are
// plain records, so the CSV writers, the report and the sweep collector all
// read the same thing.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/heat_budget.h"

namespace caloria {

// HeatBudget (sim/heat_budget.h): degrees summed over balls that each
// mechanism changed since the previous sample. The model measures it as it
// works, so it lives with the model; every reader takes it from here.

// The balls at the end of a step's sweep, as a save at that step would write
// them. Temperatures in degrees, lengths in pixels, speeds in pixels per
// second, "upward" is -vy.
struct Sample {
    int64_t step = 0;            // steps run (0: before the first step)
    double time = 0.0;           // sum of the time step over those steps, s
    double airTemperature = 0.0;
    int64_t balls = 0;
    double tMean = 0.0, tMin = 0.0, tMax = 0.0, tStd = 0.0;
    double rmsSpeed = 0.0, maxSpeed = 0.0, kineticEnergy = 0.0;
    double circulation = 0.0;
    double heatHeight = 0.0;
    HeatBudget budget;           // since the previous sample; zero in the first
};

// One horizontal band (profile) or one cell (field), averaged over the
// window's samples. Means are NaN where no ball ever was.
struct BandMeans {
    double balls = 0.0;          // mean count per sample
    double areaFraction = 0.0;   // profile only
    double tMean = 0.0, vxMean = 0.0, vyMean = 0.0;
};

constexpr int profileBands = 30;     // of 20 pixels, from the ceiling down
constexpr int profileBandHeight = 20;
constexpr int fieldColumns = 40;     // cells of 30 x 30 pixels
constexpr int fieldRows = 20;
constexpr int fieldCellSize = 30;

struct Averages {
    int64_t fromStep = 0;            // first step of the window
    int64_t toStep = 0;              // last sample's step in the window
    int64_t samples = 0;             // samples in the window
    std::vector<BandMeans> profile;  // profileBands entries, band 0 at the ceiling
    std::vector<BandMeans> field;    // fieldColumns * fieldRows, row-major from the ceiling: row * fieldColumns + column
};

// What the report shows of the run's settings.
struct RunSettings {
    std::string population;  // "fixed", "mixed", "random", "saved"
    std::string counts;      // e.g. "5000 balls, radius 4.2"
    double addedHeat = 0.0, conduction = 0.0, ambientExchange = 0.0, timeStep = 0.0, buoyancy = 0.0;
    std::string seed;
    int64_t steps = 0;
    double stepsPerSecond = 0.0;  // 0 when unknown
    int64_t statsEvery = 0;       // steps between samples
};

// Everything a run measured, as the report and the CSV writers take it.
struct RunStatistics {
    std::vector<Sample> series;  // in step order, the first at step 0
    Averages averages;
    RunSettings settings;
};

}  // namespace caloria
