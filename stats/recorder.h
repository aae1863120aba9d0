#pragma once
// The statistics of a run as it goes: a sample every so many steps, the heat
// budget measured by the steps in between, and the sums of the averaging
// window. The thread that runs the steps records; any other thread may take
// a copy of what was recorded so far.
#include <cstdint>
#include <mutex>
#include <vector>

#include "loop/step_observer.h"
#include "sim/heat_budget.h"
#include "stats/measures.h"
#include "stats/sample_store.h"
#include "stats/sampler.h"

namespace caloria {

struct SimulationState;

class StatisticsRecorder : public StepObserver {
public:
    // The periodic outputs' cadence.
    static constexpr int64_t defaultEvery = 10;

    struct Settings {
        int64_t every = defaultEvery;  // steps between samples, 1 or more
        // The averaging window starts at this step and runs to the end. A
        // negative value keeps a window that follows a run with no end: see
        // recordSample.
        int64_t averageFrom = -1;
        // Steps the run will take, when known, so that the series is made
        // big enough before the first step, and the last step's sample has
        // its velocities.
        int64_t expectedSteps = 0;
        // The most samples kept: 0 keeps every one; a run with no end keeps
        // a bounded series (stats/sample_store.h).
        size_t maxSamples = 0;
    };
    // What the desktop keeps: hours of a run at about 1 MB.
    static constexpr size_t desktopSamples = 4000;

    explicit StatisticsRecorder(const Settings& settings);

    // The sample of step 0: the state before the first step.
    void started(const SimulationState& state) override;
    // Around each step. The step is to be run with stepBudget(), which
    // gathers what each mechanism changes until the next sample. Before a
    // step that will be sampled, the balls' places are kept (16 bytes a
    // ball), for the sample's velocities.
    void beforeStep(SimulationState& state, int64_t step) override;
    HeatBudget* stepBudget() override { return &pending_; }
    void afterStep(const SimulationState& state, const StepResult& result) override;
    // A last sample at the final step, unless that step was sampled.
    void finished(const SimulationState& state) override;

    // A copy of the series and the window's means so far (from any thread).
    RunStatistics snapshot() const;

private:
    void recordSample(const SimulationState& state);
    bool sampled(int64_t step) const;

    const Settings settings_;
    // The recording thread's own.
    int64_t step_ = 0;
    double time_ = 0.0;
    // What the running step reads: the air it warms from (the value a save
    // in the step writes) and its time step.
    double stepAir_ = 0.0;
    double stepTime_ = 0.0;
    HeatBudget pending_;
    int64_t lastSampled_ = -1;
    // The balls' places before the running step, when it will be sampled.
    std::vector<double> before_;
    size_t keptBalls_ = 0;
    bool haveBefore_ = false;

    mutable std::mutex mutex_;  // guards what follows
    SampleStore series_;
    // The window: older holds its first samples, recent the later ones; with
    // a fixed start only recent is used.
    WindowSums older_;
    WindowSums recent_;
};

}  // namespace caloria
