#pragma once
// caloria-batch: the simulation loop with a headless host, for reproducible
// runs, comparisons and timing.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "sim/coefficients.h"
#include "stats/measures.h"

namespace caloria {

struct BatchOptions {
    std::string loadFile;    // --load: the "Saved state" choice
    std::string population;  // --population fixed|mixed|random
    std::optional<int> preset;
    std::optional<int32_t> count;
    std::optional<double> radius;
    std::optional<uint32_t> seed;
    long long steps = -1;
    std::string saveFile;
    std::string outputFolder;
    bool frameLogs = false;
    bool snapshots = false;
    bool noDraw = false;
    bool quiet = false;
    bool plainSearch = false;
    bool drawInline = false;  // --draw-inline: no drawing thread
    bool drawThread = false;  // --draw-thread: always the drawing thread
    bool drawTwice = false;   // --draw-twice: every disc on both surfaces, the reference way

    // Statistics: the files, the interval between samples, and the first
    // step of the averaging window (half of --steps unless given).
    std::string statsFile;
    std::string profileFile;
    std::string fieldFile;
    std::string reportFile;  // --report: the page of charts
    long long statsEvery = 10;
    std::optional<long long> averageFrom;

    // Coefficients, set through the Parameters dialog's logic (buoyancy as
    // its keys would keep it).
    // The coefficients given, entry for entry of the coefficients' table
    // (sim/coefficients.h).
    std::array<std::optional<double>, coefficientCount> coefficients;

    // Whether the run keeps statistics: some output wants them.
    bool keepsStatistics() const {
        return !statsFile.empty() || !profileFile.empty() || !fieldFile.empty() || !reportFile.empty();
    }
    // The averaging window's first step.
    long long averagingFrom() const { return averageFrom ? *averageFrom : steps / 2; }
};

// Runs the batch and returns the process exit code. When the run keeps
// statistics and statistics is given, it receives them: the series, the
// window's means and the run's settings.
int runBatch(const BatchOptions& options, RunStatistics* statistics = nullptr);

}  // namespace caloria
