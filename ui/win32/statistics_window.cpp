/*
 * Shows the run's live figures and charts in a window that is created on first use and afterwards
 * hidden and shown again. Drawing and painting are separate: redraw fetches the statistics, draws
 * them into an off-screen bitmap and invalidates what changed, and WM_PAINT only copies that
 * bitmap. toggle positions the window, draws once and starts the timer that drives later redraws;
 * close stops it. window_ is set and cleared by the window's own messages, so it follows the real
 * window's life.
 */
#include "ui/win32/statistics_window.h"

#include <algorithm>

#include "ui/win32/gdi_chart_painter.h"

namespace caloria::win32 {

namespace {

constexpr UINT_PTR refreshTimerId = 1;
// Between the main window and this one.
constexpr int gap = 8;
constexpr DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

}  // namespace

StatisticsWindow::StatisticsWindow(HWND owner, std::function<const StatisticsRecorder*()> statistics)
    : owner_(owner), statistics_(std::move(statistics)) {}

// DestroyWindow comes first because it sends WM_DESTROY at once, while this object is still whole.
// The old bitmap then goes back into the memory DC, since a bitmap still selected into a DC cannot
// be deleted.
StatisticsWindow::~StatisticsWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
    if (memory_ != nullptr) {
        SelectObject(memory_, oldBitmap_);
        DeleteDC(memory_);
    }
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
}

bool StatisticsWindow::create() {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = statisticsWindowClassName;
    // The class outlives a single window, so finding it already registered counts as success.
    if (RegisterClassA(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;

    // The picture, drawn on each refresh, shown on each paint.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = LiveStatistics::width;
    info.bmiHeader.biHeight = -LiveStatistics::height;  // rows from the top
    info.bmiHeader.biPlanes = 1;
    // At four bytes a pixel the rows need no padding, so pixel (x, y) is at pixels_[y * width +
    // x].
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap_ == nullptr) return false;
    pixels_ = static_cast<uint32_t*>(bits);
    std::fill_n(pixels_, static_cast<size_t>(LiveStatistics::width) * LiveStatistics::height, 0x00FFFFFFu);
    memory_ = CreateCompatibleDC(nullptr);
    oldBitmap_ = SelectObject(memory_, bitmap_);

    // Grows the client size by caption and borders. Left and top become negative, hence the
    // differences below for the outer size.
    RECT outer{0, 0, LiveStatistics::width, LiveStatistics::height};
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    // Owned by the main window: it stays above it and goes with it.
    window_ = CreateWindowExA(0, statisticsWindowClassName, LiveStatistics::title, style, CW_USEDEFAULT, CW_USEDEFAULT,
                              outer.right - outer.left, outer.bottom - outer.top, owner_, nullptr, instance, this);
    return window_ != nullptr;
}

void StatisticsWindow::toggle() {
    if (isOpen()) {
        close();
        return;
    }
    if (window_ == nullptr && !create()) return;
    // Beside the main window, as far as the screen lets it.
    RECT main{};
    GetWindowRect(owner_, &main);
    RECT own{};
    GetWindowRect(window_, &own);
    // The outer size, as the clamp must keep the frame on the screen too.
    const int width = own.right - own.left, height = own.bottom - own.top;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    int x = main.right + gap, y = main.top;
    if (GetMonitorInfoA(MonitorFromWindow(owner_, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        // The left and top limits are applied last, so a window larger than the work area keeps
        // its caption's start visible. With main.right 1500, a work area of 0 to 1920 and a width
        // of 640, x goes from 1508 to 1280 and the window overlaps the main one.
        x = std::max<int>(work.left, std::min<int>(x, work.right - width));
        y = std::max<int>(work.top, std::min<int>(y, work.bottom - height));
    }
    SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Drawn before it is shown, so the first paint has current content and not the picture from
    // the last time it was open.
    refresh();
    SetTimer(window_, refreshTimerId, LiveStatistics::refreshMs, nullptr);
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
}

// Hides without destroying: the window and its bitmap stay for the next toggle, and isOpen tells
// the two states apart by visibility.
void StatisticsWindow::close() {
    KillTimer(window_, refreshTimerId);
    ShowWindow(window_, SW_HIDE);
}

void StatisticsWindow::refresh() { redraw(true); }

void StatisticsWindow::redraw(bool charts) {
    if (memory_ == nullptr) return;
    live_.refresh(statistics_ ? statistics_() : nullptr, static_cast<double>(GetTickCount64()) * 1e-3, charts);
    // The figures every time; the charts only when laid out again.
    const bool all = live_.chartsChanged();
    {
        GdiChartPainter painter(memory_);
        live_.draw(painter, 0, all ? static_cast<size_t>(-1) : 1);
    }
    // GDI batches its drawing; flushing makes it land in the bitmap before pixels() is read
    // directly.
    GdiFlush();
    if (window_ != nullptr) {
        const RECT figures{0, 0, LiveStatistics::width, LiveStatistics::figuresHeight()};
        // Only the band of figures is repainted unless the charts changed. FALSE skips the erase,
        // which avoids flicker.
        InvalidateRect(window_, all ? nullptr : &figures, FALSE);
    }
}

LRESULT CALLBACK StatisticsWindow::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The object arrives as the last argument of CreateWindowExA. Storing it here, before that
    // call returns, lets the remaining creation messages reach handleMessage.
    if (message == WM_NCCREATE) {
        auto* created = reinterpret_cast<CREATESTRUCTA*>(lParam);
        auto* self = static_cast<StatisticsWindow*>(created->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<StatisticsWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // True for messages sent ahead of WM_NCCREATE and for those after WM_DESTROY has cleared the
    // pointer.
    if (self == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    return self->handleMessage(message, wParam, lParam);
}

LRESULT StatisticsWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(window_, &paint);
            // Copies the whole picture; the paint DC clips it to the invalid part.
            BitBlt(dc, 0, 0, LiveStatistics::width, LiveStatistics::height, memory_, 0, 0, SRCCOPY);
            EndPaint(window_, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // the paint covers all of it
        case WM_TIMER:
            if (wParam == refreshTimerId) {
                redraw(false);
                return 0;
            }
            break;
        case WM_KEYDOWN:
        case WM_COMMAND:
            // The keyboard commands and the accelerators act as in the main
            // window: V or F7 closes this one again.
            return SendMessageA(owner_, message, wParam, lParam);
        // Handled here because the default would destroy the window.
        case WM_CLOSE:
            close();
            return 0;
        // Also reached when the owner's destruction takes this window along. Clearing window_
        // keeps the destructor from destroying it a second time.
        case WM_DESTROY:
            KillTimer(window_, refreshTimerId);
            SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
            window_ = nullptr;
            return 0;
        default:
            break;
    }
    return DefWindowProcA(window_, message, wParam, lParam);
}

}  // namespace caloria::win32
