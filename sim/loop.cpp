#include "sim/loop.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include "io/frame_log.h"
#include "io/state_file.h"
#include "sim/bins.h"
#include "sim/contact_search.h"
#include "sim/host.h"
#include "sim/motion.h"
#include "sim/population.h"
#include "sim/random.h"
#include "sim/report.h"
#include "sim/state.h"
#include "sim/thermal.h"

namespace caloria {

uint32_t seedFromClock() {
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    return static_cast<uint32_t>(static_cast<uint64_t>(now) & 0xFFFFFFFFu);
}

void runStartup(SimulationState& state, SimulationHost& host, uint32_t seed, std::FILE* console) {
    seedRandom(state, seed);
    const std::time_t startTime = std::time(nullptr);
    host.runStartupDialog(StartupDialog::Logging);
    host.runStartupDialog(StartupDialog::PopulationChoice);
    if (state.populationType != PopulationType::Saved) {
        switch (state.populationType) {
            case PopulationType::Fixed: host.runStartupDialog(StartupDialog::FixedSize); break;
            case PopulationType::Mixed: host.runStartupDialog(StartupDialog::MixedSize); break;
            case PopulationType::Random: host.runStartupDialog(StartupDialog::RandomSize); break;
            case PopulationType::Saved: break;
        }
        host.runStartupDialog(StartupDialog::Parameters);
        buildPopulation(state);
    }
    // The time printed is when the thread started, before the dialogs.
    if (console != nullptr) {
        const std::tm* local = std::localtime(&startTime);
        std::fprintf(console, "\nCurrent local date and time: %s", local != nullptr ? std::asctime(local) : "unknown\n");
        std::fflush(console);
    }
}

namespace {

// A kind of output that keeps failing (a full disk, a missing folder) is
// reported once, and again only after a file of that kind was written.
void reportOutput(const IoResult& result, bool& failing, const char* kind, const char* path, StepResult& step) {
    if (!result.ok) {
        ++step.unwrittenFiles;
        if (!failing) reportProblem(std::string("cannot write ") + kind + " " + path);
    }
    failing = !result.ok;
}

}  // namespace

StepResult runStep(SimulationState& state, SimulationHost& host, ContactSearch& search, bool draw) {
    StepResult result;
    rebuildBins(state);
    search.beginSweep(state);
    SimulationHost* drawer = draw ? &host : nullptr;
    for (Ball* ball = state.balls.first; ball != nullptr;) {
        updateThermal(state, *ball);
        search.search(*ball);
        moveBall(state, drawer, *ball);
        search.ballMoved(*ball);
        ball = ball->next;  // read after the move
    }
    host.sweepFinished();

    // A request is cleared before it is served, so one made meanwhile is not lost.
    if (state.repaintRequest == 0) {
        state.repaintRequest = 1;
        if (draw) host.repaintAll();
    }
    if (state.saveRequested != 0) {
        state.saveRequested = 0;
        std::lock_guard<std::mutex> lock(state.fileWriteLock);
        result.saveServed = true;
        result.save = saveState(state);
    }

    const int32_t c = state.frameCounter;
    if (state.smallFlag != 0 && c % 10 == 0) {
        const int32_t n = state.fileSequence;
        state.fileSequence = static_cast<int32_t>(static_cast<uint32_t>(n) + 1u);  // wraps, never overflows
        if (state.logFolder.compose(state.outputFileName, outputFileNameCapacity, outputNamePrefix, n,
                                    frameLogExtension)) {
            std::lock_guard<std::mutex> lock(state.fileWriteLock);
            reportOutput(writeFrameLog(state, state.outputFileName), state.frameLogFailing, "frame log",
                         state.outputFileName, result);
        }
        if (draw) host.drawFrameCounter(n);
    }
    if (state.screenFlag != 0 && c % 10 == 0) {
        const int32_t n = state.fileSequence;
        state.fileSequence = static_cast<int32_t>(static_cast<uint32_t>(n) + 1u);  // wraps, never overflows
        if (state.logFolder.compose(state.outputFileName, outputFileNameCapacity, outputNamePrefix, n,
                                    snapshotExtension)) {
            std::lock_guard<std::mutex> lock(state.fileWriteLock);
            reportOutput(host.writeSnapshot(state.outputFileName), state.snapshotFailing, "snapshot",
                         state.outputFileName, result);
        }
    }

    // The increment is formed first, then added: the other order can differ
    // in the last bit.
    const double d = 1.0 - state.ambientExchange.get();
    const double s = d + state.ambientTemperature;
    state.ambientTemperature = s > 40.0 ? 40.0 : s;

    state.frameCounter = c > 1000 ? 0 : c + 1;
    return result;
}

void simulationThread(SimulationState& state, SimulationHost& host) {
    runStartup(state, host, seedFromClock());
    FastContactSearch search;
    for (;;) {
        const StepResult step = runStep(state, host, search);
        // The S key's save has no one else to tell.
        if (step.saveServed && !step.save.ok) reportProblem(step.save.message);
    }
}

}  // namespace caloria
