/*
 * Pins the heat side of a ball to the last bit: air density, mass, the colour scale and the update
 * that heats, cools and limits a temperature. updateThermal ties them together, as it also renews
 * the colour and mass from the temperature it ends with. The coefficients come from the RunState,
 * so the expected products hold for its defaults unless a test sets its own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "loop/run_state.h"
#include "sim/state.h"
#include "sim/thermal.h"

namespace caloria {
namespace {

// Comparing the patterns is stricter than ==, which takes 0.0 and -0.0 as equal. The memcpy reads
// the bytes without breaking the aliasing rules.
uint64_t bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

TEST(AirDensity, KnownValuesToTheBit) {
    EXPECT_EQ(bits(airDensity(21.0)), bits(1.20062));
    EXPECT_EQ(bits(airDensity(10.0)), bits(1.2466));
    // The grouping decides the last bits: the mass at 21 degrees is the
    // builder's literal formula exactly.
    const double r = 4.3;
    EXPECT_EQ(bits(ballMass(r, 21.0)), bits(((((3.14159 * r) * r) * r) * 1.20062) / 1000));
    EXPECT_GT(ballMass(10, 10.0), ballMass(10, 40.0));
}

TEST(TemperatureColor, ScaleAtWholeDegrees) {
    struct Case {
        double t;
        uint32_t color;
    };
    // Degrees above 10 are cut to whole ones, so 39.9996 counts as 29 and gives trunc(29 * 8.5333)
    // = 247, or 0xF7, in the low byte and 255 - 247 = 8 in the high one. At 41 the scale is
    // overrun and the bytes wrap: 264 becomes 0x08, and 255 - 264 = -9 becomes 0xF7.
    const Case cases[] = {
        {10.0, 0x00FF0000u}, {10.99, 0x00FF0000u}, {25.0, 0x0080007Fu},
        {40.0, 0x000000FFu}, {39.9996, 0x000800F7u}, {41.0, 0x00F70008u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(temperatureColor(c.t), c.color) << c.t;
    }
    // n for every whole degree follows i * 8.5333 truncated.
    const int expected[] = {0,   8,   17,  25,  34,  42,  51,  59,  68,  76,  85,  93,  102, 110, 119, 127,
                            136, 145, 153, 162, 170, 179, 187, 196, 204, 213, 221, 230, 238, 247, 255};
    for (int i = 0; i <= 30; ++i) {
        EXPECT_EQ(temperatureColor(10.0 + i) & 0xFFu, static_cast<uint32_t>(expected[i])) << i;
    }
}

struct ThermalCase {
    const char* name;
    double x, y, r, t;
    double expected;  // in terms of the start coefficients
};

class UpdateThermal : public ::testing::TestWithParam<ThermalCase> {};

TEST_P(UpdateThermal, ZonesAndBands) {
    auto state = std::make_unique<RunState>();
    const ThermalCase& c = GetParam();
    Ball ball;
    ball.x = c.x;
    ball.y = c.y;
    ball.radius = c.r;
    ball.temperature = c.t;
    updateThermal(*state, ball);
    EXPECT_EQ(bits(ball.temperature), bits(c.expected)) << c.name;
    // Colour and mass must follow the new temperature, not the one the ball came with.
    EXPECT_EQ(ball.color, temperatureColor(c.expected));
    EXPECT_EQ(bits(ball.mass), bits(ballMass(c.r, c.expected)));
}

// These repeat the defaults of a fresh RunState and must change with them.
constexpr double heat = 1.275, k = 0.99013, ka = 0.99999;

// The factors are multiplied in the order of the stages: heater, upper limit, ceiling and walls,
// air loss, lower limit. So 39 * 1.275 = 49.725 is first cut to 40 and then cooled to 39.9996,
// while 10 * 0.99999 falls below 10 and is put back. Tests are named by index because GoogleTest
// allows no spaces in parameter names.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateThermal,
    ::testing::Values(
        ThermalCase{"floor centre heated", 0.0, 300.0 - 2.0, 2.0, 20.0, (20.0 * heat) * ka},
        ThermalCase{"radius 0.5 on the floor is not heated", 0.0, 299.5, 0.5, 20.0, 20.0 * ka},
        ThermalCase{"right edge at -15 not heated", -20.0, 200.0, 5.0, 20.0, 20.0 * ka},
        ThermalCase{"left edge at 15 heated", 20.0, 200.0, 5.0, 20.0, (20.0 * heat) * ka},
        ThermalCase{"lowest point 160 above floor not heated", 0.0, 135.0, 5.0, 20.0, 20.0 * ka},
        ThermalCase{"limited to 40 then cooled", 0.0, 200.0, 5.0, 39.0, 40.0 * ka},
        ThermalCase{"exactly 40 stays before the loss", 100.0, 0.0, 5.0, 40.0, 40.0 * ka},
        ThermalCase{"top left corner loses twice", -590.0, -290.0, 5.0, 30.0, ((30.0 * k) * k) * ka},
        ThermalCase{"right wall band once", 590.0, 0.0, 5.0, 30.0, (30.0 * k) * ka},
        ThermalCase{"lower limit restores 10", 0.0, 0.0, 5.0, 10.0, 10.0}),
    [](const ::testing::TestParamInfo<ThermalCase>& info) { return "case" + std::to_string(info.index); });

TEST(UpdateThermalCoefficients, ReadsCurrentValues) {
    auto state = std::make_unique<RunState>();
    // The air exchange comes after the upper limit, so 40 * 1.01 = 40.4 stays above 40.
    state->ambientExchange = 1.01;  // above 1 only a state file can bring
    Ball ball;
    ball.radius = 5.0;
    ball.temperature = 40.0;
    updateThermal(*state, ball);
    EXPECT_EQ(bits(ball.temperature), bits(40.0 * 1.01));
    EXPECT_EQ(ball.color, temperatureColor(40.4));
}

}  // namespace
}  // namespace caloria
