/*
 * Turns a copy of the run's statistics into text figures and a list of panels of recorded drawing
 * commands, which a painter replays later. Each refresh stores the copy and rebuilds the figures,
 * then either lays out every panel or replaces the first one alone. The figures must be made
 * first, because both paths draw them. Between refreshes the object keeps a short history of wall
 * time and step for the pace, and the step last charted, which tells whether new samples have
 * arrived.
 */
#include "app/live_statistics.h"

#include <cmath>
#include <limits>

#include "report/charts.h"
#include "stats/recorder.h"

namespace caloria {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// The figures' band at the top, then the charts in two rows.
constexpr int figuresBand = 100;
constexpr int upperRowHeight = 280;
// The lower row takes what is left: 680 - 100 - 280 = 300.
constexpr int lowerRowHeight = LiveStatistics::height - figuresBand - upperRowHeight;
constexpr int budgetWidth = 560;
// How far back the steps per second look.
constexpr double paceSeconds = 2.0;

// The unit is dropped along with an unknown value, so the dash stands alone.
std::string shown(double value, int decimals, const char* unit) {
    if (!std::isfinite(value)) return "\xE2\x80\x93";  // an en dash: not known yet
    return plot::formatFixed(value, decimals) + unit;
}

plot::Drawing figuresDrawing(const std::vector<LiveStatistics::Figure>& figures) {
    plot::RecordingPainter painter;
    painter.canvas(plot::Canvas{LiveStatistics::width, figuresBand, "The run now"});
    const int columns = 5;
    const double columnWidth = static_cast<double>(LiveStatistics::width) / columns;
    for (size_t i = 0; i < figures.size(); ++i) {
        // Figures fill rows of five, each column 180 wide: figure 7 goes to column 2 of row 1, at
        // x = 16 + 360 = 376 and y = 8 + 46 = 54.
        const double x = 16 + columnWidth * static_cast<double>(i % columns);
        const double y = 8 + 46 * static_cast<double>(i / columns);
        plot::Text name;
        name.at = {x, y + 14};
        name.text = figures[i].name;
        name.colour = 0x00666666;
        painter.text(name);
        plot::Text value;
        value.at = {x, y + 34};
        value.text = figures[i].value;
        value.size = 16;
        value.bold = true;
        painter.text(value);
    }
    return std::move(painter.drawing);
}

plot::Drawing chartDrawing(const plot::Chart& chart) {
    plot::RecordingPainter painter;
    plot::drawLineChart(chart, painter);
    return std::move(painter.drawing);
}

}  // namespace

std::pair<double, double> LiveStatistics::heatFlows(const std::vector<Sample>& series) {
    if (series.size() < 2) return {nan, nan};
    const size_t last = series.size() - 1;
    // Ten intervals need eleven samples: with 25 samples last is 24 and first is 14. A shorter
    // series is used whole.
    const size_t first = last >= 10 ? last - 10 : 0;
    const double seconds = series[last].time - series[first].time;
    // Written as a negation so that a NaN time span is refused too, along with zero and negative
    // ones.
    if (!(seconds > 0.0)) return {nan, nan};
    double in = 0.0, out = 0.0;
    // The sample at first only marks where the time span begins; its own budget is not counted.
    for (size_t i = first + 1; i <= last; ++i) {
        const HeatBudget& b = series[i].budget;
        for (const double v : {b.heater, b.upperLimit, b.ceiling, b.walls, b.ambient, b.lowerLimit}) {
            if (v > 0.0) in += v;
            if (v < 0.0) out -= v;
        }
    }
    return {in / seconds, out / seconds};
}

int LiveStatistics::figuresHeight() { return figuresBand; }

void LiveStatistics::refresh(const StatisticsRecorder* recorder, double wallSeconds, bool chartsNow) {
    // The copy is the only thing done under the recorder's lock.
    refresh(recorder != nullptr ? recorder->snapshot() : RunStatistics{}, wallSeconds, chartsNow);
}

void LiveStatistics::refresh(RunStatistics run, double wallSeconds, bool chartsNow) {
    run_ = std::move(run);
    makeFigures(wallSeconds);
    const int64_t step = run_.series.empty() ? -1 : run_.series.back().step;
    // An empty panel list forces a layout, so the first refresh has charts whatever its arguments.
    // After that the charts are due on every second refresh, and only if the last step differs
    // from the one charted.
    chartsChanged_ = chartsNow || panels_.empty() || (refreshes_ % refreshesPerChart == 0 && step != chartedStep_);
    ++refreshes_;
    if (chartsChanged_) {
        chartedStep_ = step;
        layOut();
    } else {
        // The front panel exists here, since an empty list takes the other branch.
        panels_.front().drawing = figuresDrawing(figures_);
    }
}

void LiveStatistics::makeFigures(double wallSeconds) {
    const bool any = !run_.series.empty();
    // Without samples this is a placeholder; any is tested before its values are shown.
    const Sample last = any ? run_.series.back() : Sample{};
    // Steps per second from the steps recorded between refreshes.
    if (any && (pace_.empty() || pace_.back().second != last.step || pace_.back().first > wallSeconds)) {
        // A step or a clock that went backwards makes the old entries useless, and a rate taken
        // across them could be negative, so the history starts afresh.
        if (!pace_.empty() && (pace_.back().second > last.step || pace_.back().first > wallSeconds)) pace_.clear();
        pace_.emplace_back(wallSeconds, last.step);
    }
    while (pace_.size() > 2 && pace_[1].first <= wallSeconds - paceSeconds) pace_.pop_front();
    double rate = nan;
    // Trimming keeps at least two entries and a span of about two seconds. Step 1000 at 0.5 s and
    // step 1500 at 2.5 s give 500 / 2.0 = 250 steps per second.
    if (pace_.size() >= 2 && pace_.back().first > pace_.front().first) {
        rate = static_cast<double>(pace_.back().second - pace_.front().second) /
               (pace_.back().first - pace_.front().first);
    }
    const auto [in, out] = heatFlows(run_.series);
    // The literal is split before the C because a hex escape takes in every hex digit that
    // follows, and C is one.
    const char* degrees = " \xC2\xB0""C";
    const char* flow = " \xC2\xB0""C/s";
    figures_ = {
        {"step", any ? std::to_string(last.step) : shown(nan, 0, "")},
        {"simulated time", shown(any ? last.time : nan, 1, " s")},
        {"steps per second", shown(rate, 0, "")},
        {"circulation", shown(any ? last.circulation : nan, 2, " px/s")},
        {"air temperature", shown(any ? last.airTemperature : nan, 2, degrees)},
        {"mean temperature", shown(any ? last.tMean : nan, 2, degrees)},
        {"min temperature", shown(any ? last.tMin : nan, 2, degrees)},
        {"max temperature", shown(any ? last.tMax : nan, 2, degrees)},
        {"heat in", shown(in, 1, flow)},
        {"heat out", shown(out, 1, flow)},
    };
}

void LiveStatistics::layOut() {
    const int half = width / 2;
    // Charts and places are paired by index, so both lists must keep the same order and length.
    charts_ = {temperatureChart(run_), motionChart(run_), budgetChart(run_), profileChart(run_, false)};
    const struct {
        int x, y, width, height;
    } places[] = {
        {0, figuresBand, half, upperRowHeight},
        {half, figuresBand, width - half, upperRowHeight},
        {0, figuresBand + upperRowHeight, budgetWidth, lowerRowHeight},
        {budgetWidth, figuresBand + upperRowHeight, width - budgetWidth, lowerRowHeight},
    };
    panels_.clear();
    panels_.push_back(Panel{0, 0, figuresDrawing(figures_)});
    for (size_t i = 0; i < charts_.size(); ++i) {
        // The size is set before the chart is drawn. Widths of 450, 450, 560 and 340 give 75, 75,
        // 93 and 56 buckets. Thinning changes charts_ only; run_ keeps the whole series.
        charts_[i].width = places[i].width;
        charts_[i].height = places[i].height;
        // A bucket for every six pixels across, its lowest and highest
        // point kept: the picture of the whole series, spikes included, at a
        // cost that does not grow with it.
        for (plot::Series& s : charts_[i].series) s = plot::thinned(s, static_cast<size_t>(places[i].width / 6));
        panels_.push_back(Panel{places[i].x, places[i].y, chartDrawing(charts_[i])});
    }
}

}  // namespace caloria
