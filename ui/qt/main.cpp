// caloria: the desktop program. One window shows the room; the console gets
// the diagnostic lines; the simulation runs on a worker thread from start-up
// to the end of the process.
#include <QApplication>
#include <cstdio>
#include <thread>

#include "app/console.h"
#include "app/desktop_start.h"
#include "loop/loop.h"
#include "loop/run_state.h"
#include "stats/recorder.h"
#include "ui/qt/desktop_host.h"
#include "ui/qt/main_window.h"

int main(int argc, char** argv) {
    caloria::prepareDesktopConsole();
    QApplication application(argc, argv);
    const caloria::DesktopRun run = caloria::startDesktopRun();

    // Never freed, as the run itself.
    auto* host = new caloria::DesktopHost(run.state, caloria::standardConsole());
    // The console tells which way of drawing the timing chose.
    host->reportDrawModeChanges();
    auto* window = new caloria::MainWindow(run.state, *host, caloria::standardConsole(),
                                           [run] { caloria::endDesktopRun(run, 0); });
    host->setMainWindow(window);
    window->setStatistics(&run.statistics);
    window->show();

    // Started once the window is shown; nothing ever waits for it.
    std::thread([run, host] { caloria::simulationThread(run.state, *host, {&run.statistics}); }).detach();

    caloria::endDesktopRun(run, application.exec());
}
