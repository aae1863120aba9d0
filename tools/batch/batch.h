#pragma once
// caloria-batch: the simulation loop with a headless host, for reproducible
// runs, comparisons and timing.
#include <cstdint>
#include <optional>
#include <string>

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
};

// Runs the batch and returns the process exit code.
int runBatch(const BatchOptions& options);

}  // namespace caloria
