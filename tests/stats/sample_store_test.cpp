// The bounded series of a run with no end: its size, what a merge keeps, and
// that the whole run stays in it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "loop/run_state.h"
#include "loop/loop.h"
#include "scenes/scenes.h"
#include "sim/contact_search.h"
#include "sim/state.h"
#include "stats/columns.h"
#include "stats/recorder.h"
#include "stats/sample_store.h"
#include "tests/support/quiet_host.h"

namespace caloria {
namespace {

// A sample whose every column follows its step, so merges can be checked.
Sample sampleAt(int64_t step) {
    Sample s;
    s.step = step;
    s.time = 0.5 * static_cast<double>(step);
    s.balls = 60;
    s.airTemperature = 10.0 + 1e-3 * static_cast<double>(step % 1000);
    s.tMean = s.tStd = s.rmsSpeed = s.kineticEnergy = s.heatHeight = static_cast<double>(step % 97);
    s.circulation = step % 2 == 0 ? 1.0 : -1.0;
    s.tMin = -static_cast<double>(step % 89);
    s.tMax = s.maxSpeed = static_cast<double>(step % 83);
    s.budget.heater = 1.0;
    s.budget.upperLimit = -0.25;
    return s;
}

TEST(SampleStore, MergeAddsTheBudgetKeepsTheExtremesAndAveragesTheRest) {
    Sample older = sampleAt(10), newer = sampleAt(20);
    older.merged = 3;  // stands for three samples already
    const Sample m = SampleStore::merge(older, newer);
    EXPECT_EQ(m.step, 20);
    EXPECT_EQ(m.time, newer.time);
    EXPECT_EQ(m.merged, 4);
    EXPECT_EQ(m.budget.heater, 2.0);
    EXPECT_EQ(m.budget.upperLimit, -0.5);
    EXPECT_EQ(m.tMin, -20.0);
    EXPECT_EQ(m.tMax, 20.0);
    EXPECT_EQ(m.maxSpeed, 20.0);
    EXPECT_EQ(m.tMean, (10.0 * 3 + 20.0) / 4);
    EXPECT_EQ(m.circulation, 1.0);  // both even steps
    EXPECT_EQ(m.airTemperature, (10.010 * 3 + 10.020) / 4);
}

// Every column of the series is merged by a rule of its own, but for the
// three that name the later sample: a column added to the table as "the
// later one's" would show a merged sample as its last sample alone.
TEST(SampleStore, EveryColumnButStepTimeAndBallsIsMerged) {
    const std::set<std::string> later = {"step", "time", "balls"};
    for (const SeriesColumn& column : seriesColumns) {
        Sample older = sampleAt(10), newer = sampleAt(20);
        if (later.count(column.name) != 0) {
            EXPECT_EQ(column.merge, Merge::Last) << column.name;
            EXPECT_EQ(column.value(SampleStore::merge(older, newer)), column.value(newer)) << column.name;
            continue;
        }
        ASSERT_NE(column.field.at(older), nullptr) << column.name;
        // Values such that no rule gives the newer's: the lower one older
        // for a lowest, the higher one older for the rest.
        const bool lowest = column.merge == Merge::Lowest;
        *column.field.at(older) = lowest ? 3.0 : 7.0;
        *column.field.at(newer) = lowest ? 7.0 : 3.0;
        const double merged = column.value(SampleStore::merge(older, newer));
        EXPECT_NE(merged, column.value(newer)) << column.name;
        EXPECT_EQ(merged, lowest ? 3.0 : column.merge == Merge::Highest ? 7.0 : column.merge == Merge::Sum ? 10.0 : 5.0)
            << column.name;
    }
}

// Fed ten million samples, a bounded store never holds more than its
// capacity, keeps the first sample and the latest ones as they were, covers
// the whole run in step order, and its budget adds up to every sample's.
TEST(SampleStore, TenMillionSamplesStayWithinTheBound) {
    const size_t capacity = StatisticsRecorder::desktopSamples;
    SampleStore store(capacity);
    const int64_t samples = 10'000'000;
    size_t largest = 0;
    for (int64_t i = 0; i < samples; ++i) {
        store.push(sampleAt(i));
        largest = std::max(largest, store.samples().size());
        if ((i + 1) % 100'000 == 0) {
            // No sample stands for much of the run: the older half is spread
            // evenly, so the coarsest stands for a few times the mean count.
            int64_t coarsest = 0;
            for (const Sample& s : store.samples()) coarsest = std::max(coarsest, s.merged);
            ASSERT_LE(coarsest, 8 * (i + 1) / static_cast<int64_t>(capacity)) << i;
        }
        if (i == 1'000'000) {
            // A copy taken now and one taken at the end are of the same size.
            EXPECT_GE(store.samples().size(), capacity * 3 / 4);
        }
    }
    EXPECT_EQ(largest, capacity);
    const auto& kept = store.samples();
    ASSERT_EQ(store.bounds().size(), kept.size());
    EXPECT_GE(kept.size(), capacity * 3 / 4);
    EXPECT_EQ(kept.front().step, 0);
    EXPECT_EQ(kept.front().merged, 1);
    EXPECT_EQ(kept.back().step, samples - 1);
    EXPECT_EQ(kept.back().merged, 1);
    int64_t covered = 0;
    double heater = 0.0;
    for (size_t i = 0; i < kept.size(); ++i) {
        covered += kept[i].merged;
        heater += kept[i].budget.heater;
        if (i > 0) {
            ASSERT_GT(kept[i].step, kept[i - 1].step);
            // Resolution falls with age: no sample after the first stands
            // for fewer than a later one.
            if (i > 1) {
                ASSERT_GE(kept[i - 1].merged, kept[i].merged) << i;
            }
            // A merged sample's step is its last one's.
            ASSERT_EQ(kept[i].step - kept[i - 1].step, kept[i].merged) << i;
        }
        const SampleBounds& b = store.bounds()[i];
        ASSERT_LE(b.low.tMean, kept[i].tMean);
        ASSERT_GE(b.high.tMean, kept[i].tMean);
        ASSERT_LE(b.low.circulation, kept[i].circulation);
        ASSERT_GE(b.high.circulation, kept[i].circulation);
    }
    EXPECT_EQ(covered, samples);
    EXPECT_EQ(heater, static_cast<double>(samples));
    // The oldest merged samples span 96 or more steps: the mean of a step's
    // tMean over a period of 97 is wide, its extremes wider.
    const SampleBounds& old = store.bounds()[1];
    EXPECT_GT(kept[1].merged, 1000);
    EXPECT_EQ(old.low.circulation, -1.0);
    EXPECT_EQ(old.high.circulation, 1.0);
    EXPECT_EQ(old.low.tMean, 0.0);
    EXPECT_EQ(old.high.tMean, 96.0);
}

TEST(SampleStore, AnUnboundedStoreKeepsEverySample) {
    SampleStore store(0, 4);
    for (int64_t i = 0; i < 5000; ++i) store.push(sampleAt(i));
    ASSERT_EQ(store.samples().size(), 5000u);
    EXPECT_TRUE(store.bounds().empty());
    for (int64_t i = 0; i < 5000; ++i) ASSERT_EQ(store.samples()[static_cast<size_t>(i)].step, i);
}

// The desktop's recorder keeps its bound on a real run, and the series it
// hands out still starts at step 0 and ends at the last sample.
TEST(SampleStore, ARecorderWithABoundKeepsIt) {
    auto state = std::make_unique<RunState>();
    test::fixedPreset(*state, 1, 2);
    StatisticsRecorder::Settings settings;
    settings.every = 1;
    settings.maxSamples = SampleStore::smallestCapacity;
    StatisticsRecorder recorder(settings);
    test::QuietHost host;
    FastContactSearch search;
    recorder.started(*state);
    for (int step = 1; step <= 200; ++step) {
        recorder.beforeStep(*state, 0);
        runStep(*state, host, search, false, recorder.stepBudget());
        recorder.afterStep(*state, StepResult{});
    }
    const RunStatistics run = recorder.snapshot();
    ASSERT_LE(run.series.size(), SampleStore::smallestCapacity);
    ASSERT_EQ(run.bounds.size(), run.series.size());
    EXPECT_EQ(run.series.front().step, 0);
    EXPECT_EQ(run.series.back().step, 200);
    int64_t covered = 0;
    for (const Sample& s : run.series) covered += s.merged;
    EXPECT_EQ(covered, 201);
    EXPECT_EQ(run.settings.steps, 200);
    EXPECT_FALSE(std::isnan(run.series[1].rmsSpeed));
}

}  // namespace
}  // namespace caloria
