#pragma once
// The progress line of caloria-batch: on a terminal, one line on standard
// error, rewritten in place, with the step, the rate and the time left.
#include <chrono>
#include <cstdio>
#include <string>

namespace caloria {

// Whether to show it: only to a person watching a terminal, never into a
// file or a pipe (where rewritten lines are noise), and not with --quiet.
bool wantProgress(bool quiet, bool errorIsTerminal);

// Whether standard error is a terminal.
bool standardErrorIsTerminal();

// The line's text, for example "step 1200/5000  512.3 steps/s  0:07 left".
// Without a rate yet (stepsPerSecond 0) the time left is left out.
std::string formatProgress(long long step, long long steps, double stepsPerSecond);

class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;

    // out null: shows nothing and costs one comparison a step.
    ProgressLine(std::FILE* out, long long steps);

    // After each step. Reads the clock only every so many steps, about ten
    // times a second, so a fast run pays nothing measurable.
    void stepDone(long long step) {
        if (step >= nextLook_) look(step);
    }

    // Clears the line, so the summary line stands alone.
    void finish();

private:
    void look(long long step);

    std::FILE* out_;
    long long steps_;
    long long nextLook_;
    Clock::time_point start_;
    Clock::time_point lastShown_;
    size_t shownWidth_ = 0;
};

}  // namespace caloria
