#pragma once
// Which of the two ways of drawing is faster here and now: on a drawing thread
// of the host's own, or on the simulation's thread. Neither always wins. The
// drawing thread wins on a machine with a core to spare; when another process
// keeps that core busy, the two threads take turns and the hand-over costs
// more than drawing inline; and the share of a step that drawing takes
// depends on the population. So the host times both in turn, for short blocks
// of steps, keeps the faster and times both again now and then. Both give the
// same pixels, so a switch at a step boundary changes no picture.
//
// Plain logic without a clock: the host reports how long each drawn step took
// and asks which way the next one draws.
#include <cstdint>

namespace caloria {

struct DrawModeTiming {
    // A trial block lasts at least this long and this many steps.
    double blockSeconds = 0.025;
    int32_t blockSteps = 2;
    // Blocks of each way in one trial, taken in turn.
    int32_t blocksEach = 2;
    // How long the winner keeps drawing before the next trial; doubled
    // each time a trial confirms it, up to the longest.
    double firstHoldSeconds = 0.5;
    double longestHoldSeconds = 8.0;
};

class DrawModeChooser {
public:
    // The first trial begins at once.
    explicit DrawModeChooser(DrawModeTiming timing = DrawModeTiming{});

    // The way the next step draws.
    bool threaded() const { return threaded_; }

    // A step that drew took this long, drawn the way threaded() said. Returns
    // true when the next step is to draw the other way.
    bool stepDone(double seconds);
    // Time the switch from the drawing thread took (waiting for its queue to
    // empty): part of what the thread's steps cost.
    void addSwitchTime(double seconds);

    // The outcome of the last trial: seconds a step each way (0 before the
    // first).
    double threadedStepSeconds() const { return lastThreaded_; }
    double inlineStepSeconds() const { return lastInline_; }
    // True once after each trial that ended; cleared by the call.
    bool takeDecision();

private:
    enum class Phase { Trial, Hold };
    void beginTrial();
    void endTrial();

    DrawModeTiming settings_;
    bool threaded_ = true;
    bool heldThreaded_ = true;  // the last trial's winner
    Phase phase_ = Phase::Trial;
    // The trial: blocks still to run, and the current block's steps and time.
    int32_t blocksLeft_ = 0;
    int32_t blockSteps_ = 0;
    double blockTime_ = 0.0;
    // Totals of the trial, each way: [0] inline, [1] threaded.
    double time_[2] = {0.0, 0.0};
    int64_t steps_[2] = {0, 0};
    // The hold.
    double holdLeft_ = 0.0;
    double holdLength_ = 0.0;
    int64_t trials_ = 0;
    bool newDecision_ = false;
    double lastThreaded_ = 0.0;
    double lastInline_ = 0.0;
};

}  // namespace caloria
