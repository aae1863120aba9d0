// What statistics cost at 25,000 balls: one sample of the balls (with and
// without adding it to the window), and whole steps that measure the heat
// budget against the same steps that do not.
#include <benchmark/benchmark.h>

#include <memory>

#include "loop/run_state.h"
#include "loop/loop.h"
#include "scenes/scenes.h"
#include "sim/contact_search.h"
#include "sim/heat_budget.h"
#include "sim/state.h"
#include "stats/recorder.h"
#include "stats/sampler.h"
#include "tests/support/quiet_host.h"

namespace caloria {
namespace {

// Fixed preset 16 (25,000 balls) after 20 steps.
std::unique_ptr<RunState> runningRoom() {
    auto state = std::make_unique<RunState>();
    test::fixedPreset(*state, 16, 1);
    test::QuietHost host;
    FastContactSearch search;
    for (int i = 0; i < 20; ++i) runStep(*state, host, search, false);
    return state;
}

void sample(benchmark::State& bench) {
    const auto state = runningRoom();
    const bool window = bench.range(0) != 0;
    auto sums = std::make_unique<WindowSums>();
    sums->clear(0);
    for (auto _ : bench) benchmark::DoNotOptimize(measureBalls(*state, window ? sums.get() : nullptr, 1));
}
BENCHMARK(sample)->Arg(0)->Arg(1)->ArgNames({"window"})->Unit(benchmark::kMicrosecond);

// Steps of a room that keeps running (no restore: the budget's cost is in
// the sweep, which is the same kind of work every step).
void steps(benchmark::State& bench) {
    const auto state = runningRoom();
    const bool measure = bench.range(0) != 0;
    test::QuietHost host;
    FastContactSearch search;
    HeatBudget budget;
    for (auto _ : bench) runStep(*state, host, search, false, measure ? &budget : nullptr);
}
BENCHMARK(steps)->Arg(0)->Arg(1)->ArgNames({"budget"})->Unit(benchmark::kMillisecond);

// Steps that keep statistics as caloria-batch --stats-every 1 does, with
// every sample in the averaging window (the dearer half of a run): set
// against steps/budget:0, the same steps without statistics.
void statsSteps(benchmark::State& bench) {
    const auto state = runningRoom();
    test::QuietHost host;
    FastContactSearch search;
    StatisticsRecorder recorder({1, 0, 100000});
    recorder.started(*state);
    for (auto _ : bench) {
        recorder.beforeStep(*state, 0);
        runStep(*state, host, search, false, recorder.stepBudget());
        recorder.afterStep(*state, StepResult{});
    }
}
BENCHMARK(statsSteps)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace caloria
