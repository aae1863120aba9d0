#pragma once
// The desktop program's start, the same on both platforms. In main: first
// prepareDesktopConsole, then the toolkit, then startDesktopRun, then the
// shell's host and window, the worker once the window is shown, and
// endDesktopRun when the message loop ends.
namespace caloria {

struct RunState;
class StatisticsRecorder;

// What the worker and the window share for the whole run. Never freed: the
// worker uses it until the process ends, and the process ends without running
// destructors.
struct DesktopRun {
    RunState& state;
    // Sampled at the periodic outputs' cadence; with no end to the run,
    // averaged over its later part.
    StatisticsRecorder& statistics;
};

// Every console line reaches its reader at once, also through a pipe or into
// a file. Before anything is printed.
void prepareDesktopConsole();

// After the toolkit has started (Qt takes the user's locale as it starts):
// numbers printed and read back keep the point as decimal separator; the
// state file and the output folder stay in the folder the program was
// started in, whatever folder a file chooser makes current later.
DesktopRun startDesktopRun();

// Waits for a file being written, then ends the process, the worker with it.
[[noreturn]] void endDesktopRun(const DesktopRun& run, int code);

}  // namespace caloria
