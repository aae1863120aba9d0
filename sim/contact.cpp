#include "sim/contact.h"

#include "sim/heat_budget.h"
#include "sim/state.h"

namespace caloria {

namespace {

// The thresholds are formed from s2 exactly as written, every test strict, and
// they grow from the first to the last (for any s2 of 0 or more; for a value
// that is not a number every test fails). So a d2 below one lies below all the
// later ones, and the number of tests it passes names the first it passes, as
// a chain of ifs would. Counted without branches: which one holds changes from
// pair to pair and cannot be predicted.
double pushFactor(double d2, double s2) {
    static constexpr double factors[6] = {1.01, 1.05, 1.1, 1.2, 1.65, 1.85};
    const int passed = static_cast<int>(d2 < 0.0625 * s2) + static_cast<int>(d2 < s2 / 9.0) +
                       static_cast<int>(d2 < 0.25 * s2) + static_cast<int>(d2 < s2 / 2.25) +
                       static_cast<int>(d2 < s2 / 1.21);
    return factors[passed];
}

}  // namespace

void collide(const SimulationState& state, Ball& a, Ball& b) {
    const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
    const ContactTest test = contactTest(ax, ay, a.radius, bx, by, b.radius);
    if (!touching(test)) {
        return;
    }
    const double dx = test.dx, dy = test.dy, d2 = test.d2, s2 = test.s2;
    // Every right-hand side below uses the values from before the first write;
    // the write order only matters when a and b are the same ball.
    const double ta = a.temperature, tb = b.temperature;
    const double f = 1.0 - state.conduction.get();
    const double ma = a.mass, mb = b.mass;
    const double avx = a.vx, avy = a.vy, bvx = b.vx, bvy = b.vy;

    b.temperature = (ta - tb) * f + tb;
    a.temperature = (tb - ta) * f + ta;
    if (HeatBudget* budget = state.heatBudget) [[unlikely]] {
        // What the pair's exchange changed of the sum, as stored: the two
        // shares cancel but for their rounding.
        budget->contacts += &a == &b ? a.temperature - ta : (a.temperature - ta) + (b.temperature - tb);
    }

    const double m = ma + mb;
    // Masses only an edited state file can bring may sum to 0 or less: the
    // exchange would divide by that, so such a pair keeps its velocities.
    if (!(m <= 0.0)) {
        a.vx = ((ma - mb) * avx) / m + ((mb + mb) * bvx) / m;
        a.vy = ((ma - mb) * avy) / m + ((mb + mb) * bvy) / m;
        b.vx = ((mb - ma) * bvx) / m + ((ma + ma) * avx) / m;
        b.vy = ((mb - ma) * bvy) / m + ((ma + ma) * avy) / m;
    }

    if (s2 > d2) {
        const double v = pushFactor(d2, s2);
        a.x = dx * v + bx;
        a.y = dy * v + by;
        b.x = (bx - ax) * v + ax;
        b.y = (by - ay) * v + ay;
    }
}

void collideSelf(const SimulationState& state, Ball& ball) {
    // collide with a and b the same: every value read before the first write
    // is the ball's own, and of each pair of writes the one to b comes last.
    // Its right-hand side equals a's with the same values, so it is formed
    // once.
    const double x = ball.x, y = ball.y;
    const ContactTest test = contactTest(x, y, ball.radius, x, y, ball.radius);
    if (!touching(test)) {
        return;
    }
    const double dx = test.dx, dy = test.dy, d2 = test.d2, s2 = test.s2;
    const double t = ball.temperature;
    const double f = 1.0 - state.conduction.get();
    const double mass = ball.mass;
    const double vx = ball.vx, vy = ball.vy;

    ball.temperature = (t - t) * f + t;
    if (HeatBudget* budget = state.heatBudget) [[unlikely]] {
        budget->contacts += ball.temperature - t;
    }

    const double m = mass + mass;
    if (!(m <= 0.0)) {
        ball.vx = ((mass - mass) * vx) / m + ((mass + mass) * vx) / m;
        ball.vy = ((mass - mass) * vy) / m + ((mass + mass) * vy) / m;
    }

    if (s2 > d2) {
        const double v = pushFactor(d2, s2);
        ball.x = dx * v + x;
        ball.y = dy * v + y;
    }
}

}  // namespace caloria
