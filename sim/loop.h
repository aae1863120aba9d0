#pragma once
#include <cstdint>
#include <cstdio>

namespace caloria {

struct SimulationState;
class SimulationHost;
class ContactSearch;

// Seeds the random source, runs the start-up dialogs through the host, builds
// the population unless a saved run was loaded, and prints the start time to
// console (nothing when it is null).
void runStartup(SimulationState& state, SimulationHost& host, uint32_t seed, std::FILE* console = stdout);

// The seed the program uses: the low 32 bits of the calendar time in seconds.
uint32_t seedFromClock();

// Exactly one step: bins, the sweep, the repaint and save requests, the
// periodic outputs, the air temperature and the frame counter. The sweep
// finds contacts through search, which its caller keeps from step to step.
// With draw false no drawing call is made (physics-only timing).
void runStep(SimulationState& state, SimulationHost& host, ContactSearch& search, bool draw = true);

// The worker thread's body: start-up, then steps for ever, with the fast
// contact search.
[[noreturn]] void simulationThread(SimulationState& state, SimulationHost& host);

}  // namespace caloria
