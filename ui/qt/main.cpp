// caloria: the desktop program. One window shows the room; the console gets
// the diagnostic lines; the simulation runs on a worker thread from start-up
// to the end of the process.
#include <QApplication>
#include <clocale>
#include <cstdio>
#include <thread>

#include "io/start_folder.h"
#include "loop/loop.h"
#include "sim/state.h"
#include "stats/recorder.h"
#include "app/console.h"
#include "ui/qt/desktop_host.h"
#include "ui/qt/main_window.h"
#include "app/process_end.h"

int main(int argc, char** argv) {
    // Every console line reaches its reader at once, also through a pipe or
    // into a file. The Windows runtime treats line buffering as full
    // buffering, so there the console goes unbuffered.
#ifdef _WIN32
    std::setvbuf(stdout, nullptr, _IONBF, 0);
#else
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
#endif

    QApplication application(argc, argv);
    // Qt takes the user's locale for everything; numbers printed and read
    // back (the console lines, the state file) keep the point as decimal
    // separator.
    std::setlocale(LC_NUMERIC, "C");

    // Never freed: the worker uses them until the process ends, and the
    // process ends without running destructors.
    auto* state = new caloria::SimulationState;
    // The state file and the output folder stay in the folder the program
    // was started in, whatever folder a file chooser makes current later.
    caloria::anchorToStartFolder(*state);
    auto* host = new caloria::DesktopHost(*state);
    // The console tells which way of drawing the timing chose.
    host->reportDrawModeTo(stdout);
    auto* window = new caloria::MainWindow(*state, *host, caloria::standardConsole(),
                                           [state] { caloria::endProcess(*state, 0); });
    host->setMainWindow(window);
    // The run's statistics, sampled at the periodic outputs' cadence; with no
    // end to the run, averaged over its later part (stats/recorder.h).
    auto* statistics = new caloria::StatisticsRecorder({});
    window->setStatistics(statistics);
    window->show();

    // Started once the window is shown; nothing ever waits for it.
    std::thread([state, host, statistics] { caloria::simulationThread(*state, *host, statistics); }).detach();

    const int code = application.exec();
    caloria::endProcess(*state, code);
}
