// The statistics window of the Windows program, with real windows: opened
// from the menu and from its keys, its charts drawn from the recorder's
// series up to its last sample, closed by its close box and its key, and
// opened again; and the GDI painter putting the charts' primitives where
// they say.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "loop/run_state.h"
#include "app/live_statistics.h"
#include "app/templates.h"
#include "loop/loop.h"
#include "report/chart.h"
#include "scenes/scenes.h"
#include "sim/contact_search.h"
#include "sim/state.h"
#include "stats/recorder.h"
#include "tests/support/fakes.h"
#include "tests/support/quiet_host.h"
#include "ui/win32/desktop_host.h"
#include "ui/win32/gdi_chart_painter.h"
#include "ui/win32/main_window.h"
#include "ui/win32/shell_services.h"
#include "ui/win32/statistics_window.h"

namespace caloria::win32 {
namespace {

using caloria::test::RecordingConsole;

// A pixel of a 32-bit device bitmap (0x00RRGGBB) as the program's 0x00BBGGRR.
uint32_t programColour(uint32_t pixel) {
    return ((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF);
}

// Whether a width-wide picture holds colour in the rectangle, exactly:
// GDI draws without smoothing.
bool holdsColour(const uint32_t* pixels, int width, int left, int top, int w, int h, uint32_t colour) {
    for (int y = top; y < top + h; ++y) {
        for (int x = left; x < left + w; ++x) {
            if (programColour(pixels[y * width + x]) == colour) return true;
        }
    }
    return false;
}

class Win32StatisticsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::mixedDefault(*state, 3);
        ASSERT_TRUE(MainWindow::registerClass(GetModuleHandleA(nullptr)));
        window = std::make_unique<MainWindow>(*state, host, console, services, [] {});
        handle = window->create(GetModuleHandleA(nullptr));
        ASSERT_NE(handle, nullptr);
        services.setMainWindow(handle);
        host.setMainWindow(handle);
        window->setStatistics(&recorder);
        ShowWindow(handle, SW_SHOW);
    }
    void TearDown() override {
        if (IsWindow(handle)) DestroyWindow(handle);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    void runSteps(int steps) {
        test::QuietHost quiet;
        FastContactSearch search;
        if (!started) {
            recorder.started(*state);
            started = true;
        }
        for (int i = 0; i < steps; ++i) {
            recorder.beforeStep(*state, 0);
            runStep(*state, quiet, search, false, recorder.stepBudget());
            recorder.afterStep(*state, caloria::StepResult{});
        }
    }

    // The figures and each chart's last point are the recorder's last
    // sample, and every chart is drawn: its frame and its top series.
    void checkDrawnUpToTheLastSample(StatisticsWindow& statistics) {
        statistics.refresh();
        const RunStatistics run = recorder.snapshot();
        ASSERT_GE(run.series.size(), 2u);
        const Sample& last = run.series.back();
        const LiveStatistics& shown = statistics.shown();
        EXPECT_EQ(shown.run().series.back().step, last.step);
        EXPECT_EQ(shown.figures()[0].value, std::to_string(last.step));
        ASSERT_EQ(shown.charts().size(), 4u);
        const plot::Chart& temperatures = shown.charts()[0];
        EXPECT_EQ(temperatures.series[1].x.back(), last.time);
        EXPECT_EQ(temperatures.series[1].y.back(), last.tMean);
        EXPECT_EQ(shown.charts()[1].series[1].y.back(), last.circulation);
        ASSERT_NE(statistics.pixels(), nullptr);
        for (size_t i = 1; i < shown.panels().size(); ++i) {
            const LiveStatistics::Panel& panel = shown.panels()[i];
            const plot::Chart& chart = shown.charts()[i - 1];
            SCOPED_TRACE(chart.title);
            EXPECT_TRUE(holdsColour(statistics.pixels(), LiveStatistics::width, panel.x, panel.y, chart.width,
                                    chart.height, chart.series.back().colour));
            EXPECT_TRUE(holdsColour(statistics.pixels(), LiveStatistics::width, panel.x, panel.y, chart.width,
                                    chart.height, 0x00555555));
        }
    }

    std::unique_ptr<RunState> state = std::make_unique<RunState>();
    RecordingConsole console;
    ShellServices services{*state, console, nullptr};
    DesktopHost host{*state, console, services};
    StatisticsRecorder recorder{StatisticsRecorder::Settings{5, -1, 0, 64}};
    bool started = false;
    std::unique_ptr<MainWindow> window;
    HWND handle = nullptr;
};

TEST_F(Win32StatisticsWindowTest, OpensFromTheMenuAndTheKeysAndClosesByItsBoxAndItsKey) {
    runSteps(40);
    EXPECT_EQ(window->statisticsWindow(), nullptr);  // nothing made until asked for
    EXPECT_EQ(SendMessageA(handle, WM_COMMAND, commandStatistics, 0), 0);
    StatisticsWindow* statistics = window->statisticsWindow();
    ASSERT_NE(statistics, nullptr);
    ASSERT_TRUE(statistics->isOpen());
    const HWND own = statistics->handle();
    EXPECT_EQ(GetWindow(own, GW_OWNER), handle);
    char title[64] = {};
    GetWindowTextA(own, title, sizeof title);
    EXPECT_STREQ(title, "Caloria statistics");
    RECT client{};
    GetClientRect(own, &client);
    EXPECT_EQ(client.right, LiveStatistics::width);
    EXPECT_EQ(client.bottom, LiveStatistics::height);
    // Beside the main window where the screen has room.
    RECT main{}, placed{};
    GetWindowRect(handle, &main);
    GetWindowRect(own, &placed);
    if (GetSystemMetrics(SM_CXSCREEN) >= main.right + 8 + (placed.right - placed.left)) {
        EXPECT_GT(placed.left, main.right);
    }
    checkDrawnUpToTheLastSample(*statistics);

    // Its own key in its own window closes it; F7 in the main one opens it;
    // the close box closes it and leaves the main window; V opens it again.
    SendMessageA(own, WM_KEYDOWN, 'V', 0);
    EXPECT_FALSE(statistics->isOpen());
    SendMessageA(handle, WM_KEYDOWN, VK_F7, 0);
    EXPECT_TRUE(statistics->isOpen());
    SendMessageA(own, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(statistics->isOpen());
    EXPECT_TRUE(IsWindow(handle));
    runSteps(20);  // the run goes on while it is closed
    SendMessageA(handle, WM_KEYDOWN, 'V', 0);
    EXPECT_TRUE(statistics->isOpen());
    EXPECT_EQ(window->statisticsWindow(), statistics);
    checkDrawnUpToTheLastSample(*statistics);
    // No key reached the simulation's settings.
    EXPECT_EQ(state->screenFlag.get(), 0);
    EXPECT_EQ(console.output, "");
}

TEST_F(Win32StatisticsWindowTest, RefreshesWhileOpenAndNotWhileClosed) {
    runSteps(10);
    window->toggleStatistics();
    StatisticsWindow* statistics = window->statisticsWindow();
    ASSERT_TRUE(statistics->isOpen());
    runSteps(15);
    // Its timer takes the new samples on its own.
    auto pump = [](DWORD ms) {
        const ULONGLONG end = GetTickCount64() + ms;
        MSG message;
        while (GetTickCount64() < end) {
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
            Sleep(5);
        }
    };
    for (int i = 0; i < 100 && statistics->shown().run().series.back().step != 25; ++i) pump(50);
    EXPECT_EQ(statistics->shown().run().series.back().step, 25);
    window->toggleStatistics();
    runSteps(15);
    pump(4 * LiveStatistics::refreshMs);
    EXPECT_EQ(statistics->shown().run().series.back().step, 25);
}

TEST(Win32ChartPainter, PutsEachPrimitiveWhereItSays) {
    const plot::Paint red{true, 0x000000FF, 1.0, false, 0, 1.0, false, false};
    const plot::Paint blue{true, 0x00FF0000, 1.0, false, 0, 1.0, false, false};
    const plot::Paint yellow{true, 0x0000CCCC, 1.0, false, 0, 1.0, false, false};
    const plot::Paint magenta{true, 0x00CC00CC, 1.0, false, 0, 1.0, false, false};
    const plot::Paint faint{true, 0x000000FF, 0.5, false, 0, 1.0, false, false};
    const plot::Drawing drawing = {
        plot::Canvas{200, 100, "t"},
        plot::Rect{10, 10, 30, 20, red},
        plot::Line{{60, 50}, {150, 50}, 0x0000AA00, 4.0, false},
        plot::Circle{{170, 20}, 8, blue},
        plot::Path{{{{20, 90}, {50, 60}, {80, 90}}}, true, yellow},
        plot::Clip{100, 0, 100, 100},
        plot::Rect{0, 70, 200, 10, magenta},
        plot::Unclip{},
        plot::Rect{150, 85, 20, 10, faint},
    };
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 220;
    info.bmiHeader.biHeight = -120;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    const HGDIOBJ previous = SelectObject(dc, bitmap);
    std::memset(bits, 0, 220 * 120 * 4);
    {
        GdiChartPainter painter(dc);
        painter.setOrigin(10, 10);
        plot::replay(drawing, painter);
    }
    GdiFlush();
    const auto* pixels = static_cast<const uint32_t*>(bits);
    const struct {
        int x, y;
        uint32_t colour;
    } places[] = {
        {5, 5, 0x00000000},     // outside the canvas: untouched
        {15, 15, 0x00FFFFFF},   // the canvas is white
        {35, 30, 0x000000FF},   // inside the rectangle
        {115, 60, 0x0000AA00},  // on the thick line
        {180, 30, 0x00FF0000},  // the circle's centre
        {60, 95, 0x0000CCCC},   // inside the triangle
        {160, 85, 0x00CC00CC},  // the clipped band, inside the clip
        {30, 85, 0x00FFFFFF},   // the same band, outside it
        {170, 100, GdiChartPainter::overWhite(0x000000FF, 0.5)},  // a faint fill over white
    };
    for (const auto& p : places) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(programColour(pixels[p.y * 220 + p.x]), p.colour);
    }
    EXPECT_EQ(GdiChartPainter::overWhite(0x000000FF, 0.5), RGB(255, 128, 128));
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

}  // namespace
}  // namespace caloria::win32
