#pragma once
// Which of the two ways of drawing is faster here and now: on a drawing thread
// of the host's own, or on the simulation's thread. Neither always wins. The
// drawing thread wins on a machine with a core to spare; when another process
// keeps that core busy, the two threads take turns and the hand-over costs
// more than drawing inline; and the share of a step that drawing takes
// depends on the population. So the host times both, keeps the faster and
// times the other again now and then. Both give the same pixels, so a switch
// at a step boundary changes no picture.
//
// A trial times a block of steps of the way held, a block of the other way,
// and a block of the way held again: the two blocks around the other one cancel
// a drift of the machine's speed, and only the middle block costs anything
// when the way held is the faster. What a block measures is the steady cost
// of its way, not that of the switch into it:
//   - the step after a switch is not counted: the surfaces' cache lines are
//     still with the other thread, which costs that step alone;
//   - nor are the run's first steps, for startSeconds: nothing is warm yet
//     (the surfaces' pages, the search's buffers, the processor's clock),
//     and a first block timed there would make the way it times look slower
//     than the one timed after it;
//   - a block on the drawing thread begins with its queue empty and ends
//     once the queue is drawn (the host drains it when asked): a block begun
//     on a full queue would pay for the steps before it, and one that ended
//     with discs still queued would not pay for its own.
// A way that keeps winning is timed again less and less often, sooner when
// it wins by little, and a trial never costs more than a small share of the
// hold that follows it.
//
// Plain logic without a clock: the host reports how long each drawn step
// took, drains the queue when asked and draws the way threaded() says.
#include <cstdint>

namespace caloria {

struct DrawModeTiming {
    // A timed block lasts at least this long and this many steps, besides
    // the step after a switch.
    double blockSeconds = 0.025;
    int32_t blockSteps = 2;
    // The run's first steps, for at least this long (and at least one step),
    // are not counted.
    double startSeconds = 0.1;
    // The other way takes over once it is faster by this share of a step
    // (the first trial has no way held yet and takes the faster one).
    double switchMargin = 0.02;
    // A way held that wins by more than this share grows its hold fourfold
    // instead of twofold.
    double clearMargin = 0.25;
    // How long the winner keeps drawing before the next trial: at least
    // firstHoldSeconds and costPerHold times what the trial spent away from
    // the way held; it grows each time a trial confirms the winner, up to
    // longestHoldSeconds (or the least, if that is longer).
    double firstHoldSeconds = 0.5;
    double longestHoldSeconds = 8.0;
    double holdPerTrialCost = 20.0;
};

class DrawModeChooser {
public:
    // The first trial begins at once, on the drawing thread.
    explicit DrawModeChooser(DrawModeTiming timing = DrawModeTiming{});

    // The way the next step draws. It changes only in stepDone or drained.
    bool threaded() const { return threaded_; }

    // What the host does after reporting a step.
    enum class Next {
        Draw,   // draw the next step the way threaded() says
        Drain,  // first wait for the drawing thread's queue to empty and report it (drained)
    };
    // A step that drew took this long, drawn the way threaded() said.
    Next stepDone(double seconds);
    // The wait for the queue that stepDone asked for took this long.
    void drained(double seconds);

    // The outcome of the last trial: seconds a step each way (0 before the
    // first).
    double threadedStepSeconds() const { return lastThreaded_; }
    double inlineStepSeconds() const { return lastInline_; }
    // True once after each trial that ended; cleared by the call.
    bool takeDecision();
    // Seconds of the hold the last trial chose.
    double holdSeconds() const { return holdLength_; }

private:
    // The blocks of a trial, and the hold between trials.
    enum class Stage { Before, Other, After, Hold };
    void beginBlock(Stage stage, bool afterSwitch);
    void endBlock();
    void decide();

    DrawModeTiming settings_;
    bool threaded_ = true;
    bool held_ = true;  // the way the trial compares the other with
    Stage stage_ = Stage::Before;
    // The step after a switch is not counted; a queue drained before a block
    // on the drawing thread is not counted either, one drained at its end is.
    bool warmUp_ = true;
    double startLeft_ = 0.0;  // of the run's first steps, not counted
    bool drainCounts_ = false;
    // The current block's steps and time.
    int32_t blockSteps_ = 0;
    double blockTime_ = 0.0;
    // The blocks of the way held, together, and the other way's block.
    double heldTime_ = 0.0;
    int64_t heldSteps_ = 0;
    double otherTime_ = 0.0;
    int64_t otherSteps_ = 0;
    // What the trial spent away from the way held, switches and warm-up
    // steps included.
    double trialCost_ = 0.0;
    double holdLeft_ = 0.0;
    double holdLength_ = 0.0;
    int64_t trials_ = 0;
    bool newDecision_ = false;
    double lastThreaded_ = 0.0;
    double lastInline_ = 0.0;
};

}  // namespace caloria
