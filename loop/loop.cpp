#include "loop/loop.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

#include "io/disk_space.h"
#include "io/frame_log.h"
#include "io/output_file.h"
#include "io/state_file.h"
#include "io/text_format.h"
#include "loop/loop_host.h"
#include "sim/bins.h"
#include "sim/contact_search.h"
#include "sim/motion.h"
#include "sim/population.h"
#include "sim/random.h"
#include "loop/run_state.h"
#include "sim/thermal.h"

namespace caloria {

uint32_t seedFromClock() {
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    return static_cast<uint32_t>(static_cast<uint64_t>(now) & 0xFFFFFFFFu);
}

void runStartup(RunState& state, LoopHost& host, uint32_t seed) {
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
    const std::tm* local = std::localtime(&startTime);
    host.print(std::string("\nCurrent local date and time: ") + (local != nullptr ? std::asctime(local) : "unknown\n"));
}

void reportStep(LoopHost& host, const StepResult& step) {
    for (const IoResult& failure : step.outputFailures) host.reportProblem(failure.message);
    if (!step.switchedOffLines.empty()) {
        host.print(step.switchedOffLines);
        host.outputsSwitchedOff(step.switchedOffReasons);
    }
    if (step.saveServed && !step.save.ok) host.reportProblem(step.save.message);
}

namespace {

// The periodic outputs (frame logs, snapshots) are written on every tenth
// frame.
constexpr int32_t outputEveryFrames = 10;
// The frame counter starts again at 0 once it has gone past this, so it stays
// small for ever; the periodic outputs follow its tens.
constexpr int32_t frameCounterWrapsAbove = 1000;

// A kind of output that keeps failing (a full disk, a missing folder) is
// reported once, and again only after a file of that kind was written.
void noteOutput(IoResult&& result, bool& failing, StepResult& step) {
    const bool ok = result.ok;
    if (!ok) {
        ++step.unwrittenFiles;
        if (!failing) step.outputFailures.push_back(std::move(result));
    }
    failing = !ok;
}

// Each ball in creation order: its heat, its contacts, its move. The search
// hears of every move, so what it knows stays exact during the sweep. A sweep
// that measures adds each mechanism's temperature changes to budget; it is a
// sweep of its own so that one that measures nothing has no trace of it.
template <bool Measure>
void sweepBalls(RunState& state, LoopHost& host, ContactSearch& search, bool draw, HeatBudget* budget) {
    rebuildBins(state);
    search.beginSweep(state);
    BallPainter* painter = draw ? &host : nullptr;
    if constexpr (Measure) state.heatBudget = budget;
    for (Ball* ball = state.balls.first; ball != nullptr;) {
        if constexpr (Measure) {
            updateThermal(state, *ball, *budget);
        } else {
            updateThermal(state, *ball);
        }
        search.search(*ball);
        moveBall(state, painter, *ball);
        search.ballMoved(*ball);
        ball = ball->next;  // read after the move
    }
    if constexpr (Measure) state.heatBudget = nullptr;
    host.sweepFinished();
}

// The window's repaint and the S key's save. A request is cleared before it
// is served, so one made meanwhile is not lost.
void serveRequests(RunState& state, LoopHost& host, bool draw, StepResult& result) {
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
}

// A kind of periodic output and its switch.
struct OutputKind {
    const char* name;    // "frame log", in messages
    const char* plural;  // "Frame logs", at the start of a line
    const char* flagName;
    Relaxed<uint8_t> RunState::*flag;
    bool RunState::*failing;
    const char* extension;
};
const OutputKind frameLogs{"frame log", "Frame logs", "smallFlag", &RunState::smallFlag,
                           &RunState::frameLogFailing, frameLogExtension};
const OutputKind snapshots{"snapshot", "Snapshots", "screenFlag", &RunState::screenFlag,
                           &RunState::snapshotFailing, snapshotExtension};

// A frame log line is six numbers of at most a few digits each (under 30
// characters with its line end); a bound per ball is enough to keep the
// floor, next to which the file is small.
constexpr uint64_t frameLogBytesPerBall = 40;

bool isNameSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

std::string megabytes(uint64_t bytes) {
    return formatText("%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
}

// Whether a file of bytes at path leaves the floor free on its volume; when
// it does not, why says so in one line. Unknown room lets it be written.
bool roomFor(LoopHost& host, char* path, uint64_t bytes, const OutputKind& kind, std::string& why) {
    // The folder is the name up to its last separator, cut off in place for
    // the question.
    char* end = path;
    for (char* c = path; *c != '\0'; ++c) {
        if (isNameSeparator(*c)) end = c + 1;
    }
    const char kept = *end;
    *end = '\0';
    const VolumeSpace space = host.outputVolumeSpace(path);
    const bool room = !space.known || leavesFreeSpaceFloor(space.freeBytes, space.volumeBytes, bytes);
    if (!room) {
        why = std::string(kind.plural) + " switched off: " + megabytes(space.freeBytes) + " free on the disk of " +
              (end == path ? std::string(".") : std::string(path)) + ", and another " + kind.name + " of " +
              megabytes(bytes) + " would leave less than the " + megabytes(freeSpaceFloor(space.volumeBytes)) +
              " kept free\n";
    }
    *end = kept;
    return room;
}

// One numbered output file of kind: composes its name in the output folder
// with the next file number, and writes it with write(path) under the file
// lock when the disk has room for its bytes. Without that room nothing is
// written, no number is taken and the kind is switched off, and the step's
// result says so. Otherwise the number is taken, also when the name is too
// long for the name buffer: that file is an unwritten one like any other.
// Returns whether a number was taken, and the number in n.
template <typename Write>
bool writeNumberedOutput(RunState& state, LoopHost& host, const OutputKind& kind, uint64_t bytes,
                         StepResult& result, int32_t& n, Write write) {
    n = state.fileSequence;
    const bool named =
        state.logFolder.compose(state.outputFileName, outputFileNameCapacity, outputNamePrefix, n, kind.extension);
    std::string why;
    if (named && !roomFor(host, state.outputFileName, bytes, kind, why)) {
        state.*kind.flag = 0;
        ++result.skippedOutputs;
        result.switchedOffLines += std::string(kind.flagName) + " is FALSE\n" + why;
        result.switchedOffReasons += why;
        return false;
    }
    state.fileSequence = static_cast<int32_t>(static_cast<uint32_t>(n) + 1u);  // wraps, never overflows
    if (!named) {
        // Composed again, with allocation, only to be named in the message.
        noteOutput(outputNameTooLong(kind.name,
                                     state.logFolder.resolved() + outputNamePrefix + std::to_string(n) + kind.extension,
                                     outputFileNameCapacity - 1),
                   state.*kind.failing, result);
        return true;
    }
    std::lock_guard<std::mutex> lock(state.fileWriteLock);
    noteOutput(write(state.outputFileName), state.*kind.failing, result);
    return true;
}

// The frame log (with the frame counter drawn on the window) and the
// snapshot, each when it is switched on, on every tenth frame; the frame log
// first, so it takes the lower number.
void writePeriodicOutputs(RunState& state, LoopHost& host, bool draw, StepResult& result) {
    if (state.frameCounter % outputEveryFrames != 0) return;
    int32_t n = 0;
    if (state.smallFlag != 0) {
        const uint64_t bytes = frameLogBytesPerBall * static_cast<uint64_t>(state.balls.count);
        if (writeNumberedOutput(state, host, frameLogs, bytes, result, n,
                                [&](const char* path) { return writeFrameLog(state, path); }) &&
            draw) {
            host.drawFrameCounter(n);
        }
    }
    if (state.screenFlag != 0) {
        writeNumberedOutput(state, host, snapshots, host.snapshotFileBytes(), result, n,
                            [&](const char* path) { return host.writeSnapshot(path); });
    }
}

// The room's air warms by a little less than a degree a step, up to the
// hottest air there is.
void warmAir(RunState& state) {
    // The increment is formed first, then added: the other order can differ
    // in the last bit.
    const double d = 1.0 - state.ambientExchange.get();
    const double s = d + state.ambientTemperature;
    state.ambientTemperature = s > hottestAir ? hottestAir : s;
}

void advanceFrameCounter(RunState& state) {
    const int32_t c = state.frameCounter;
    state.frameCounter = c > frameCounterWrapsAbove ? 0 : c + 1;
}

}  // namespace

StepResult runStep(RunState& state, LoopHost& host, ContactSearch& search, bool draw,
                   HeatBudget* budget) {
    StepResult result;
    if (budget != nullptr) {
        sweepBalls<true>(state, host, search, draw, budget);
    } else {
        sweepBalls<false>(state, host, search, draw, nullptr);
    }
    serveRequests(state, host, draw, result);
    writePeriodicOutputs(state, host, draw, result);
    warmAir(state);
    advanceFrameCounter(state);
    return result;
}

StepResult observedStep(RunState& state, LoopHost& host, ContactSearch& search, bool draw,
                        const std::vector<StepObserver*>& observers, int64_t step) {
    HeatBudget* budget = nullptr;
    for (StepObserver* observer : observers) {
        observer->beforeStep(state, step);
        if (budget == nullptr) budget = observer->stepBudget();
    }
    StepResult result = runStep(state, host, search, draw, budget);
    for (StepObserver* observer : observers) observer->afterStep(state, result);
    reportStep(host, result);
    return result;
}

void runSteps(RunState& state, LoopHost& host, ContactSearch& search, bool draw,
              const std::vector<StepObserver*>& observers, int64_t steps) {
    for (StepObserver* observer : observers) observer->started(state);
    for (int64_t step = 1; steps < 0 || step <= steps; ++step) observedStep(state, host, search, draw, observers, step);
    for (StepObserver* observer : observers) observer->finished(state);
}

void simulationThread(RunState& state, LoopHost& host, const std::vector<StepObserver*>& observers) {
    runStartup(state, host, seedFromClock());
    FastContactSearch search;
    runSteps(state, host, search, true, observers, -1);
    // A run with no end returns only if the loop above is broken.
    std::abort();
}

}  // namespace caloria
