#pragma once
// What a run's statistics hold: the time series (one sample per interval),
// and the depth profile and field averaged over a window of samples. These are
// plain records, so the CSV writers, the report and the sweep collector all
// read the same thing.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/coefficients.h"
#include "sim/heat_budget.h"

namespace caloria {

// HeatBudget (sim/heat_budget.h): degrees summed over balls that each
// mechanism changed since the previous sample. The model measures it as it
// works, so it lives with the model; every reader takes it from here.

// The balls at the end of a step's sweep, as a save at that step would write
// them. Temperatures in degrees, lengths in pixels, speeds in pixels per
// second, "upward" is -y.
//
// Speeds are of the motion the eye sees: a ball's velocity at a sample is its
// centre's displacement over the sampled step divided by that step's time
// step. Gravity and buoyancy move a ball without entering its stored vy, so
// the stored velocity alone would show the contacts' exchanges and the
// walls' flips, not the flow. A displacement includes the step's pushes and
// wall stops, as the ball really went. The sample before the first step has
// no displacement: its speeds are not numbers (empty in the CSV).
struct Sample {
    int64_t step = 0;            // steps run (0: before the first step)
    double time = 0.0;           // sum of the time step over those steps, s
    double airTemperature = 0.0;
    int64_t balls = 0;
    double tMean = 0.0, tMin = 0.0, tMax = 0.0, tStd = 0.0;
    double rmsSpeed = 0.0, maxSpeed = 0.0, kineticEnergy = 0.0;
    // Mean upward speed of the balls in the middle half of the room's width
    // (|x| < W/2) minus that of the balls in the outer half (|x| >= W/2):
    // positive when the air rises in the middle and sinks at the walls.
    double circulation = 0.0;
    double heatHeight = 0.0;
    HeatBudget budget;           // since the previous sample; zero in the first
    // How many recorded samples this one stands for: more than 1 where a
    // bounded series merged older samples (see stats/sample_store.h). Its
    // step and time are then its last sample's, its budget their sum.
    int64_t merged = 1;
};

// The lowest and highest values of the samples a merged sample stands for,
// field by field (a sample of one has both equal to itself).
struct SampleBounds {
    Sample low, high;
};

// One horizontal band (profile) or one cell (field), averaged over the
// window's samples. Means are NaN where no ball ever was.
struct BandMeans {
    double balls = 0.0;          // mean count per sample
    // Profile only: sum of the discs' areas over the band's, so overlapping
    // discs count in full and it can pass 1.
    double areaFraction = 0.0;
    // vx and vy of the displacement (y down), over the samples that had one.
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
    // Entry for entry of the coefficients' table (sim/coefficients.h).
    std::array<double, coefficientCount> coefficients{};
    std::string seed;
    int64_t steps = 0;
    double stepsPerSecond = 0.0;  // 0 when unknown
    int64_t statsEvery = 0;       // steps between samples
};

// Everything a run measured, as the report and the CSV writers take it.
struct RunStatistics {
    std::vector<Sample> series;  // in step order, the first at step 0
    // Beside series, entry for entry, where older samples were merged (the
    // desktop's bounded series); empty where every sample is kept.
    std::vector<SampleBounds> bounds;
    Averages averages;
    RunSettings settings;
};

}  // namespace caloria
