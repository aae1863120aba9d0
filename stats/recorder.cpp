#include "stats/recorder.h"

#include <algorithm>

#include "sim/state.h"

namespace caloria {

namespace {

// Room for the samples of a run whose length is unknown (the desktop's): a
// few minutes of it before the series first grows.
constexpr size_t openEndedReserve = 4096;
// The most samples made room for at the start (10 MB): a longer series grows
// as it goes, by doubling, so a step allocates only now and then.
constexpr int64_t largestReserve = 65536;

StatisticsRecorder::Settings checked(StatisticsRecorder::Settings settings) {
    if (settings.every < 1) settings.every = 1;
    return settings;
}

size_t reserveFor(const StatisticsRecorder::Settings& settings) {
    return settings.expectedSteps > 0
               ? static_cast<size_t>(std::min(settings.expectedSteps / settings.every + 2, largestReserve))
               : openEndedReserve;
}

}  // namespace

StatisticsRecorder::StatisticsRecorder(const Settings& settings)
    : settings_(checked(settings)), series_(settings_.maxSamples, reserveFor(settings_)) {
    older_.clear(0);
    recent_.clear(settings_.averageFrom >= 0 ? settings_.averageFrom : 1);
}

void StatisticsRecorder::started(const SimulationState& state) {
    stepAir_ = state.ambientTemperature;
    pending_ = HeatBudget{};
    before_.resize(2 * static_cast<size_t>(std::max(state.balls.count, 0)));
    haveBefore_ = false;
    recordSample(state);
}

bool StatisticsRecorder::sampled(int64_t step) const {
    return step % settings_.every == 0 || step == settings_.expectedSteps;
}

void StatisticsRecorder::beforeStep(SimulationState& state, int64_t) {
    stepAir_ = state.ambientTemperature;
    stepTime_ = state.timeStep.get();
    haveBefore_ = sampled(step_ + 1);
    if (haveBefore_) {
        // Grows only if the population changed since the start.
        before_.resize(2 * static_cast<size_t>(std::max(state.balls.count, 0)));
        keptBalls_ = keepPlaces(state, before_.data(), before_.size() / 2);
    }
}

void StatisticsRecorder::afterStep(const SimulationState& state, const StepResult&) {
    ++step_;
    time_ += stepTime_;
    if (step_ % settings_.every == 0) recordSample(state);
}

void StatisticsRecorder::finished(const SimulationState& state) {
    if (lastSampled_ != step_) recordSample(state);
}

void StatisticsRecorder::recordSample(const SimulationState& state) {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool fixedWindow = settings_.averageFrom >= 0;
    // A run with no end keeps the window at the later half to three quarters
    // of the run so far, without keeping a profile per sample: the samples
    // before recent_'s start are in older_, and once the run has gone twice
    // as far as that start, older_ is let go and recent_ becomes older_. The
    // window so far is then older_ and recent_ together.
    WindowSums* window = nullptr;
    if (fixedWindow) {
        if (step_ >= settings_.averageFrom) window = &recent_;
    } else {
        window = step_ >= recent_.fromStep ? &recent_ : &older_;
    }
    const StepStart start{before_.data(), static_cast<int64_t>(keptBalls_), stepTime_};
    Sample s = measureBalls(state, window, step_, haveBefore_ ? &start : nullptr);
    haveBefore_ = false;
    s.step = step_;
    s.time = time_;
    s.airTemperature = stepAir_;
    s.budget = pending_;
    pending_ = HeatBudget{};
    series_.push(s);
    lastSampled_ = step_;
    if (!fixedWindow && step_ >= 2 * recent_.fromStep) {
        older_ = recent_;
        recent_.clear(step_ + 1);
    }
}

RunStatistics StatisticsRecorder::snapshot() const {
    RunStatistics r;
    std::lock_guard<std::mutex> lock(mutex_);
    r.series = series_.samples();
    r.bounds = series_.bounds();
    if (settings_.averageFrom >= 0) {
        r.averages = recent_.averages();
    } else {
        WindowSums window = older_;
        window.append(recent_);
        r.averages = window.averages();
    }
    r.settings.statsEvery = settings_.every;
    // The steps of the last sample: the worker's own count may be on its way
    // further.
    r.settings.steps = series_.empty() ? 0 : series_.back().step;
    return r;
}

}  // namespace caloria
