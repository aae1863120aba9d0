#pragma once
// What the desktop window does with its menu, its accelerators, the keyboard
// and the mouse, the same in both shells. A shell keeps only what its
// platform decides: how the window goes away, how a dialog is shown and how
// a page is opened.
#include <cstdint>
#include <functional>
#include <string>

namespace caloria {

struct RunState;
class StatisticsRecorder;
class Console;
class DialogLogic;
class DialogServices;

// The pixels of the surface the window shows: its size and a copy of all of
// it, rows from the top, taken under its lock.
struct ShownSurface {
    int width = 0;
    int height = 0;
    std::function<void(uint32_t* pixels)> copyAll;
};

// The ShownSurface of a surface that outlives it (render's Surface: width,
// height and copyPixelsTo).
template <class SurfaceType>
ShownSurface shownSurface(const SurfaceType& surface) {
    return ShownSurface{surface.width(), surface.height(),
                        [&surface](uint32_t* pixels) { surface.copyPixelsTo(pixels); }};
}

// What the shell does on the commands' behalf.
struct ShellActions {
    // "E&xit" and Alt+X: the window goes, and with it the program.
    std::function<void()> exit;
    // Q and F2: the process ends at once.
    std::function<void()> quit;
    // Runs logic's dialog modally, owned by the main window, on the calling
    // thread; the value it ended with.
    std::function<int(DialogLogic& logic)> showDialog;
    // Shows a written page (the default browser); true when it was shown.
    std::function<bool(const std::string& path)> openPage;
    // View > "Statistics", V and F7: the statistics window opens beside the
    // main one, or closes when it is open.
    std::function<void()> toggleStatistics;
};

class DesktopCommands {
public:
    DesktopCommands(RunState& state, Console& console, DialogServices& services, ShownSurface surface,
                    ShellActions actions);

    // A menu or accelerator command (its low 16 bits); false when it is none
    // of the program's, for the platform's default handling.
    bool runCommand(int command);
    // A key press or auto-repeat with its virtual-key code.
    void pressKey(int virtualKeyCode);
    // A release of the left mouse button.
    void releaseLeftButton();
    // Runs the dialog of templateId, owned by the main window; -1 for an
    // unknown template.
    int runDialog(int templateId);
    // View > "Statistics", V and F7.
    void toggleStatistics();
    // File > "Statistics report...", R and F3: written, named on the console
    // and opened.
    void writeReport();

    // The statistics the worker keeps of the run (null until given); the
    // window thread takes copies of them (StatisticsRecorder::snapshot).
    void setStatistics(const StatisticsRecorder* statistics) { statistics_ = statistics; }
    const StatisticsRecorder* statistics() const { return statistics_; }
    // Replaces how a written page is shown (tests open no browser).
    void setPageOpener(std::function<bool(const std::string& path)> open) { actions_.openPage = std::move(open); }

private:
    RunState& state_;
    Console& console_;
    DialogServices& services_;
    ShownSurface surface_;
    ShellActions actions_;
    const StatisticsRecorder* statistics_ = nullptr;
};

}  // namespace caloria
