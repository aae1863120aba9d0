#include "ui/win32/main_window.h"

#include <shellapi.h>

#include <memory>
#include <string>

#include "app/dialog_view.h"
#include "app/main_window_logic.h"
#include "app/templates.h"
#include "io/system_path.h"
#include "host/surface_host.h"
#include "loop/run_state.h"
#include "ui/win32/dialog_runner.h"
#include "ui/win32/shell_services.h"
#include "ui/win32/statistics_window.h"

namespace caloria::win32 {

namespace {

struct SurfaceBitmapInfo {
    BITMAPINFOHEADER header;
    DWORD masks[3];
};

}  // namespace

bool presentSurface(HDC dc, ScreenCopy& copy, bool whole) {
    // Taken under the surface's lock; the blit below runs after it is let go.
    const PixelRect area = copy.take(whole);
    if (area.empty()) return true;
    const int rows = area.bottom - area.top;
    // The rows from the area's top, as a bitmap of their own: its first row
    // is the area's top row, whatever the graphics system makes of the origin
    // of a rows-from-the-top bitmap.
    SurfaceBitmapInfo info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = copy.width();
    info.header.biHeight = -rows;
    info.header.biPlanes = 1;
    info.header.biBitCount = 32;
    info.header.biCompression = BI_BITFIELDS;
    // Red in the low byte, as the surface keeps it: nothing is converted on
    // the way to the screen.
    info.masks[0] = 0x000000FFu;
    info.masks[1] = 0x0000FF00u;
    info.masks[2] = 0x00FF0000u;
    const auto* first = reinterpret_cast<const unsigned char*>(copy.pixels()) +
                        static_cast<size_t>(area.top) * static_cast<size_t>(copy.stride());
    return SetDIBitsToDevice(dc, area.left, area.top, static_cast<DWORD>(area.right - area.left),
                             static_cast<DWORD>(rows), area.left, 0, 0, static_cast<UINT>(rows), first,
                             reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS) != 0;
}

void loopMessage(MSG& message, HACCEL accelerators) {
    if (TranslateAcceleratorA(message.hwnd, accelerators, &message)) return;
    TranslateMessage(&message);
    DispatchMessageA(&message);
}

MainWindow::MainWindow(RunState& state, SurfaceHost& host, Console& console, ShellServices& services,
                       std::function<void()> quit)
    : state_(state),
      host_(host),
      screen_(host.window()),
      commands_(state, console, services, shownSurface(host.window()),
                ShellActions{[this] { DestroyWindow(window_); }, std::move(quit),
                             [this](DialogLogic& logic) {
                                 return static_cast<int>(
                                     win32::runDialog(window_, logic.dialogTemplate().resourceId, logic));
                             },
                             [](const std::string& path) {
                                 // Above 32 when the shell found a program for the page.
                                 return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open",
                                                                                wideText(path).c_str(), nullptr,
                                                                                nullptr, SW_SHOWNORMAL)) > 32;
                             },
                             [this] { toggleStatistics(); }}) {}

MainWindow::~MainWindow() = default;

void MainWindow::toggleStatistics() {
    if (window_ == nullptr) return;
    if (!statisticsWindow_) {
        statisticsWindow_ = std::make_unique<StatisticsWindow>(window_, [this] { return commands_.statistics(); });
    }
    statisticsWindow_->toggle();
}

bool MainWindow::registerClass(HINSTANCE instance) {
    WNDCLASSA windowClass{};
    // One private device context for the window's whole life; no background
    // brush, so the system never erases what the paint draws.
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = MAKEINTRESOURCEA(mainMenuResourceId);
    windowClass.lpszClassName = mainWindowClassName;
    if (RegisterClassA(&windowClass) != 0) return true;
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND MainWindow::create(HINSTANCE instance) {
    // Caption, system menu with close box and minimize box; no sizing border
    // and no maximize box, so the size never changes.
    const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // The client area is the whole surface, as in the Linux program: the room
    // and the band below it with the frame counter in its corner, all of it
    // on screen and in the snapshots alike. The frame, caption and menu come
    // on top of that.
    RECT outer{0, 0, surfaceWidth(state_), surfaceHeight(state_)};
    AdjustWindowRectEx(&outer, style, TRUE, 0);
    return CreateWindowExA(0, mainWindowClassName, "Caloria", style, 10, 0, outer.right - outer.left,
                           outer.bottom - outer.top, nullptr, nullptr, instance, this);
}

LRESULT CALLBACK MainWindow::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* created = reinterpret_cast<CREATESTRUCTA*>(lParam);
        auto* self = static_cast<MainWindow*>(created->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    return self->handleMessage(message, wParam, lParam);
}

LRESULT MainWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            SetTimer(window_, displayTimerId, displayIntervalMs, nullptr);
            return 0;
        case WM_PAINT: {
            // Shown, restored or uncovered: the back buffer replaces the
            // window's picture.
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(window_, &paint);
            host_.paintWindow();
            presentSurface(dc, screen_, true);
            EndPaint(window_, &paint);
            return 0;
        }
        case WM_TIMER:
            if (wParam == displayTimerId) {
                showSurface();
                return 0;
            }
            break;
        case diskSpaceMessageId: {
            const std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lParam));
            if (text && !diskMessageOpen_) {
                diskMessageOpen_ = true;
                // The reasons name folders, in any script.
                MessageBoxW(window_, wideText(*text).c_str(), wideText(diskSpaceMessageTitle).c_str(),
                            MB_OK | MB_ICONWARNING);
                diskMessageOpen_ = false;
            }
            return 0;
        }
        case WM_LBUTTONUP:
            commands_.releaseLeftButton();
            return 0;
        case WM_KEYDOWN:
            // Auto-repeats arrive here too and act again.
            commands_.pressKey(static_cast<int>(wParam));
            return 0;
        case WM_COMMAND:
            if (!commands_.runCommand(LOWORD(wParam))) break;
            return 0;
        case WM_CLOSE:
            DestroyWindow(window_);
            return 0;
        case WM_DESTROY:
            KillTimer(window_, displayTimerId);
            if (workerThread_ != nullptr) CloseHandle(workerThread_);
            workerThread_ = nullptr;
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcA(window_, message, wParam, lParam);
}

void MainWindow::showSurface() {
    // The window's own context: no allocation, and its settings persist.
    const HDC dc = GetDC(window_);
    presentSurface(dc, screen_, false);
    ReleaseDC(window_, dc);
}

INT_PTR MainWindow::runDialog(int templateId) {
    // The display timer keeps firing inside the dialog's message loop.
    return commands_.runDialog(templateId);
}

}  // namespace caloria::win32
