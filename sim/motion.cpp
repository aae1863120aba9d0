#include "sim/motion.h"

#include "sim/ball_painter.h"
#include "sim/state.h"
#include "sim/thermal.h"

namespace caloria {

void moveBall(const SimulationState& state, BallPainter* painter, Ball& ball) {
    const double airMass = ballMass(ball.radius, state.ambientTemperature);
    const double ownMass = ballMass(ball.radius, ball.temperature);
    const double dm = airMass - ownMass;
    if (painter != nullptr) painter->drawBall(ball, 0);
    const double buoyancy = dm * state.buoyancyFactor.get();
    const double t = state.timeStep.get();  // one read serves both axes
    const double g = state.gravity;
    ball.x = ball.vx * t + ball.x;
    // Grouping is deliberate: ((y + vy*t) - ((B*g)*t)*t) + (g*t)*t.
    ball.y = ((ball.y + ball.vy * t) - ((buoyancy * g) * t) * t) + (g * t) * t;
    reflectWalls(state, ball);
    if (painter != nullptr) painter->drawBall(ball, ball.color);
}

void reflectWalls(const SimulationState& state, Ball& ball) {
    const double r = ball.radius;
    const double W = state.halfWidth;
    const double H = state.halfHeight;
    // Each test sees what the tests before it left; equality counts as touching.
    if (ball.x <= r - W) {
        ball.x = r - W;
        ball.vx = -ball.vx;
    }
    if (ball.x >= W - r) {
        ball.x = W - r;
        ball.vx = -ball.vx;
    }
    if (ball.y <= r - H) {
        ball.y = r - H;
        ball.vy = -ball.vy;
    }
    if (ball.y >= H - r) {
        ball.y = H - r;
        ball.vy = -ball.vy;
    }
}

}  // namespace caloria
