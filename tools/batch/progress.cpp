/*
 * Shows how far a run has come by rewriting one line on a stream. stepDone compares the step with
 * nextLook_ and calls look when it is reached; look takes the average rate since construction,
 * picks the next step to look at and redraws if enough time has passed. finish blanks the line
 * after the last step.
 */
#include "tools/batch/progress.h"

#include <algorithm>
#include <cmath>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace caloria {

bool wantProgress(bool quiet, bool errorIsTerminal) {
    return !quiet && errorIsTerminal;
}

bool standardErrorIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

namespace {
std::string formatDuration(double seconds) {
    // Rounds up: 1000 steps left at 400 a second are 2.5 seconds, shown as 0:03.
    const long long s = static_cast<long long>(std::ceil(seconds));
    char text[48];
    if (s >= 3600) {
        // 3725 seconds give 1:02:05.
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    }
    return text;
}
}  // namespace

std::string formatProgress(long long step, long long steps, double stepsPerSecond) {
    char text[96];
    std::snprintf(text, sizeof text, "step %lld/%lld", step, steps);
    std::string line = text;
    if (stepsPerSecond > 0.0 && std::isfinite(stepsPerSecond)) {
        std::snprintf(text, sizeof text, "  %.1f steps/s", stepsPerSecond);
        line += text;
        line += "  " + formatDuration(static_cast<double>(steps - step) / stepsPerSecond) + " left";
    }
    return line;
}

namespace {
// How often the line changes: often enough to look alive, seldom enough not
// to flicker or cost.
constexpr auto showEvery = std::chrono::milliseconds(200);
constexpr double looksPerSecond = 10.0;
}  // namespace

// Without a stream the first look lies past the last step, so it is not reached.
ProgressLine::ProgressLine(std::FILE* out, long long steps)
    : out_(out), steps_(steps), nextLook_(out != nullptr ? 1 : steps + 1), start_(Clock::now()), lastShown_(start_) {}

void ProgressLine::look(long long step) {
    const Clock::time_point now = Clock::now();
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double rate = elapsed > 0.0 ? static_cast<double>(step) / elapsed : 0.0;
    // At 5000 steps a second the next look is 500 steps on; below 10 a second, the very next step.
    nextLook_ = step + std::max(1LL, static_cast<long long>(rate / looksPerSecond));
    if (now - lastShown_ < showEvery || step >= steps_) return;
    lastShown_ = now;
    std::string line = formatProgress(step, steps_, rate);
    // Spaces cover what is left of a longer line before: no terminal
    // control sequences, so every console shows it the same way.
    const size_t width = line.size();
    // The width kept afterwards excludes this padding.
    if (width < shownWidth_) line.append(shownWidth_ - width, ' ');
    shownWidth_ = width;
    std::fprintf(out_, "\r%s", line.c_str());
    std::fflush(out_);
}

void ProgressLine::finish() {
    if (out_ == nullptr || shownWidth_ == 0) return;
    // The second return leaves the cursor at the line's start.
    std::fprintf(out_, "\r%s\r", std::string(shownWidth_, ' ').c_str());
    std::fflush(out_);
    shownWidth_ = 0;
}

}  // namespace caloria
