#pragma once
#include <cstdint>
#include <cstdio>

#include "io/io_result.h"

namespace caloria {

struct SimulationState;
class SimulationHost;
class ContactSearch;
struct HeatBudget;
class StatisticsRecorder;

// Seeds the random source, runs the start-up dialogs through the host, builds
// the population unless a saved run was loaded, and prints the start time to
// console (nothing when it is null).
void runStartup(SimulationState& state, SimulationHost& host, uint32_t seed, std::FILE* console = stdout);

// The seed the program uses: the low 32 bits of the calendar time in seconds.
uint32_t seedFromClock();

// What a step's files came to.
struct StepResult {
    // Whether the step served a save request, and how the save went. A failed
    // save is for the caller to report: the desktop program prints it, the
    // batch runner fails with it.
    bool saveServed = false;
    IoResult save;
    // Periodic output files of the step that could not be written. The step
    // reports these itself, once per kind until one of that kind succeeds.
    int unwrittenFiles = 0;
    // Periodic outputs not written because the disk had too little room
    // left; their kind was switched off.
    int skippedOutputs = 0;
};

// Exactly one step: bins, the sweep, the repaint and save requests, the
// periodic outputs, the air temperature and the frame counter. The sweep
// finds contacts through search, which its caller keeps from step to step.
// With draw false no drawing call is made (physics-only timing). With a
// budget, the sweep adds to it what each mechanism changed of the balls'
// temperatures; the balls end the same to the last bit either way.
StepResult runStep(SimulationState& state, SimulationHost& host, ContactSearch& search, bool draw = true,
                   HeatBudget* budget = nullptr);

// The worker thread's body: start-up, then steps for ever, with the fast
// contact search. With a recorder, the run's statistics are kept in it from
// the state after start-up on.
[[noreturn]] void simulationThread(SimulationState& state, SimulationHost& host,
                                   StatisticsRecorder* statistics = nullptr);

}  // namespace caloria
