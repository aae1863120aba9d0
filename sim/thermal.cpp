#include "sim/thermal.h"

#include "sim/heat_budget.h"
#include "sim/state.h"
#include "sim/trunc.h"

namespace caloria {

namespace {

// Colour steps per degree: the 30 degrees from coolest to hottest span the
// 256 levels of red (and of blue, falling).
constexpr double colorStepsPerDegree = 8.5333;

// The heater: a narrow column at the middle of the floor, this tall and this
// far to either side of the centre; a ball touches it only when it reaches
// within a pixel of the floor side.
constexpr double heaterHeight = 160.0;
constexpr double heaterHalfWidth = 15.0;
constexpr double heaterFloorGap = 1.0;
// Walls and ceiling conduct heat away from balls within this distance.
constexpr double coolingBand = 15.0;

}  // namespace

uint32_t temperatureColor(double temperature) {
    const int32_t i = truncToInt32(temperature - coolestAir);
    const int32_t n = truncToInt32(i * colorStepsPerDegree);
    const uint32_t red = static_cast<uint32_t>(n) & 0xFFu;
    const uint32_t blue = ~static_cast<uint32_t>(n) & 0xFFu;
    return red | (blue << 16);
}

namespace {

// The update, with or without measuring. Measuring only reads t between the
// stages, so both leave the same ball to the last bit, and the update that
// measures nothing has no trace of it.
template <bool Measure>
void thermalUpdate(const SimulationState& state, Ball& ball, HeatBudget* budget) {
    const double r = ball.radius;
    const double x = ball.x;
    const double y = ball.y;
    const double H = state.halfHeight;
    const double W = state.halfWidth;
    double t = ball.temperature;
    double before = t;
    // Adds what the stage just made of t to the mechanism's sum.
    auto tally = [&](double HeatBudget::*mechanism) {
        if constexpr (Measure) {
            budget->*mechanism += t - before;
            before = t;
        }
    };

    // Heating zone: a bounding-box test, strict except at the zone's right edge.
    if (y + r > H - heaterHeight && y - r < H - heaterFloorGap && x - r <= heaterHalfWidth && x + r > -heaterHalfWidth) {
        t = t * state.addedHeat.get();
        tally(&HeatBudget::heater);
    }
    if (t > hottestAir) {
        t = hottestAir;
        tally(&HeatBudget::upperLimit);
    }
    // A top corner loses heat twice: once to the ceiling, once to the wall.
    if (y - r < coolingBand - H) {
        t = t * state.conduction.get();
        tally(&HeatBudget::ceiling);
    }
    if (x - r < coolingBand - W || x + r > W - coolingBand) {
        t = t * state.conduction.get();
        tally(&HeatBudget::walls);
    }
    t = t * state.ambientExchange.get();
    tally(&HeatBudget::ambient);
    if (t < coolestAir) {
        t = coolestAir;
        tally(&HeatBudget::lowerLimit);
    }
    ball.temperature = t;
    ball.color = temperatureColor(t);
    ball.mass = ballMass(r, t);
}

}  // namespace

void updateThermal(const SimulationState& state, Ball& ball) { thermalUpdate<false>(state, ball, nullptr); }

void updateThermal(const SimulationState& state, Ball& ball, HeatBudget& budget) {
    thermalUpdate<true>(state, ball, &budget);
}

}  // namespace caloria
