/*
 * Pins a step of free flight and the bounce off the room's walls to exact doubles. Each test fills
 * a Ball by hand, passes it with a fresh RunState to moveBall or reflectWalls, and checks the
 * fields changed in place. EXPECT_EQ allows no tolerance, so the expected expressions keep a fixed
 * grouping: regrouping them can change the last bits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "loop/run_state.h"
#include "sim/ball_painter.h"
#include "sim/motion.h"
#include "sim/state.h"
#include "sim/thermal.h"

namespace caloria {
namespace {

class RecordingHost : public BallPainter {
public:
    struct Draw {
        double x, y;
        uint32_t color;
    };
    std::vector<Draw> draws;
    // The position is copied at the call, because the ball moves between its two draws.
    void drawBall(const Ball& ball, uint32_t color) override { draws.push_back({ball.x, ball.y, color}); }
};

TEST(MoveBall, DriftGroupingAndDrawOrder) {
    auto state = std::make_unique<RunState>();
    RecordingHost host;
    Ball b;
    b.x = 10.0;
    b.y = 20.0;
    b.vx = 1.5;
    b.vy = -2.0;
    b.radius = 5.0;
    b.temperature = 30.0;
    b.color = 0x123456;
    moveBall(*state, &host, b);
    const double t = 0.16, g = 9.80665;
    // Lift comes from the mass difference between 10 degree air and the 30 degree ball. Since y
    // grows downward, it is subtracted below.
    const double B = (ballMass(5.0, 10.0) - ballMass(5.0, 30.0)) * 1.5;
    EXPECT_EQ(b.x, 1.5 * t + 10.0);
    EXPECT_EQ(b.y, ((20.0 + -2.0 * t) - ((B * g) * t) * t) + (g * t) * t);
    ASSERT_EQ(host.draws.size(), 2u);
    EXPECT_EQ(host.draws[0].x, 10.0);  // erased where it was
    EXPECT_EQ(host.draws[0].color, 0u);
    EXPECT_EQ(host.draws[1].x, b.x);   // drawn where it went
    EXPECT_EQ(host.draws[1].color, 0x123456u);
}

TEST(MoveBall, AtAirTemperatureFallsByGravityOnly) {
    auto state = std::make_unique<RunState>();
    Ball b;
    b.radius = 5.0;
    b.temperature = 10.0;
    // Equal temperatures leave no lift, so y becomes 9.80665 * 0.16 * 0.16, about 0.251. Gravity
    // shifts the place without entering vy.
    moveBall(*state, nullptr, b);
    const double t = 0.16, g = 9.80665;
    EXPECT_EQ(b.y, ((0.0 + 0.0 * t) - ((0.0 * g) * t) * t) + (g * t) * t);
    EXPECT_EQ(b.vx, 0.0);
    EXPECT_EQ(b.vy, 0.0);
}

TEST(ReflectWalls, Cases) {
    auto state = std::make_unique<RunState>();
    struct Case {
        double x, y, vx, vy, r;
        double ex, ey, evx, evy;
    };
    // A touch negates the velocity whatever its direction. For radius 700 the left wall puts x at
    // -600 + 700 = 100 and vx at -4, then the right wall puts x at 600 - 700 = -100 and vx back at
    // 4.
    const Case cases[] = {
        {-596.0, 0.0, 1.0, 0.0, 5.0, -595.0, 0.0, -1.0, 0.0},   // overlapping left wall, moving away
        {-595.0, 0.0, -1.0, 0.0, 5.0, -595.0, 0.0, 1.0, 0.0},   // exactly touching counts
        {600.0, 0.0, 2.0, 0.0, 5.0, 595.0, 0.0, -2.0, 0.0},
        {0.0, 296.0, 0.0, 0.0, 5.0, 0.0, 295.0, 0.0, -0.0},     // resting on the floor
        {0.0, -300.0, 0.0, -3.0, 5.0, 0.0, -295.0, 0.0, 3.0},
        {0.0, 0.0, 4.0, 0.0, 700.0, -100.0, -400.0, 4.0, 0.0},  // wider than the room: both x tests
    };
    for (const Case& c : cases) {
        Ball b;
        b.x = c.x;
        b.y = c.y;
        b.vx = c.vx;
        b.vy = c.vy;
        b.radius = c.r;
        reflectWalls(*state, b);
        EXPECT_EQ(b.x, c.ex) << c.x;
        EXPECT_EQ(b.vx, c.evx) << c.x;
        EXPECT_EQ(b.y, c.ey) << c.y;
        EXPECT_EQ(b.vy, c.evy) << c.y;
    }
    // NaN fails ordered comparisons, so no wall may claim this ball.
    Ball lost;
    lost.x = std::nan("");
    lost.vx = 1.0;
    lost.radius = 5.0;
    reflectWalls(*state, lost);
    EXPECT_TRUE(std::isnan(lost.x));
    EXPECT_EQ(lost.vx, 1.0);
}

}  // namespace
}  // namespace caloria
