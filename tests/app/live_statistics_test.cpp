// What the statistics window shows, without any window: the figures of the
// last sample, the steps per second between refreshes, the heat put in and
// taken out, and the panels of the report's charts.
#include <gtest/gtest.h>

#include <cmath>
#include <variant>

#include "app/live_statistics.h"

namespace caloria {
namespace {

Sample sampleAt(int64_t step, double time) {
    Sample s;
    s.step = step;
    s.time = time;
    s.airTemperature = 12.5;
    s.tMean = 20.25;
    s.tMin = 10.0;
    s.tMax = 40.0;
    s.circulation = -1.5;
    return s;
}

std::string figure(const LiveStatistics& live, const std::string& name) {
    for (const LiveStatistics::Figure& f : live.figures()) {
        if (f.name == name) return f.value;
    }
    ADD_FAILURE() << "no figure " << name;
    return "";
}

TEST(LiveStatistics, FiguresAreTheLastSamples) {
    RunStatistics run;
    run.series = {sampleAt(0, 0.0), sampleAt(10, 0.5), sampleAt(20, 1.0)};
    run.series.back().tMean = 21.0;
    LiveStatistics live;
    live.refresh(run, 100.0);
    const std::pair<const char*, const char*> cases[] = {
        {"step", "20"},
        {"simulated time", "1.0 s"},
        {"air temperature", "12.50 \xC2\xB0""C"},
        {"mean temperature", "21.00 \xC2\xB0""C"},
        {"min temperature", "10.00 \xC2\xB0""C"},
        {"max temperature", "40.00 \xC2\xB0""C"},
        {"circulation", "-1.50 px/s"},
        {"steps per second", "\xE2\x80\x93"},  // one refresh tells no pace
    };
    for (const auto& [name, value] : cases) EXPECT_EQ(figure(live, name), value) << name;
    EXPECT_EQ(live.figures().size(), 10u);
}

TEST(LiveStatistics, StepsPerSecondComeFromTheStepsBetweenRefreshes) {
    LiveStatistics live;
    RunStatistics run;
    run.series = {sampleAt(0, 0.0), sampleAt(100, 1.0)};
    live.refresh(run, 10.0);
    run.series.push_back(sampleAt(400, 4.0));
    live.refresh(run, 11.0);
    EXPECT_EQ(figure(live, "steps per second"), "300");
    // Older readings than the pace looks back drop out.
    run.series.push_back(sampleAt(600, 6.0));
    live.refresh(run, 13.0);
    EXPECT_EQ(figure(live, "steps per second"), "100");
    // A new run (fewer steps than before) starts the count afresh.
    run.series = {sampleAt(0, 0.0), sampleAt(10, 0.1)};
    live.refresh(run, 14.0);
    EXPECT_EQ(figure(live, "steps per second"), "\xE2\x80\x93");
}

TEST(LiveStatistics, HeatInAndOutAreTheMechanismsThatAddAndTakePerSecond) {
    std::vector<Sample> series = {sampleAt(0, 0.0)};
    EXPECT_TRUE(std::isnan(LiveStatistics::heatFlows(series).first));
    for (int i = 1; i <= 12; ++i) {
        Sample s = sampleAt(10 * i, 0.5 * i);
        s.budget.heater = 30.0;
        s.budget.upperLimit = -20.0;
        s.budget.ambient = i % 2 == 0 ? 1.0 : -3.0;
        s.budget.contacts = 500.0;  // moves heat between balls: in neither
        series.push_back(s);
    }
    // The last ten intervals: samples 3 to 12, over 5 seconds.
    const auto [in, out] = LiveStatistics::heatFlows(series);
    EXPECT_DOUBLE_EQ(in, (10 * 30.0 + 5 * 1.0) / 5.0);
    EXPECT_DOUBLE_EQ(out, (10 * 20.0 + 5 * 3.0) / 5.0);
    // Fewer samples: all the intervals there are.
    series.resize(3);
    const auto [in2, out2] = LiveStatistics::heatFlows(series);
    EXPECT_DOUBLE_EQ(in2, (60.0 + 1.0) / 1.0);
    EXPECT_DOUBLE_EQ(out2, (40.0 + 3.0) / 1.0);
}

TEST(LiveStatistics, PanelsHoldTheReportsChartsWithinTheWindow) {
    RunStatistics run;
    for (int i = 0; i < 50; ++i) run.series.push_back(sampleAt(10 * i, 0.5 * i));
    LiveStatistics live;
    live.refresh(run, 1.0);
    ASSERT_EQ(live.panels().size(), 5u);
    ASSERT_EQ(live.charts().size(), 4u);
    const char* titles[] = {"Temperatures", "Motion", "Heat budget", "Temperature by height"};
    for (size_t i = 0; i < live.charts().size(); ++i) {
        const plot::Chart& chart = live.charts()[i];
        const LiveStatistics::Panel& panel = live.panels()[i + 1];
        EXPECT_EQ(chart.title, titles[i]);
        EXPECT_GE(panel.x, 0);
        EXPECT_LE(panel.x + chart.width, LiveStatistics::width);
        EXPECT_LE(panel.y + chart.height, LiveStatistics::height);
        // The panel is that chart's own drawing, begun on its canvas.
        ASSERT_FALSE(panel.drawing.empty());
        const auto* canvas = std::get_if<plot::Canvas>(&panel.drawing.front());
        ASSERT_NE(canvas, nullptr);
        EXPECT_EQ(canvas->title, chart.title);
        EXPECT_EQ(canvas->width, chart.width);
    }
    // The panels do not overlap: each lies right of or below the one before.
    for (size_t i = 2; i < live.panels().size(); ++i) {
        const auto& a = live.panels()[i - 1];
        const auto& b = live.panels()[i];
        EXPECT_TRUE(b.x >= a.x + live.charts()[i - 2].width || b.y >= a.y + live.charts()[i - 2].height) << i;
    }
    // Without statistics the window still shows its frame of figures.
    LiveStatistics empty;
    empty.refresh(static_cast<const StatisticsRecorder*>(nullptr), 0.0);
    EXPECT_EQ(figure(empty, "step"), "\xE2\x80\x93");
    EXPECT_EQ(empty.panels().size(), 5u);
}

TEST(LiveStatistics, ChartsAreLaidOutWhenDueAndOnlyForNewSamples) {
    RunStatistics run;
    run.series = {sampleAt(0, 0.0), sampleAt(10, 0.5)};
    LiveStatistics live;
    double clock = 0.0;
    live.refresh(run, clock);
    EXPECT_TRUE(live.chartsChanged());  // the first refresh draws everything
    run.series.push_back(sampleAt(20, 1.0));
    for (int i = 1; i < LiveStatistics::refreshesPerChart; ++i) {
        live.refresh(run, clock += 0.25);
        EXPECT_FALSE(live.chartsChanged());  // not due: the figures alone
        EXPECT_EQ(figure(live, "step"), "20");
        EXPECT_EQ(live.charts()[0].series[1].x.back(), 0.5);  // the charts as they were
    }
    live.refresh(run, clock += 0.25);
    EXPECT_TRUE(live.chartsChanged());  // due, and a sample came in
    EXPECT_EQ(live.charts()[0].series[1].x.back(), 1.0);
    for (int i = 0; i < LiveStatistics::refreshesPerChart; ++i) {
        live.refresh(run, clock += 0.25);
        EXPECT_FALSE(live.chartsChanged());  // nothing new
    }
    live.refresh(run, 1.25, true);
    EXPECT_TRUE(live.chartsChanged());  // asked for
}

}  // namespace
}  // namespace caloria
