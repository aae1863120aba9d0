#pragma once
#include <cstdint>

namespace caloria {

struct Ball;
struct HeatBudget;
struct SimulationState;

// The air's temperatures lie between these, in degrees Celsius: a ball
// never cools below the coolest nor heats above the hottest, and the room's
// air warms up to the hottest.
constexpr double coolestAir = 10.0;
constexpr double hottestAir = 40.0;

namespace air {
// Air density as a quadratic in the temperature (kg/m^3).
constexpr double densitySquareTerm = 2e-05;
constexpr double densityLinearTerm = 0.0048;
constexpr double densityAtZero = 1.2926;
// The ball's volume factor: 3.14159, not pi, as the masses have always been
// worked out (a different pi would change every mass in the last bits).
constexpr double ballPi = 3.14159;
// Volume times density, in the thousandths that the motion's forces are
// tuned to.
constexpr int massScale = 1000;
}  // namespace air

// Density of air in kg/m^3 at temperature t (degrees Celsius). Inline: every
// ball's step takes three masses, and the call would cost more than they do.
inline double airDensity(double t) {
    // Grouping is deliberate: ((2e-05*t)*t - 0.0048*t) + 1.2926.
    return ((air::densitySquareTerm * t) * t - air::densityLinearTerm * t) + air::densityAtZero;
}

inline double ballMass(double r, double t) {
    // 3.14159, not pi; multiplied left to right, divided last.
    return ((((air::ballPi * r) * r) * r) * airDensity(t)) / air::massScale;
}
// Blue at 10 degrees to red at 40, changing at whole degrees; 0x00BBGGRR.
uint32_t temperatureColor(double temperature);
void updateThermal(const SimulationState& state, Ball& ball);
// The same update, to the last bit, adding to budget what each of its stages
// changed of the ball's temperature.
void updateThermal(const SimulationState& state, Ball& ball, HeatBudget& budget);

}  // namespace caloria
