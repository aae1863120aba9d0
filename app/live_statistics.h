#pragma once
// What the statistics window shows, the same in both shells: the figures of
// the run now and the report's charts over the run so far, laid out as
// panels of drawing primitives (report/chart.h) that each shell hands to its
// own painter. The window thread refreshes it a few times a second while the
// window is open: a copy of the recorder's series is taken under its lock,
// and everything else is made from the copy after the lock is let go.
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "report/chart.h"
#include "stats/measures.h"

namespace caloria {

class StatisticsRecorder;

class LiveStatistics {
public:
    // How often the window refreshes its figures, in milliseconds; the
    // charts, the dearer part, are laid out again every refreshesPerChart
    // refreshes, and only when a sample came in since.
    static constexpr int refreshMs = 500;
    static constexpr int refreshesPerChart = 2;
    // The window's client area.
    static constexpr int width = 900;
    static constexpr int height = 680;
    static constexpr const char* title = "Caloria statistics";

    struct Figure {
        std::string name;
        std::string value;  // with its unit; "–" when not known yet
    };
    // A picture placed at (x, y) in the window.
    struct Panel {
        int x = 0, y = 0;
        plot::Drawing drawing;
    };

    // A copy of what recorder holds now (recorder may be null: no
    // statistics), made into figures and panels. wallSeconds is a steady
    // clock's reading, for the steps per second. The charts are laid out
    // again when chartsNow is set, or when they are due (above).
    void refresh(const StatisticsRecorder* recorder, double wallSeconds, bool chartsNow = false);
    // The same from a copy already taken.
    void refresh(RunStatistics run, double wallSeconds, bool chartsNow = false);

    const RunStatistics& run() const { return run_; }
    // Whether the last refresh laid the charts out again (the panels after
    // the first changed); the figures' panel changes on every refresh.
    bool chartsChanged() const { return chartsChanged_; }
    const std::vector<Figure>& figures() const { return figures_; }
    // The charts as described, in the order of the panels after the first.
    const std::vector<plot::Chart>& charts() const { return charts_; }
    // The figures first, then one panel per chart.
    const std::vector<Panel>& panels() const { return panels_; }
    // The panels from first to before end in turn onto painter, each begun
    // with its canvas; origin tells the painter where the panel goes.
    template <class OriginPainter>
    void draw(OriginPainter& painter, size_t first = 0, size_t end = static_cast<size_t>(-1)) const {
        for (size_t i = first; i < panels_.size() && i < end; ++i) {
            painter.setOrigin(panels_[i].x, panels_[i].y);
            plot::replay(panels_[i].drawing, painter);
        }
    }
    // The figures' panel's height: the charts lie below it.
    static int figuresHeight();

    // Heat put into the balls and taken out of them per second of simulated
    // time, over the latest samples (up to ten intervals): the mechanisms
    // that added heat, and those that took it (as a positive number). The
    // contacts only move heat between balls and count in neither. NaN with
    // fewer than two samples.
    static std::pair<double, double> heatFlows(const std::vector<Sample>& series);

private:
    void makeFigures(double wallSeconds);
    void layOut();

    RunStatistics run_;
    std::vector<Figure> figures_;
    std::vector<plot::Chart> charts_;
    std::vector<Panel> panels_;
    bool chartsChanged_ = false;
    int refreshes_ = 0;
    int64_t chartedStep_ = -1;
    // (wall clock, step) of recent refreshes, for the steps per second.
    std::deque<std::pair<double, int64_t>> pace_;
};

}  // namespace caloria
