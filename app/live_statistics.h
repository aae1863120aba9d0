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
    // How often the window refreshes, in milliseconds.
    static constexpr int refreshMs = 333;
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
    // clock's reading, for the steps per second.
    void refresh(const StatisticsRecorder* recorder, double wallSeconds);
    // The same from a copy already taken.
    void refresh(RunStatistics run, double wallSeconds);

    const RunStatistics& run() const { return run_; }
    const std::vector<Figure>& figures() const { return figures_; }
    // The charts as described, in the order of the panels after the first.
    const std::vector<plot::Chart>& charts() const { return charts_; }
    // The figures first, then one panel per chart.
    const std::vector<Panel>& panels() const { return panels_; }
    // Every panel in turn onto painter, each begun with its canvas; origin
    // tells the painter where the panel goes.
    template <class OriginPainter>
    void draw(OriginPainter& painter) const {
        for (const Panel& panel : panels_) {
            painter.setOrigin(panel.x, panel.y);
            plot::replay(panel.drawing, painter);
        }
    }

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
    // (wall clock, step) of recent refreshes, for the steps per second.
    std::deque<std::pair<double, int64_t>> pace_;
};

}  // namespace caloria
