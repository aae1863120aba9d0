// caloria.exe: the Windows desktop program. A console program: the console
// gets the diagnostic lines while the main window shows the room; the
// simulation runs on a worker thread from start-up to the end of the
// process.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>

#include "io/start_folder.h"
#include "loop/loop.h"
#include "sim/state.h"
#include "stats/recorder.h"
#include "app/console.h"
#include "app/templates.h"
#include "app/process_end.h"
#include "ui/win32/desktop_host.h"
#include "ui/win32/main_window.h"
#include "ui/win32/shell_services.h"

namespace {

struct Worker {
    caloria::SimulationState* state;
    caloria::SurfaceHost* host;
    caloria::StatisticsRecorder* statistics;
};

DWORD WINAPI simulationThreadStart(LPVOID parameter) {
    auto* worker = static_cast<Worker*>(parameter);
    caloria::simulationThread(*worker->state, *worker->host, worker->statistics);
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
    // Every console line reaches its reader at once, also through a pipe or
    // into a file: the Windows runtime treats line buffering as full
    // buffering, so the console goes unbuffered.
    std::setvbuf(stdout, nullptr, _IONBF, 0);

    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = 0xFF;  // list view, tree view, bar, tab, up-down, progress, hot-key, animation
    InitCommonControlsEx(&controls);

    const HINSTANCE instance = GetModuleHandleA(nullptr);
    caloria::Console& console = caloria::standardConsole();

    // Never freed: the worker uses them until the process ends, and the
    // process ends without running destructors.
    auto* state = new caloria::SimulationState;
    // The state file and the output folder stay in the folder the program
    // was started in, whatever folder a file chooser makes current later.
    caloria::anchorToStartFolder(*state);
    auto* services = new caloria::win32::ShellServices(*state, nullptr);
    auto* host = new caloria::win32::DesktopHost(*state, console, *services);
    // The console tells which way of drawing the timing chose.
    host->reportDrawModeTo(stdout);
    auto* window =
        new caloria::win32::MainWindow(*state, *host, console, *services, [state] { caloria::endProcess(*state, 0); });

    caloria::win32::MainWindow::registerClass(instance);
    const HWND mainWindow = window->create(instance);
    if (mainWindow == nullptr) {
        std::fprintf(stderr, "caloria: cannot create the main window (error %lu)\n", GetLastError());
        return 1;
    }
    services->setMainWindow(mainWindow);
    host->setMainWindow(mainWindow);
    const HACCEL accelerators =
        LoadAcceleratorsA(instance, MAKEINTRESOURCEA(caloria::acceleratorTableResourceId));

    ShowWindow(mainWindow, showCommand());
    UpdateWindow(mainWindow);

    // The run's statistics, sampled at the periodic outputs' cadence; with no
    // end to the run, averaged over its later part (stats/recorder.h).
    auto* statistics = new caloria::StatisticsRecorder({});
    window->setStatistics(statistics);

    // Started once the window is shown; nothing ever waits for it.
    auto* worker = new Worker{state, host, statistics};
    window->setWorkerThread(CreateThread(nullptr, 0, simulationThreadStart, worker, 0, nullptr));

    // Accelerators first, so that Alt+H opens "Settings help" rather than the
    // "&Help" menu, whose mnemonic is also H.
    MSG message{};
    int code = 0;
    for (;;) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0) {
            code = static_cast<int>(message.wParam);
            break;
        }
        if (got == -1) break;
        if (TranslateAcceleratorA(message.hwnd, accelerators, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // Waits for a file being written, then ends the process, the worker with
    // it.
    caloria::endProcess(*state, code);
}
