#include "app/desktop_start.h"

#include <clocale>
#include <cstdio>

#include "app/process_end.h"
#include "io/start_folder.h"
#include "loop/run_state.h"
#include "stats/recorder.h"

namespace caloria {

void prepareDesktopConsole() {
    // The Windows runtime treats line buffering as full buffering, so there
    // the console goes unbuffered.
#ifdef _WIN32
    std::setvbuf(stdout, nullptr, _IONBF, 0);
#else
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
#endif
}

DesktopRun startDesktopRun() {
    std::setlocale(LC_NUMERIC, "C");
    auto* state = new RunState;
    anchorToStartFolder(*state);
    // A sample every 10 steps with a window that follows the run, in a series
    // of bounded size: the desktop runs for as long as it is left open.
    StatisticsRecorder::Settings settings;
    settings.maxSamples = StatisticsRecorder::desktopSamples;
    auto* statistics = new StatisticsRecorder(settings);
    return DesktopRun{*state, *statistics};
}

void endDesktopRun(const DesktopRun& run, int code) { endProcess(run.state, code); }

}  // namespace caloria
