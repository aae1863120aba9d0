// caloria.exe: the Windows desktop program. A console program: the console
// gets the diagnostic lines while the main window shows the room; the
// simulation runs on a worker thread from start-up to the end of the
// process.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>

#include "app/console.h"
#include "app/desktop_start.h"
#include "app/templates.h"
#include "loop/loop.h"
#include "loop/run_state.h"
#include "stats/recorder.h"
#include "ui/win32/desktop_host.h"
#include "ui/win32/main_window.h"
#include "ui/win32/shell_services.h"

namespace {

struct Worker {
    caloria::DesktopRun run;
    caloria::SurfaceHost& host;
};

DWORD WINAPI simulationThreadStart(LPVOID parameter) {
    auto* worker = static_cast<Worker*>(parameter);
    caloria::simulationThread(worker->run.state, worker->host, {&worker->run.statistics});
    return 0;
}

// The show command the starting process asked for, or the default one.
int showCommand() {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWDEFAULT;
}

}  // namespace

int main() {
    caloria::prepareDesktopConsole();

    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = 0xFF;  // list view, tree view, bar, tab, up-down, progress, hot-key, animation
    InitCommonControlsEx(&controls);

    const HINSTANCE instance = GetModuleHandleA(nullptr);
    caloria::Console& console = caloria::standardConsole();
    const caloria::DesktopRun run = caloria::startDesktopRun();

    // Never freed, as the run itself.
    auto* services = new caloria::win32::ShellServices(run.state, console, nullptr);
    auto* host = new caloria::win32::DesktopHost(run.state, console, *services);
    // The console tells which way of drawing the timing chose.
    host->reportDrawModeChanges();
    auto* window = new caloria::win32::MainWindow(run.state, *host, console, *services,
                                                  [run] { caloria::endDesktopRun(run, 0); });

    caloria::win32::MainWindow::registerClass(instance);
    const HWND mainWindow = window->create(instance);
    if (mainWindow == nullptr) {
        std::fprintf(stderr, "caloria: cannot create the main window (error %lu)\n", GetLastError());
        return 1;
    }
    services->setMainWindow(mainWindow);
    host->setMainWindow(mainWindow);
    window->setStatistics(&run.statistics);
    const HACCEL accelerators =
        LoadAcceleratorsA(instance, MAKEINTRESOURCEA(caloria::acceleratorTableResourceId));

    ShowWindow(mainWindow, showCommand());
    UpdateWindow(mainWindow);

    // Started once the window is shown; nothing ever waits for it.
    auto* worker = new Worker{run, *host};
    window->setWorkerThread(CreateThread(nullptr, 0, simulationThreadStart, worker, 0, nullptr));

    MSG message{};
    int code = 0;
    for (;;) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0) {
            code = static_cast<int>(message.wParam);
            break;
        }
        if (got == -1) break;
        caloria::win32::loopMessage(message, accelerators);
    }
    caloria::endDesktopRun(run, code);
}
