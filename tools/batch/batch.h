#pragma once
// caloria-batch: the simulation loop with a headless host, for reproducible
// runs, comparisons and timing.
#include <cstdint>
#include <optional>
#include <string>

#include "tools/batch/run_description.h"
#include "stats/measures.h"
#include "tools/console/tool_console.h"

namespace caloria {

// How caloria-batch runs: the run itself (what the desktop's start-up
// dialogs would be told), and how it is drawn, timed and measured.
struct BatchOptions {
    RunDescription run;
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

    // Whether the run keeps statistics: some output wants them.
    bool keepsStatistics() const {
        return !statsFile.empty() || !profileFile.empty() || !fieldFile.empty() || !reportFile.empty();
    }
    // The averaging window's first step.
    long long averagingFrom() const { return averageFrom ? *averageFrom : run.steps / 2; }
};

// Runs the batch and returns the process exit code; the runner's own lines
// and problems go to console. When the run keeps statistics and statistics
// is given, it receives them: the series, the window's means and the run's
// settings.
int runBatch(const BatchOptions& options, ToolConsole& console, RunStatistics* statistics = nullptr);

}  // namespace caloria
