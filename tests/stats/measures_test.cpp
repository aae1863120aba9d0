// The measures of a run against recomputations of the balls that a save at
// the same step wrote, and the heat budget against the change of the summed
// temperature.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "loop/run_state.h"
#include "io/state_file.h"
#include "sim/contact.h"
#include "sim/contact_search.h"
#include "sim/heat_budget.h"
#include "loop/loop.h"
#include "sim/state.h"
#include "sim/thermal.h"
#include "stats/recorder.h"
#include "stats/sampler.h"
#include "stats/settings.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/files.h"
#include "tests/support/quiet_host.h"
#include "scenes/scenes.h"

namespace caloria {
namespace {

namespace fs = std::filesystem;

using Scene = std::function<void(SimulationState&)>;

struct Population {
    const char* name;
    Scene build;
};

const Population populations[] = {
    {"fixed", [](SimulationState& s) { test::fixedPreset(s, 4, 3); }},
    {"mixed", [](SimulationState& s) { test::mixedDefault(s, 5); }},
    {"random", [](SimulationState& s) { test::randomDefault(s, 7); }},
};

// Asks for a save of the state at given steps, at the loop's own place, as
// --save does at the last one.
class SaveAt : public StepObserver {
public:
    SaveAt(OutputState& output, std::vector<std::pair<int64_t, fs::path>> saves)
        : output_(output), saves_(std::move(saves)) {}
    void beforeStep(SimulationState& state, int64_t step) override {
        for (const auto& [at, path] : saves_) {
            if (step == at && !path.empty()) {
                output_.stateFileName = path.string();
                state.saveRequested = 1;
            }
        }
    }
    void afterStep(const SimulationState&, const StepResult& result) override {
        EXPECT_TRUE(!result.saveServed || result.save.ok) << result.save.message;
    }

private:
    OutputState& output_;
    std::vector<std::pair<int64_t, fs::path>> saves_;
};

// Runs steps with the recorder through the step loop, as the batch runner
// does; with saveAs, the last step saves the state, and with saveBeforeAs so
// does the step before it.
void runRecorded(RunState& state, StatisticsRecorder& recorder, int steps, const fs::path& saveAs = {},
                 const fs::path& saveBeforeAs = {}) {
    test::QuietHost host;
    FastContactSearch search;
    SaveAt saves(state, {{steps, saveAs}, {steps - 1, saveBeforeAs}});
    runSteps(state, host, search, false, {&saves, &recorder}, steps);
}

std::unique_ptr<RunState> loaded(const fs::path& path) {
    auto state = std::make_unique<RunState>();
    const IoResult load = loadState(*state, path.string().c_str());
    EXPECT_TRUE(load.ok) << load.message;
    return state;
}

std::vector<const Ball*> ballsOf(const SimulationState& s) {
    std::vector<const Ball*> balls;
    for (const Ball* b = s.balls.first; b != nullptr; b = b->next) balls.push_back(b);
    return balls;
}

// The state file keeps four decimals of each ball's numbers.
constexpr double fileRounding = 1e-4;

// A ball's velocity over the step between two saved states: its centre's
// displacement over the time step, as the eye sees it move.
struct Moved {
    const Ball* ball;
    double vx, vy;
};
std::vector<Moved> displacements(const SimulationState& before, const SimulationState& after, double timeStep) {
    std::vector<Moved> moved;
    const std::vector<const Ball*> a = ballsOf(before), b = ballsOf(after);
    EXPECT_EQ(a.size(), b.size());
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        moved.push_back({b[i], (b[i]->x - a[i]->x) / timeStep, (b[i]->y - a[i]->y) / timeStep});
    }
    return moved;
}
// How far such a velocity may be off: each place is rounded to 1e-4.
double velocityRounding(double timeStep) { return 2 * fileRounding / timeStep; }

TEST(Measures, EachColumnAgreesWithTheStatesSavedAtThatStepAndTheOneBefore) {
    for (const Population& population : populations) {
        SCOPED_TRACE(population.name);
        auto state = std::make_unique<RunState>();
        population.build(*state);
        const int steps = 21;
        StatisticsRecorder recorder({7, 0, steps});
        const test::ScratchFolder scratch("stats");
        const fs::path saved = scratch / "measures.dat", savedBefore = scratch / "before.dat";
        const double timeStep = state->timeStep.get();
        runRecorded(*state, recorder, steps, saved, savedBefore);
        const Sample s = recorder.snapshot().series.back();
        const auto file = loaded(saved);
        const auto fileBefore = loaded(savedBefore);

        const std::vector<const Ball*> balls = ballsOf(*file);
        const double H = file->halfHeight, W = file->halfWidth;
        const double n = static_cast<double>(balls.size());
        double sumT = 0, tMin = 1e300, tMax = -1e300, tHeight = 0;
        for (const Ball* b : balls) {
            sumT += b->temperature;
            tMin = std::min(tMin, b->temperature);
            tMax = std::max(tMax, b->temperature);
            tHeight += b->temperature * (H - b->y);
        }
        // Speeds from the displacement between the two files; the groups of
        // the circulation are the middle half of the width and the rest.
        const double off = velocityRounding(timeStep);
        double v2 = 0, maxV2 = 0, energy = 0, energyOff = 0, middle = 0, sides = 0;
        int middleCount = 0, sidesCount = 0;
        for (const Moved& m : displacements(*fileBefore, *file, timeStep)) {
            const double speed2 = m.vx * m.vx + m.vy * m.vy;
            v2 += speed2;
            maxV2 = std::max(maxV2, speed2);
            energy += m.ball->mass * speed2 / 2;
            energyOff += m.ball->mass * (std::sqrt(speed2) * off * std::sqrt(2.0) + off * off);
            if (std::fabs(m.ball->x) < W / 2) {
                middle -= m.vy, ++middleCount;
            } else {
                sides -= m.vy, ++sidesCount;
            }
        }
        const double mean = sumT / n;
        double spread = 0;
        for (const Ball* b : balls) spread += (b->temperature - mean) * (b->temperature - mean);
        ASSERT_GT(middleCount, 0);
        ASSERT_GT(sidesCount, 0);

        double time = 0;
        for (int i = 0; i < steps; ++i) time += timeStep;
        EXPECT_EQ(s.step, steps);
        EXPECT_EQ(s.time, time);
        // The file writes the air with two decimals.
        EXPECT_NEAR(s.airTemperature, file->ambientTemperature, 0.005);
        EXPECT_EQ(s.balls, static_cast<int64_t>(balls.size()));
        EXPECT_NEAR(s.tMean, mean, fileRounding);
        EXPECT_NEAR(s.tMin, tMin, fileRounding);
        EXPECT_NEAR(s.tMax, tMax, fileRounding);
        EXPECT_NEAR(s.tStd, std::sqrt(spread / n), fileRounding);
        EXPECT_NEAR(s.rmsSpeed, std::sqrt(v2 / n), 2 * off);
        EXPECT_NEAR(s.maxSpeed, std::sqrt(maxV2), 2 * off);
        EXPECT_NEAR(s.kineticEnergy, energy, energyOff);
        EXPECT_NEAR(s.circulation, middle / middleCount - sides / sidesCount, 2 * off);
        EXPECT_NEAR(s.heatHeight, tHeight / sumT, fileRounding);
        EXPECT_GT(s.tStd, 0.1);  // the room is warming unevenly: a real spread
        // The stored velocity is not what was measured: gravity and buoyancy
        // moved the balls without entering it.
        double storedV2 = 0;
        for (const Ball* b : balls) storedV2 += b->vx * b->vx + b->vy * b->vy;
        EXPECT_GT(std::fabs(std::sqrt(storedV2 / n) - s.rmsSpeed), 10 * off);
    }
}

// The sample before the first step has no displacement: its speeds are empty,
// and a window that holds it averages velocities over the other samples.
TEST(Measures, TheFirstSampleHasNoVelocity) {
    auto state = std::make_unique<RunState>();
    test::mixedDefault(*state, 3);
    StatisticsRecorder recorder({1, 0, 1});
    runRecorded(*state, recorder, 1);
    const RunStatistics run = recorder.snapshot();
    ASSERT_EQ(run.series.size(), 2u);
    const Sample& first = run.series[0];
    for (double v : {first.rmsSpeed, first.maxSpeed, first.kineticEnergy, first.circulation}) {
        EXPECT_TRUE(std::isnan(v)) << v;
    }
    EXPECT_FALSE(std::isnan(run.series[1].rmsSpeed));
    EXPECT_FALSE(std::isnan(run.series[1].circulation));
    // The same run averaged from its second sample alone has the same
    // velocities in every band.
    auto again = std::make_unique<RunState>();
    test::mixedDefault(*again, 3);
    StatisticsRecorder fromOne({1, 1, 1});
    runRecorded(*again, fromOne, 1);
    const Averages later = fromOne.snapshot().averages;
    int bandsWithBalls = 0;
    for (size_t i = 0; i < later.profile.size(); ++i) {
        if (later.profile[i].balls == 0) continue;
        ++bandsWithBalls;
        EXPECT_EQ(run.averages.profile[i].vxMean, later.profile[i].vxMean) << i;
        EXPECT_EQ(run.averages.profile[i].vyMean, later.profile[i].vyMean) << i;
    }
    EXPECT_GT(bandsWithBalls, 20);
}

// A ball that nothing pushes or stops moves by (vx, vy + (1 - B) g dt) dt in
// a step, where B is its buoyancy at the step's temperatures: its measured
// velocity is that, whatever its stored vy.
TEST(Measures, AFreeBallsVelocityIsItsOneStepDisplacement) {
    struct Case {
        double temperature, radius, timeStep, buoyancy, vx, vy;
    };
    const Case cases[] = {
        {21.0, 3.0, 0.16, 1.5, 0.5, -1.0},   // the defaults
        {38.0, 8.0, 0.05, 110.5, 0.0, 0.0},  // hot and buoyant: it rises
        {11.0, 1.0, 0.4, 0.2, -2.0, 2.5},    // cool: it sinks
        {25.0, 20.0, 0.001, 300.0, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "T " << c.temperature << " r " << c.radius << " dt " << c.timeStep
                                        << " B " << c.buoyancy);
        RunState state;
        Ball* ball = test::addBall(state, 100.0, 0.0, c.radius, c.vx, c.vy);
        ball->temperature = c.temperature;
        state.timeStep = c.timeStep;
        state.buoyancyFactor = c.buoyancy;
        const double air = state.ambientTemperature;
        StatisticsRecorder recorder({1, 1, 1});
        runRecorded(state, recorder, 1);
        const RunStatistics run = recorder.snapshot();
        ASSERT_EQ(run.series.size(), 2u);
        // Still where nothing touched it, and its temperature is the one
        // its step moved it with.
        ASSERT_EQ(ball->vx, c.vx);
        ASSERT_EQ(ball->vy, c.vy);
        const double b = (ballMass(c.radius, air) - ballMass(c.radius, ball->temperature)) * c.buoyancy;
        const double vy = c.vy + (1.0 - b) * state.gravity * c.timeStep;
        const double scale = std::max(1.0, std::fabs(vy));
        EXPECT_NEAR(run.series[1].rmsSpeed, std::hypot(c.vx, vy), 1e-9 * scale);
        EXPECT_NEAR(run.series[1].maxSpeed, std::hypot(c.vx, vy), 1e-9 * scale);
        EXPECT_NEAR(run.series[1].kineticEnergy, 0.5 * ball->mass * (c.vx * c.vx + vy * vy), 1e-9 * scale * scale);
        int bandsWithIt = 0;
        for (const BandMeans& band : run.averages.profile) {
            if (band.balls == 0) continue;
            ++bandsWithIt;
            EXPECT_NEAR(band.vxMean, c.vx, 1e-9);
            EXPECT_NEAR(band.vyMean, vy, 1e-9 * scale);
        }
        EXPECT_EQ(bandsWithIt, 1);
    }
}

// The balls' mean downward velocity over a window of consecutive samples is
// the change of their mean height over the window's time: the velocities
// add up to the motion, with nothing lost at the walls or in the pushes.
TEST(Measures, MeanVerticalVelocityIsTheChangeOfMeanHeight) {
    for (const Population& population : populations) {
        SCOPED_TRACE(population.name);
        auto state = std::make_unique<RunState>();
        population.build(*state);
        auto meanY = [](const SimulationState& s) {
            double sum = 0;
            for (const Ball* b : ballsOf(s)) sum += b->y;
            return sum / s.balls.count;
        };
        const int from = 11, steps = 40;
        StatisticsRecorder recorder({1, from, steps});
        test::QuietHost host;
        FastContactSearch search;
        recorder.started(*state);
        double yBefore = 0;
        for (int step = 1; step <= steps; ++step) {
            if (step == from) yBefore = meanY(*state);
            recorder.beforeStep(*state, 0);
            runStep(*state, host, search, false, recorder.stepBudget());
            recorder.afterStep(*state, StepResult{});
        }
        const RunStatistics run = recorder.snapshot();
        ASSERT_EQ(run.averages.samples, steps - from + 1);
        double weighted = 0, balls = 0;
        for (const BandMeans& band : run.averages.profile) {
            if (band.balls == 0) continue;
            weighted += band.balls * band.vyMean;
            balls += band.balls;
        }
        const double seconds = (steps - from + 1) * state->timeStep.get();
        const double expected = (meanY(*state) - yBefore) / seconds;
        EXPECT_NEAR(weighted / balls, expected, 1e-9 * std::max(1.0, std::fabs(expected)));
        EXPECT_GT(std::fabs(expected), 1e-3);  // the room's balls really moved on the whole
    }
}

// The profile and the field of a window of one sample, against the balls of
// the state saved at that step.
TEST(Measures, ProfileAndFieldOfOneSampleAgreeWithTheSavedState) {
    auto state = std::make_unique<RunState>();
    test::mixedDefault(*state, 9);
    const int steps = 12;
    StatisticsRecorder recorder({5, steps, steps});
    const test::ScratchFolder scratch("stats");
    const fs::path saved = scratch / "profile.dat", savedBefore = scratch / "before.dat";
    const double timeStep = state->timeStep.get();
    runRecorded(*state, recorder, steps, saved, savedBefore);
    const Averages a = recorder.snapshot().averages;
    const auto file = loaded(saved);
    const auto fileBefore = loaded(savedBefore);
    ASSERT_EQ(a.samples, 1);
    ASSERT_EQ(a.profile.size(), size_t{profileBands});
    ASSERT_EQ(a.field.size(), size_t{fieldColumns * fieldRows});

    struct Sums {
        int balls = 0;
        double area = 0, t = 0, vx = 0, vy = 0;
    };
    std::vector<Sums> bands(profileBands), cells(fieldColumns * fieldRows);
    for (const Moved& m : displacements(*fileBefore, *file, timeStep)) {
        const Ball* b = m.ball;
        const double top = b->y + file->halfHeight, left = b->x + file->halfWidth;
        for (Sums* s : {&bands[static_cast<size_t>(std::floor(top / 20))],
                        &cells[static_cast<size_t>(std::floor(top / 30) * 40 + std::floor(left / 30))]}) {
            ++s->balls;
            s->area += std::numbers::pi * b->radius * b->radius;
            s->t += b->temperature;
            s->vx += m.vx;
            s->vy += m.vy;
        }
    }
    const double off = velocityRounding(timeStep);
    auto check = [off](const BandMeans& m, const Sums& s, const char* what, size_t i) {
        SCOPED_TRACE(std::string(what) + " " + std::to_string(i));
        EXPECT_EQ(m.balls, s.balls);
        if (s.balls == 0) {
            EXPECT_TRUE(std::isnan(m.tMean) && std::isnan(m.vxMean) && std::isnan(m.vyMean));
            return;
        }
        EXPECT_NEAR(m.tMean, s.t / s.balls, fileRounding);
        EXPECT_NEAR(m.vxMean, s.vx / s.balls, off);
        EXPECT_NEAR(m.vyMean, s.vy / s.balls, off);
    };
    int emptyCells = 0;
    for (size_t i = 0; i < bands.size(); ++i) {
        check(a.profile[i], bands[i], "band", i);
        EXPECT_NEAR(a.profile[i].areaFraction, bands[i].area / (1200.0 * 20.0), 1e-6);
    }
    for (size_t i = 0; i < cells.size(); ++i) {
        check(a.field[i], cells[i], "cell", i);
        emptyCells += cells[i].balls == 0;
    }
    EXPECT_GT(bands[0].balls, 0);
}

// The window's means divide the sums over every sample by the balls counted.
TEST(Measures, AWindowOfSeveralSamplesAveragesTheirSums) {
    RunState state;
    Ball* first = test::addBall(state, -590.0, -290.0, 3.0);  // band 0, cell 0
    test::addBall(state, -580.0, -280.0, 3.0);                 // band 1, cell 0
    first->temperature = 15.0;
    state.balls.first->next->temperature = 25.0;
    WindowSums window;
    window.clear(0);
    measureBalls(state, &window, 0);  // no velocity
    const double cameFrom[] = {-591.0, -288.0, -583.0, -280.0};
    const StepStart second{cameFrom, 2, 1.0};
    measureBalls(state, &window, 1, &second);  // (1, -2) and (3, 0)
    first->temperature = 30.0;
    first->y = -310.0;  // above the ceiling: in no band or cell
    const double wasAt[] = {-590.0, -290.0, -580.0, -280.0};
    const StepStart third{wasAt, 2, 0.5};
    measureBalls(state, &window, 2, &third);  // (0, -40) and (0, 0)
    const Averages a = window.averages();
    EXPECT_EQ(a.samples, 3);
    EXPECT_EQ(a.toStep, 2);
    EXPECT_EQ(a.field[0].balls, 5.0 / 3);
    EXPECT_EQ(a.field[0].tMean, (15.0 + 25.0 + 15.0 + 25.0 + 25.0) / 5);
    EXPECT_EQ(a.field[0].vxMean, (1.0 + 3.0 + 0.0) / 3);
    EXPECT_EQ(a.field[0].vyMean, (-2.0 + 0.0 + 0.0) / 3);
    EXPECT_EQ(a.profile[0].balls, 2.0 / 3);
    EXPECT_EQ(a.profile[0].tMean, 15.0);
    EXPECT_EQ(a.profile[0].vyMean, -2.0);
    EXPECT_EQ(a.profile[0].areaFraction, 2 * std::numbers::pi * 9.0 / (1200.0 * 20.0 * 3));
    EXPECT_TRUE(std::isnan(a.field[1].tMean));
    EXPECT_EQ(a.field[1].balls, 0.0);
}

// Balls an edited state put outside the room, or at places that are not
// numbers, count in the series but in no band or cell.
TEST(Measures, BallsOutsideTheRoomAreInNoBandOrCell) {
    RunState state;
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    for (auto [x, y] : {std::pair{700.0, 0.0}, {0.0, 300.0}, {-600.5, -300.5}, {0.0, -1e300}, {nan, 0.0}, {0.0, nan},
                        {inf, -inf}, {599.9, 299.9}}) {
        test::addBall(state, x, y, 3.0);
    }
    WindowSums window;
    window.clear(0);
    const Sample s = measureBalls(state, &window, 0);
    int64_t inBands = 0, inCells = 0;
    for (const CellSums& band : window.bands) inBands += band.balls;
    for (const CellSums& cell : window.cells) inCells += cell.balls;
    EXPECT_EQ(s.balls, 8);
    // (700, 0) and (not a number, 0) lie in a band, but in no cell.
    EXPECT_EQ(inBands, 3);
    EXPECT_EQ(window.bands[15].balls, 2);
    EXPECT_EQ(inCells, 1);
    EXPECT_EQ(window.bands[profileBands - 1].balls, 1);
    EXPECT_EQ(window.cells[fieldColumns * fieldRows - 1].balls, 1);
}

double summedTemperature(const SimulationState& s) {
    double sum = 0;
    for (const Ball* b = s.balls.first; b != nullptr; b = b->next) sum += b->temperature;
    return sum;
}

// The mechanisms' sum equals the change of the summed temperature between
// samples, on every population and on a run continued from a saved state.
TEST(HeatBudget, MechanismsAddUpToTheChangeOfTheSummedTemperature) {
    const test::ScratchFolder scratch("stats");
    const fs::path saved = scratch / "budget.dat";
    {
        auto warm = std::make_unique<RunState>();
        test::mixedDefault(*warm, 2);
        StatisticsRecorder recorder({10, 0, 40});
        runRecorded(*warm, recorder, 40, saved);
    }
    std::vector<Population> cases(std::begin(populations), std::end(populations));
    cases.push_back({"saved", [&](SimulationState& s) { ASSERT_TRUE(loadState(s, saved.string().c_str()).ok); }});
    for (const Population& population : cases) {
        SCOPED_TRACE(population.name);
        auto state = std::make_unique<RunState>();
        population.build(*state);
        test::QuietHost host;
        FastContactSearch search;
        StatisticsRecorder recorder({3, 0, 30});
        recorder.started(*state);
        std::vector<double> sums = {summedTemperature(*state)};
        for (int step = 1; step <= 30; ++step) {
            recorder.beforeStep(*state, 0);
            runStep(*state, host, search, false, recorder.stepBudget());
            recorder.afterStep(*state, StepResult{});
            if (step % 3 == 0) sums.push_back(summedTemperature(*state));
        }
        const std::vector<Sample> series = recorder.snapshot().series;
        ASSERT_EQ(series.size(), sums.size());
        EXPECT_EQ(budgetTotal(series[0].budget), 0.0);
        HeatBudget whole;
        for (size_t i = 1; i < series.size(); ++i) {
            const HeatBudget& b = series[i].budget;
            EXPECT_NEAR(budgetTotal(b), sums[i] - sums[i - 1], 1e-10 * sums[i]) << "sample " << i;
            whole.heater += b.heater;
            whole.ambient += b.ambient;
            whole.walls += b.walls;
        }
        // Every run heats at the floor, loses to the walls and to the air.
        EXPECT_GT(whole.heater, 0.0);
        EXPECT_LT(whole.walls, 0.0);
        EXPECT_LT(whole.ambient, 0.0);
    }
}

// Each stage of the thermal update is booked to its mechanism, and the ball
// ends as the update that measures nothing leaves it, to the last bit.
TEST(HeatBudget, EachStageIsBookedToItsMechanism) {
    struct Case {
        const char* name;
        double x, y, radius, temperature;
        HeatBudget expected;
    };
    RunState room;
    const double heat = room.addedHeat.get(), k = room.conduction.get(), ka = room.ambientExchange.get();
    auto ambient = [&](double t) { return t * ka - t; };
    const Case cases[] = {
        {"heater", 0.0, 285.0, 5.0, 30.0, {.heater = 30.0 * heat - 30.0, .ambient = ambient(30.0 * heat)}},
        {"heater past the hottest", 0.0, 285.0, 5.0, 35.0,
         {.heater = 35.0 * heat - 35.0, .upperLimit = 40.0 - 35.0 * heat, .ambient = ambient(40.0)}},
        {"top left corner", -595.0, -295.0, 4.0, 20.0,
         {.ceiling = 20.0 * k - 20.0, .walls = (20.0 * k) * k - 20.0 * k, .ambient = ambient((20.0 * k) * k)}},
        {"right wall", 590.0, 0.0, 12.0, 25.0, {.walls = 25.0 * k - 25.0, .ambient = ambient(25.0 * k)}},
        {"coolest", 0.0, 0.0, 5.0, 10.0, {.ambient = ambient(10.0), .lowerLimit = 10.0 - 10.0 * ka}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ball measured;
        measured.x = c.x, measured.y = c.y, measured.radius = c.radius, measured.temperature = c.temperature;
        Ball plain = measured;
        HeatBudget b;
        updateThermal(room, measured, b);
        updateThermal(room, plain);
        EXPECT_EQ(0, std::memcmp(&measured, &plain, sizeof(Ball)));
        EXPECT_EQ(b.heater, c.expected.heater);
        EXPECT_EQ(b.upperLimit, c.expected.upperLimit);
        EXPECT_EQ(b.ceiling, c.expected.ceiling);
        EXPECT_EQ(b.walls, c.expected.walls);
        EXPECT_EQ(b.ambient, c.expected.ambient);
        EXPECT_EQ(b.lowerLimit, c.expected.lowerLimit);
        EXPECT_EQ(b.contacts, 0.0);
    }
}

// A contact books what its exchange changed of the sum as stored, which is
// not 0 for every pair; with no budget set it books nothing anywhere.
TEST(HeatBudget, AContactBooksTheRoundingOfItsExchange) {
    RunState room;
    Ball a, b;
    a.x = 0.0, b.x = 6.0, a.radius = b.radius = 5.0, a.mass = b.mass = 1.0;
    a.temperature = 12.3, b.temperature = 27.9;
    HeatBudget budget;
    room.heatBudget = &budget;
    collide(room, a, b);
    room.heatBudget = nullptr;
    const double change = (a.temperature - 12.3) + (b.temperature - 27.9);
    EXPECT_NE(change, 0.0);
    EXPECT_EQ(budget.contacts, change);
    EXPECT_EQ(budgetTotal(budget), change);
}

// The measuring sweep leaves every ball as the plain one does, to the bit.
TEST(HeatBudget, MeasuringChangesNoBall) {
    for (const Population& population : populations) {
        SCOPED_TRACE(population.name);
        auto plain = std::make_unique<RunState>();
        auto measured = std::make_unique<RunState>();
        population.build(*plain);
        population.build(*measured);
        test::QuietHost host;
        FastContactSearch plainSearch, measuredSearch;
        HeatBudget budget;
        for (int i = 0; i < 25; ++i) {
            runStep(*plain, host, plainSearch, false);
            runStep(*measured, host, measuredSearch, false, &budget);
        }
        for (const Ball *p = plain->balls.first, *m = measured->balls.first; p != nullptr; p = p->next, m = m->next) {
            ASSERT_NE(m, nullptr);
            ASSERT_EQ(0, std::memcmp(&p->mass, &m->mass, sizeof(Ball) - offsetof(Ball, mass)));
        }
        EXPECT_NE(budget.heater, 0.0);
    }
}

// Once running, statistics allocate nothing in a step, sampling every step,
// whether the run's length is known (batch) or not (desktop).
TEST(Statistics, StepsAllocateNothing) {
    for (int64_t averageFrom : {int64_t{0}, int64_t{-1}}) {
        auto state = std::make_unique<RunState>();
        test::fixedPreset(*state, 6, 4);
        test::QuietHost host;
        FastContactSearch search;
        StatisticsRecorder recorder({1, averageFrom, 60});
        recorder.started(*state);
        auto step = [&] {
            recorder.beforeStep(*state, 0);
            runStep(*state, host, search, false, recorder.stepBudget());
            recorder.afterStep(*state, StepResult{});
        };
        for (int i = 0; i < 10; ++i) step();
        const long long before = test::allocationCount();
        for (int i = 0; i < 40; ++i) step();
        EXPECT_EQ(test::allocationCount(), before) << "window from " << averageFrom;
    }
}

// A run with no end averages over its later half to three quarters.
TEST(Statistics, AnOpenRunAveragesItsLaterPart) {
    auto state = std::make_unique<RunState>();
    test::fixedPreset(*state, 2, 4);
    StatisticsRecorder recorder({10, -1, 0});
    test::QuietHost host;
    FastContactSearch search;
    recorder.started(*state);
    for (int step = 1; step <= 700; ++step) {
        recorder.beforeStep(*state, 0);
        runStep(*state, host, search, false, recorder.stepBudget());
        recorder.afterStep(*state, StepResult{});
        if (step % 70 == 0) {
            const Averages a = recorder.snapshot().averages;
            // Its start moves on by whole samples: up to three of them late.
            EXPECT_GT(4 * a.fromStep + 3 * 10, step) << step;
            EXPECT_LE(a.fromStep, step / 2) << step;
            EXPECT_EQ(a.toStep, step);
            EXPECT_EQ(a.samples, (step - (a.fromStep - 1)) / 10) << step;
        }
    }
}

// The window thread takes copies while the worker records.
TEST(Statistics, CopiesTakenWhileRecordingAreWhole) {
    auto state = std::make_unique<RunState>();
    test::fixedPreset(*state, 2, 4);
    StatisticsRecorder recorder({1, -1, 0});
    recorder.started(*state);
    std::thread worker([&] {
        test::QuietHost host;
        FastContactSearch search;
        for (int i = 0; i < 300; ++i) {
            recorder.beforeStep(*state, 0);
            runStep(*state, host, search, false, recorder.stepBudget());
            recorder.afterStep(*state, StepResult{});
        }
    });
    size_t seen = 0;
    for (int i = 0; i < 200; ++i) {
        const RunStatistics copy = recorder.snapshot();
        ASSERT_GE(copy.series.size(), seen);
        seen = copy.series.size();
        for (size_t j = 0; j < copy.series.size(); ++j) ASSERT_EQ(copy.series[j].step, static_cast<int64_t>(j));
        EXPECT_EQ(copy.averages.toStep, copy.series.back().step);
    }
    worker.join();
    EXPECT_EQ(recorder.snapshot().series.size(), 301u);
}

// The settings a report shows come from the state as it runs.
TEST(Statistics, RunSettingsDescribeThePopulationAndCoefficients) {
    RunState state;
    test::fixedPreset(state, 4, 3);
    state.addedHeat = 2.0;
    state.buoyancyFactor = 3.5;
    RunSettings r = describeRun(state);
    EXPECT_EQ(r.population, "fixed");
    char radius[32];
    std::snprintf(radius, sizeof radius, "%g", state.ballRadius);
    EXPECT_EQ(r.counts, std::to_string(state.ballCount) + " balls of radius " + radius);
    // Entry for entry of the coefficients' table.
    EXPECT_EQ(r.coefficients[2], 2.0);  // added heat
    EXPECT_EQ(r.coefficients[4], 3.5);  // buoyancy
    EXPECT_EQ(r.coefficients[0], state.conduction.get());
    EXPECT_EQ(r.coefficients[3], state.timeStep.get());
    RunState mixed;
    test::mixedDefault(mixed, 1);
    EXPECT_EQ(describeRun(mixed).population, "mixed");
}

}  // namespace
}  // namespace caloria
