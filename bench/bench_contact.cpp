// The contact search of one step, fast index against the full chain walk, on
// the default populations and on the Fixed size with the longest chains.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "loop/run_state.h"
#include "sim/bins.h"
#include "sim/contact_search.h"
#include "loop/loop_host.h"
#include "loop/loop.h"
#include "sim/population.h"
#include "sim/random.h"
#include "sim/state.h"
#include "tests/support/quiet_host.h"
#include "scenes/scenes.h"
#include "host/surface_host.h"

namespace caloria {
namespace {

using test::QuietHost;

// The benchmark's rooms: the shared scenes with seed 1.
void fixedPreset16(SimulationState& s) { test::fixedPreset(s, 16, 1); }
void mixedDefault(SimulationState& s) { test::mixedDefault(s, 1); }
void randomDefault(SimulationState& s) { test::randomDefault(s, 1); }

// A room that has run for a while, so the contacts are those of a running
// simulation rather than of the random start; its balls are put back before
// every sweep so that each sweep does the same work.
class Room {
public:
    Room(void (*setup)(SimulationState&), bool plain) : search(makeContactSearch(plain)) {
        setup(state);
        QuietHost host;
        for (int i = 0; i < 50; ++i) runStep(state, host, *search, false);
        for (const Ball* b = state.balls.first; b != nullptr; b = b->next) saved.push_back(*b);
    }

    void restore() {
        size_t i = 0;
        for (Ball* b = state.balls.first; b != nullptr; b = b->next, ++i) {
            const Ball& s = saved[i];
            b->x = s.x;
            b->y = s.y;
            b->vx = s.vx;
            b->vy = s.vy;
            b->temperature = s.temperature;
            b->mass = s.mass;
        }
    }

    RunState state;
    std::unique_ptr<ContactSearch> search;
    std::vector<Ball> saved;
};

// rebuildBins and one search per ball in list order: the contact work of a step.
void contactSweep(benchmark::State& bench, void (*setup)(SimulationState&), bool plain) {
    Room room(setup, plain);
    for (auto _ : bench) {
        bench.PauseTiming();
        room.restore();
        bench.ResumeTiming();
        rebuildBins(room.state);
        room.search->beginSweep(room.state);
        for (Ball* b = room.state.balls.first; b != nullptr; b = b->next) room.search->search(*b);
    }
    bench.counters["balls"] = room.state.balls.count;
}

// Whole steps without drawing; the room runs on from step to step.
void stepWithoutDrawing(benchmark::State& bench, void (*setup)(SimulationState&), bool plain) {
    Room room(setup, plain);
    QuietHost host;
    for (auto _ : bench) runStep(room.state, host, *room.search, false);
    bench.counters["steps_per_second"] = benchmark::Counter(static_cast<double>(bench.iterations()),
                                                            benchmark::Counter::kIsRate);
}

// Whole steps with drawing, on the drawing thread or on the simulation's own
// thread, to set against the same number of steps without drawing from the
// same start (bench/run-steps.sh runs the three in an interleaved order and
// sets them side by side).
void stepWithDrawing(benchmark::State& bench, void (*setup)(SimulationState&), DrawMode mode,
                     SurfaceDrawing drawing) {
    Room room(setup, false);
    test::QuietSurfaceHost host(room.state, mode, drawing);
    for (auto _ : bench) runStep(room.state, host, *room.search, true);
    bench.counters["steps_per_second"] = benchmark::Counter(static_cast<double>(bench.iterations()),
                                                            benchmark::Counter::kIsRate);
}

// Steps of each room: a few hundred milliseconds each.
constexpr int fixed16Steps = 60;
constexpr int roomSteps = 200;

void drawingCases(const char* name, void (*setup)(SimulationState&), int steps) {
    const std::string prefix = std::string("drawing/") + name;
    benchmark::RegisterBenchmark((prefix + "/no-draw").c_str(), stepWithoutDrawing, setup, false)->Iterations(steps);
    benchmark::RegisterBenchmark((prefix + "/threaded").c_str(), stepWithDrawing, setup, DrawMode::Threaded,
                                 SurfaceDrawing::Once)
        ->Iterations(steps);
    benchmark::RegisterBenchmark((prefix + "/inline").c_str(), stepWithDrawing, setup, DrawMode::Inline,
                                 SurfaceDrawing::Once)
        ->Iterations(steps);
    // Every disc on both surfaces, as before each was drawn once.
    benchmark::RegisterBenchmark((prefix + "/inline-twice").c_str(), stepWithDrawing, setup, DrawMode::Inline,
                                 SurfaceDrawing::Twice)
        ->Iterations(steps);
}

const bool drawingCasesRegistered = [] {
    drawingCases("mixed", mixedDefault, roomSteps);
    drawingCases("random", randomDefault, roomSteps);
    drawingCases("fixed16", fixedPreset16, fixed16Steps);
    return true;
}();

BENCHMARK_CAPTURE(contactSweep, fixed16_fast, fixedPreset16, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(contactSweep, fixed16_plain, fixedPreset16, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(contactSweep, mixed_fast, mixedDefault, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(contactSweep, mixed_plain, mixedDefault, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(contactSweep, random_fast, randomDefault, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(contactSweep, random_plain, randomDefault, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stepWithoutDrawing, fixed16_fast, fixedPreset16, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stepWithoutDrawing, fixed16_plain, fixedPreset16, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stepWithoutDrawing, mixed_fast, mixedDefault, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stepWithoutDrawing, mixed_plain, mixedDefault, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stepWithoutDrawing, random_fast, randomDefault, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stepWithoutDrawing, random_plain, randomDefault, true)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace caloria
