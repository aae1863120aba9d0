#include "render/draw_mode_chooser.h"

#include <algorithm>

namespace caloria {

DrawModeChooser::DrawModeChooser(DrawModeTiming timing) : settings_(timing) {
    settings_.blockSteps = std::max(settings_.blockSteps, 1);
    // The run's first steps are a switch of their own: nothing is warm yet.
    beginBlock(Stage::Before, true);
    startLeft_ = settings_.startSeconds;
}

void DrawModeChooser::beginBlock(Stage stage, bool afterSwitch) {
    if (stage == Stage::Before) {
        heldTime_ = otherTime_ = trialCost_ = 0.0;
        heldSteps_ = otherSteps_ = 0;
    }
    stage_ = stage;
    threaded_ = stage == Stage::Other ? !held_ : held_;
    warmUp_ = afterSwitch;
    drainCounts_ = false;
    blockSteps_ = 0;
    blockTime_ = 0.0;
}

DrawModeChooser::Next DrawModeChooser::stepDone(double seconds) {
    if (stage_ == Stage::Hold) {
        holdLeft_ -= seconds;
        if (holdLeft_ > 0.0) return Next::Draw;
        // The hold's last steps are the trial's first block, timed from an
        // empty queue.
        beginBlock(Stage::Before, false);
        return threaded_ ? Next::Drain : Next::Draw;
    }
    const bool away = stage_ == Stage::Other || (stage_ == Stage::After && warmUp_);
    if (away) trialCost_ += seconds;
    if (warmUp_) {
        // Only the run's start lasts more than a step.
        startLeft_ -= seconds;
        if (startLeft_ > 0.0) return Next::Draw;
        warmUp_ = false;
        return threaded_ ? Next::Drain : Next::Draw;
    }
    blockSteps_ += 1;
    blockTime_ += seconds;
    if (blockSteps_ < settings_.blockSteps || blockTime_ < settings_.blockSeconds) return Next::Draw;
    if (threaded_) {
        drainCounts_ = true;
        return Next::Drain;
    }
    endBlock();
    return Next::Draw;
}

void DrawModeChooser::drained(double seconds) {
    if (stage_ == Stage::Other || (stage_ == Stage::After && !drainCounts_)) trialCost_ += seconds;
    if (!drainCounts_) return;
    drainCounts_ = false;
    blockTime_ += seconds;
    endBlock();
}

void DrawModeChooser::endBlock() {
    switch (stage_) {
        case Stage::Before:
            heldTime_ = blockTime_;
            heldSteps_ = blockSteps_;
            beginBlock(Stage::Other, true);
            break;
        case Stage::Other:
            otherTime_ = blockTime_;
            otherSteps_ = blockSteps_;
            beginBlock(Stage::After, true);
            break;
        case Stage::After:
            heldTime_ += blockTime_;
            heldSteps_ += blockSteps_;
            decide();
            break;
        case Stage::Hold: break;
    }
}

void DrawModeChooser::decide() {
    const double held = heldTime_ / static_cast<double>(std::max<int64_t>(heldSteps_, 1));
    const double other = otherTime_ / static_cast<double>(std::max<int64_t>(otherSteps_, 1));
    lastThreaded_ = held_ ? held : other;
    lastInline_ = held_ ? other : held;
    // Switching back and forth on a difference within the noise would pay
    // for the switches and gain nothing.
    const double margin = trials_ == 0 ? 0.0 : settings_.switchMargin;
    const bool change = other * (1.0 + margin) < held;
    // However cheap the steps, a trial costs at most a small share of the
    // time between trials.
    const double least = std::max(settings_.firstHoldSeconds, settings_.holdPerTrialCost * trialCost_);
    if (change || trials_ == 0) {
        // A new winner means the machine or the population changes: it is
        // watched closely again.
        holdLength_ = least;
    } else {
        const double growth = other > held * (1.0 + settings_.clearMargin) ? 4.0 : 2.0;
        holdLength_ = std::max(least, std::min(growth * holdLength_, settings_.longestHoldSeconds));
    }
    if (change) held_ = !held_;
    threaded_ = held_;
    stage_ = Stage::Hold;
    holdLeft_ = holdLength_;
    ++trials_;
    newDecision_ = true;
}

bool DrawModeChooser::takeDecision() {
    const bool taken = newDecision_;
    newDecision_ = false;
    return taken;
}

}  // namespace caloria
