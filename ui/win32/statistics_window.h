#pragma once
// View > "Statistics" (and V, F7): a window beside the main one with the
// run's figures and the report's charts, refreshed a few times a second
// while it is open. Closed, it costs nothing: its timer stops, and nothing
// is copied or drawn. It is drawn into a bitmap of its own on each refresh
// and shown from there on each paint.
#include <windows.h>

#include <cstdint>
#include <functional>

#include "app/live_statistics.h"

namespace caloria {
class StatisticsRecorder;
}

namespace caloria::win32 {

constexpr const char* statisticsWindowClassName = "CaloriaStatistics";

class StatisticsWindow {
public:
    // statistics gives the recorder of the run (null while there is none).
    // Keys and menu commands made in this window go to owner, the main
    // window, as if made there.
    StatisticsWindow(HWND owner, std::function<const StatisticsRecorder*()> statistics);
    ~StatisticsWindow();
    StatisticsWindow(const StatisticsWindow&) = delete;
    StatisticsWindow& operator=(const StatisticsWindow&) = delete;

    // Opens beside the owner, or closes when open.
    void toggle();
    bool isOpen() const { return window_ != nullptr && IsWindowVisible(window_); }
    HWND handle() const { return window_; }
    // Takes a fresh copy of the statistics and draws it all.
    void refresh();
    const LiveStatistics& shown() const { return live_; }
    // The picture last drawn, LiveStatistics::width x height, rows from the
    // top, 0x00RRGGBB.
    const uint32_t* pixels() const { return pixels_; }

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    bool create();
    // The timer's work: the figures every time, the charts when due.
    void redraw(bool charts);
    void close();

    HWND owner_;
    std::function<const StatisticsRecorder*()> statistics_;
    LiveStatistics live_;
    HWND window_ = nullptr;
    HDC memory_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    uint32_t* pixels_ = nullptr;
};

}  // namespace caloria::win32
