#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "io/io_result.h"
#include "loop/step_observer.h"

namespace caloria {

struct RunState;
class LoopHost;
class ContactSearch;
struct HeatBudget;

// Seeds the random source, runs the start-up dialogs through the host, builds
// the population unless a saved run was loaded, and hands the host's print
// the start time.
void runStartup(RunState& state, LoopHost& host, uint32_t seed);

// The seed the program uses: the low 32 bits of the calendar time in seconds.
uint32_t seedFromClock();

// What a step's files came to. The step prints nothing: its caller reports
// this (reportStep) and decides what a failure means (the batch runner fails).
struct StepResult {
    // Whether the step served a save request, and how the save went.
    bool saveServed = false;
    IoResult save;
    // Periodic output files of the step that could not be written, a name
    // too long to be composed among them.
    int unwrittenFiles = 0;
    // What went wrong with them, in io's words, once per kind until a file
    // of that kind is written again: a disk that stays full is told once.
    std::vector<IoResult> outputFailures;
    // Periodic outputs not written because the disk had too little room
    // left; their kind was switched off. The console lines say so (for each
    // kind its key's line, "smallFlag is FALSE", and why); the reasons are
    // the lines that say why alone.
    int skippedOutputs = 0;
    std::string switchedOffLines;
    std::string switchedOffReasons;
};

// Hands the host what the step has to say: the outputs that failed and the
// failed save to reportProblem, the switch-off lines to print and then to
// outputsSwitchedOff.
void reportStep(LoopHost& host, const StepResult& step);

// Exactly one step: bins, the sweep, the repaint and save requests, the
// periodic outputs, the air temperature and the frame counter. The sweep
// finds contacts through search, which its caller keeps from step to step.
// With draw false no drawing call is made (physics-only timing). With a
// budget, the sweep adds to it what each mechanism changed of the balls'
// temperatures; the balls end the same to the last bit either way.
StepResult runStep(RunState& state, LoopHost& host, ContactSearch& search, bool draw = true,
                   HeatBudget* budget = nullptr);

// Steps one after another, steps of them (for ever when steps is negative):
// each observer is told around each step (loop/step_observer.h), the step is
// run with the budget the first observer that wants one gives, and its
// report is handed to the host (reportStep). The observers are started
// before the first step and finished after the last. The one loop of the
// desktop's worker and of the batch runner.
void runSteps(RunState& state, LoopHost& host, ContactSearch& search, bool draw,
              const std::vector<StepObserver*>& observers, int64_t steps);

// One step of that loop, the step-th: for a caller that runs its steps in
// slices (the web page) and tells the observers' started itself.
StepResult observedStep(RunState& state, LoopHost& host, ContactSearch& search, bool draw,
                        const std::vector<StepObserver*>& observers, int64_t step);

// The worker thread's body: start-up, then steps for ever with the fast
// contact search, drawn, with the observers told around each.
[[noreturn]] void simulationThread(RunState& state, LoopHost& host,
                                   const std::vector<StepObserver*>& observers = {});

}  // namespace caloria
