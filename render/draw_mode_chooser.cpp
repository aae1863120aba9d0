#include "render/draw_mode_chooser.h"

#include <algorithm>

namespace caloria {

DrawModeChooser::DrawModeChooser(DrawModeTiming timing) : settings_(timing) {
    settings_.blockSteps = std::max(settings_.blockSteps, 1);
    settings_.blocksEach = std::max(settings_.blocksEach, 1);
    beginTrial();
}

// A trial always opens with the drawing thread, so that every block of it
// ends in a switch to drawing inline, whose wait for the queue to empty is
// counted against the thread.
void DrawModeChooser::beginTrial() {
    phase_ = Phase::Trial;
    threaded_ = true;
    blocksLeft_ = 2 * settings_.blocksEach;
    blockSteps_ = 0;
    blockTime_ = 0.0;
    time_[0] = time_[1] = 0.0;
    steps_[0] = steps_[1] = 0;
}

void DrawModeChooser::endTrial() {
    lastInline_ = time_[0] / static_cast<double>(std::max<int64_t>(steps_[0], 1));
    lastThreaded_ = time_[1] / static_cast<double>(std::max<int64_t>(steps_[1], 1));
    const bool winner = lastThreaded_ <= lastInline_;
    // A winner that stands is timed again less and less often; a change of
    // winner means the machine or the population changes, and is watched
    // closely again.
    const bool confirmed = trials_ > 0 && winner == heldThreaded_;
    holdLength_ = confirmed ? std::min(2.0 * holdLength_, settings_.longestHoldSeconds) : settings_.firstHoldSeconds;
    holdLeft_ = holdLength_;
    heldThreaded_ = winner;
    threaded_ = winner;
    phase_ = Phase::Hold;
    ++trials_;
    newDecision_ = true;
}

bool DrawModeChooser::stepDone(double seconds) {
    const bool before = threaded_;
    if (phase_ == Phase::Hold) {
        holdLeft_ -= seconds;
        if (holdLeft_ <= 0.0) beginTrial();
        return threaded_ != before;
    }
    const int way = threaded_ ? 1 : 0;
    time_[way] += seconds;
    steps_[way] += 1;
    blockSteps_ += 1;
    blockTime_ += seconds;
    if (blockSteps_ < settings_.blockSteps || blockTime_ < settings_.blockSeconds) return false;
    blockSteps_ = 0;
    blockTime_ = 0.0;
    blocksLeft_ -= 1;
    if (blocksLeft_ > 0) {
        threaded_ = !threaded_;
    } else {
        endTrial();
    }
    return threaded_ != before;
}

void DrawModeChooser::addSwitchTime(double seconds) {
    if (phase_ == Phase::Trial) time_[1] += seconds;
}

bool DrawModeChooser::takeDecision() {
    const bool taken = newDecision_;
    newDecision_ = false;
    return taken;
}

}  // namespace caloria
