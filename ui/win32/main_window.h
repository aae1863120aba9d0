#pragma once
// The main window of the Windows program: the room on screen, the menu, the
// keyboard commands and the mouse release that asks for a full repaint. Its
// class has its own device context, so every GetDC and BeginPaint returns
// the same one.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "app/desktop_commands.h"
#include "render/screen_copy.h"

namespace caloria {
struct RunState;
class StatisticsRecorder;
class Console;
class SurfaceHost;
}  // namespace caloria

namespace caloria::win32 {

class ShellServices;
class StatisticsWindow;

constexpr const char* mainWindowClassName = "Caloria";
constexpr UINT_PTR displayTimerId = 1;
// The screen shows the window surface about 60 times a second; the worker
// draws at its own pace and never waits for it.
constexpr UINT displayIntervalMs = 16;
// Posted to the main window with a heap std::string of the text (which the
// window frees): periodic outputs were switched off for want of disk space.
// One message box shows it; while it is open, further ones are dropped.
constexpr UINT diskSpaceMessageId = WM_APP + 1;

// Puts the window surface on dc at (0, 0) through copy: what changed since the
// last present, or the whole surface when whole is set (a paint, after which
// the window must show all of it). The pixels are taken into copy under the
// surface's lock and blitted after it is let go, so a slow screen never holds
// up the drawing; false when the blit failed.
bool presentSurface(HDC dc, ScreenCopy& copy, bool whole);

// One message of the program's message loop: offered to the accelerator
// table first, so that Alt+H opens "Settings help" rather than the "&Help"
// menu, whose mnemonic is also H; else translated and dispatched.
void loopMessage(MSG& message, HACCEL accelerators);

class MainWindow {
public:
    // quit ends the program (the keys Q and F2); the program's own never
    // returns. The close box, "E&xit" and Alt+X destroy the window, which
    // ends the message loop.
    MainWindow(RunState& state, SurfaceHost& host, Console& console, ShellServices& services,
               std::function<void()> quit);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Registers the window class once per process; false when it fails.
    static bool registerClass(HINSTANCE instance);
    // Creates the window, hidden, at (10, 0) with menu 103 and a client area
    // of the surfaces' size; null when it fails.
    HWND create(HINSTANCE instance);
    HWND handle() const { return window_; }

    // Closed when the window is destroyed; the thread itself runs on.
    void setWorkerThread(HANDLE thread) { workerThread_ = thread; }

    // The statistics the worker keeps of the run (null until given).
    void setStatistics(const StatisticsRecorder* statistics) { commands_.setStatistics(statistics); }
    const StatisticsRecorder* statistics() const { return commands_.statistics(); }
    // How a written statistics report is shown: the default browser
    // (ShellExecuteW), unless replaced (tests open no browser). True when it
    // was shown.
    void setReportOpener(std::function<bool(const std::string& path)> open) {
        commands_.setPageOpener(std::move(open));
    }

    // View > "Statistics", V and F7: the statistics window opens beside this
    // one, or closes. Made when first opened; null until then.
    void toggleStatistics();
    StatisticsWindow* statisticsWindow() const { return statisticsWindow_.get(); }

    // The window procedure's work for this window.
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // Runs the dialog of templateId modally on the calling thread, owned by
    // this window; the value it ended with, -1 for an unknown template.
    INT_PTR runDialog(int templateId);

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void showSurface();

    RunState& state_;
    SurfaceHost& host_;
    ScreenCopy screen_;  // the window thread's picture of the window surface
    DesktopCommands commands_;
    HWND window_ = nullptr;
    HANDLE workerThread_ = nullptr;
    bool diskMessageOpen_ = false;
    std::unique_ptr<StatisticsWindow> statisticsWindow_;
};

}  // namespace caloria::win32
