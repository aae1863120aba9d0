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

// Density of air in kg/m^3 at temperature t (degrees Celsius).
double airDensity(double temperature);
double ballMass(double radius, double temperature);
// Blue at 10 degrees to red at 40, changing at whole degrees; 0x00BBGGRR.
uint32_t temperatureColor(double temperature);
void updateThermal(const SimulationState& state, Ball& ball);
// The same update, to the last bit, adding to budget what each of its stages
// changed of the ball's temperature.
void updateThermal(const SimulationState& state, Ball& ball, HeatBudget& budget);

}  // namespace caloria
