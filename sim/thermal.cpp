#include "sim/thermal.h"

#include "sim/state.h"
#include "sim/trunc.h"

namespace caloria {

double airDensity(double t) {
    // Grouping is deliberate: ((2e-05*t)*t - 0.0048*t) + 1.2926.
    return ((2e-05 * t) * t - 0.0048 * t) + 1.2926;
}

double ballMass(double r, double t) {
    // 3.14159, not pi; multiplied left to right, divided last.
    return ((((3.14159 * r) * r) * r) * airDensity(t)) / 1000;
}

uint32_t temperatureColor(double temperature) {
    const int32_t i = truncToInt32(temperature - 10);
    const int32_t n = truncToInt32(i * 8.5333);
    const uint32_t red = static_cast<uint32_t>(n) & 0xFFu;
    const uint32_t blue = ~static_cast<uint32_t>(n) & 0xFFu;
    return red | (blue << 16);
}

void updateThermal(const SimulationState& state, Ball& ball) {
    const double r = ball.radius;
    const double x = ball.x;
    const double y = ball.y;
    const double H = state.halfHeight;
    const double W = state.halfWidth;
    double t = ball.temperature;

    // Heating zone: a bounding-box test, strict except at the zone's right edge.
    if (y + r > H - 160.0 && y - r < H - 1.0 && x - r <= 15.0 && x + r > -15.0) {
        t = t * state.addedHeat.get();
    }
    if (t > 40.0) {
        t = 40.0;
    }
    // A top corner loses heat twice: once to the ceiling, once to the wall.
    if (y - r < 15.0 - H) {
        t = t * state.conduction.get();
    }
    if (x - r < 15.0 - W || x + r > W - 15.0) {
        t = t * state.conduction.get();
    }
    t = t * state.ambientExchange.get();
    if (t < 10.0) {
        t = 10.0;
    }
    ball.temperature = t;
    ball.color = temperatureColor(t);
    ball.mass = ballMass(r, t);
}

}  // namespace caloria
