/*
 * Pins down what contact between two balls does to them: how far they are pushed apart, how much
 * heat passes and how their velocities change on each axis. Tests build balls with makeBall, pass
 * them to collide along with a RunState, whose conduction sets the heat flow, and compare the
 * fields afterwards. Many expected values repeat the arithmetic term by term and are compared
 * exactly, so a reordered formula that rounds differently fails. The other entry points are held
 * to a reference: collideSelf and collideAt to collide on copies of the same balls, pushFactor to
 * a version written with quotients.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "loop/run_state.h"
#include "sim/contact.h"
#include "sim/state.h"
#include "sim/thermal.h"

namespace caloria {
namespace {

// The mass follows from radius and temperature, so a test that needs another mass must overwrite
// it afterwards. Velocities keep Ball's defaults, which the expectations below take to be 0.
Ball makeBall(double x, double y, double r, double t = 20.0) {
    Ball b;
    b.x = x;
    b.y = y;
    b.radius = r;
    b.temperature = t;
    b.mass = ballMass(r, t);
    return b;
}

// Distance between two centres on the x axis, and the factor by which that offset must be
// stretched.
struct PushCase {
    double distance;
    double factor;
};

// The thresholds apply to squared distances. With a sum of 10 the square is 100 and the limits are
// 6.25, 11.1, 25, 44.4 and 82.6. Distance 6 gives 36, which is below 44.4 but not below 25, so its
// factor is 1.1; distance 9.5 gives 90.25, below none of them, which leaves 1.01.
TEST(Collide, PushApartTable) {
    // Radius sum 10; the first threshold that holds picks the factor.
    const PushCase cases[] = {{2.0, 1.85}, {3.0, 1.65}, {4.0, 1.2}, {6.0, 1.1}, {8.5, 1.05}, {9.5, 1.01}};
    auto state = std::make_unique<RunState>();
    for (const PushCase& c : cases) {
        Ball a = makeBall(c.distance, 0.0, 5.0);
        Ball b = makeBall(0.0, 0.0, 5.0);
        collide(*state, a, b);
        // Each ball is moved away from the other's old place. At distance 2 with factor 1.85, a
        // goes to 3.7 and b to -2 * 1.85 + 2 = -1.7. Using a's new place for b would give another
        // result.
        EXPECT_EQ(a.x, c.distance * c.factor + 0.0) << c.distance;
        EXPECT_EQ(b.x, (0.0 - c.distance) * c.factor + c.distance) << c.distance;
        EXPECT_EQ(a.y, 0.0);
    }
}

// A distance exactly equal to the radius sum counts as contact: heat and velocity are exchanged,
// but neither centre moves.
TEST(Collide, TouchingExchangesWithoutPush) {
    auto state = std::make_unique<RunState>();
    Ball a = makeBall(10.0, 0.0, 5.0, 30.0);
    Ball b = makeBall(0.0, 0.0, 5.0, 20.0);
    a.vx = 3.0;
    b.vx = -1.0;
    b.vy = 2.0;
    // Conduction is the part of the temperature difference that stays, so 1 - 0.99013 = 0.00987 of
    // it crosses. From 30 and 20 degrees the balls go to about 29.9013 and 20.0987.
    const double f = 1.0 - 0.99013;
    // Taken before the call, because collide overwrites the temperatures and both expected values
    // need the old ones.
    const double ta = a.temperature, tb = b.temperature;
    const double ma = a.mass, mb = b.mass, m = ma + mb;
    collide(*state, a, b);
    EXPECT_EQ(a.x, 10.0);
    EXPECT_EQ(b.x, 0.0);
    EXPECT_EQ(b.temperature, (ta - tb) * f + tb);
    EXPECT_EQ(a.temperature, (tb - ta) * f + ta);
    // Each quotient is formed on its own, then the two are added.
    EXPECT_EQ(a.vx, ((ma - mb) * 3.0) / m + ((mb + mb) * -1.0) / m);
    EXPECT_EQ(b.vx, ((mb - ma) * -1.0) / m + ((ma + ma) * 3.0) / m);
    EXPECT_EQ(a.vy, ((mb + mb) * 2.0) / m + ((ma - mb) * 0.0) / m);
    // The term for a's share is left out because a.vy was 0 and adds nothing.
    EXPECT_EQ(b.vy, ((mb - ma) * 2.0) / m);
}

// With equal masses the difference term vanishes and the other quotient is 1, so the balls trade
// vx and vy outright. The slanted offset (3, 4) shows that the direction between the centres plays
// no part in the exchange.
TEST(Collide, EqualMassesSwapPerAxis) {
    auto state = std::make_unique<RunState>();
    Ball a = makeBall(3.0, 4.0, 5.0);
    Ball b = makeBall(0.0, 0.0, 5.0);
    a.vx = 3.0;
    a.vy = 0.0;
    b.vx = -1.0;
    b.vy = 2.0;
    collide(*state, a, b);
    EXPECT_DOUBLE_EQ(a.vx, -1.0);
    EXPECT_DOUBLE_EQ(a.vy, 2.0);
    EXPECT_DOUBLE_EQ(b.vx, 3.0);
    EXPECT_DOUBLE_EQ(b.vy, 0.0);
}

// The centres are 0.0001 further apart than the radius sum. Comparing whole balls byte by byte
// also catches a change to a field that no separate check names.
TEST(Collide, ApartChangesNothing) {
    auto state = std::make_unique<RunState>();
    Ball a = makeBall(10.0001, 0.0, 5.0, 30.0);
    Ball b = makeBall(0.0, 0.0, 5.0, 20.0);
    a.vx = 1.0;
    const Ball a0 = a, b0 = b;
    collide(*state, a, b);
    EXPECT_EQ(std::memcmp(&a, &a0, sizeof a), 0);
    EXPECT_EQ(std::memcmp(&b, &b0, sizeof b), 0);
}

// A ball at distance 0 from itself gets the strongest factor, but the offset it multiplies is 0,
// and so is the temperature difference. Only the velocity goes through arithmetic that could
// round.
TEST(Collide, SelfContactKeepsPlaceAndTemperature) {
    auto state = std::make_unique<RunState>();
    Ball a = makeBall(12.5, -7.25, 3.0, 27.0);
    a.vx = 0.1;
    a.vy = -1.7;
    const double m = a.mass;
    collide(*state, a, a);
    EXPECT_EQ(a.x, 12.5);
    EXPECT_EQ(a.y, -7.25);
    EXPECT_EQ(a.temperature, 27.0);
    // The last write wins: b's formula with the old values.
    EXPECT_EQ(a.vx, ((m - m) * 0.1) / (m + m) + ((m + m) * 0.1) / (m + m));
    EXPECT_EQ(a.vy, ((m - m) * -1.7) / (m + m) + ((m + m) * -1.7) / (m + m));
}

TEST(Collide, SelfMatchesCollideOfTheBallWithItselfToTheBit) {
    // Ordinary balls, velocities whose halving and doubling round, and the
    // values only an edited file brings: -0, infinities, NaN, masses of 0 and
    // below, a radius that is not a number.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x, y, r, t, m, vx, vy;
    };
    const Case cases[] = {
        {12.5, -7.25, 3.0, 27.0, 0.0339, 0.1, -1.7},
        {-0.0, 0.0, 4.3, 35.5, 0.4, 1e-300, -3.0000000000000004},
        {1e300, -1e300, 8.1, 10.0, 0.7, 0.3, 0.7},
        {inf, 5.0, 2.0, 20.0, 0.1, 1.0, 1.0},
        {5.0, nan, 2.0, 20.0, 0.1, 1.0, 1.0},
        {5.0, 5.0, nan, 20.0, 0.1, 1.0, 1.0},
        {5.0, 5.0, 2.0, inf, 0.1, 1.0, 1.0},
        {5.0, 5.0, 2.0, 20.0, 0.0, 1.0, 1.0},
        {5.0, 5.0, 2.0, 20.0, -0.5, 1.0, 1.0},
        {5.0, 5.0, 2.0, 20.0, inf, 1.0, 1.0},
        {5.0, 5.0, 2.0, 20.0, 1e-320, 7.0, -7.0},
        {5.0, 5.0, 0.0, 20.0, 0.1, inf, nan},
        // A finite place takes the shortcut that skips the push factor: -0
        // on either axis, radii of -0, below 0, whose square is subnormal,
        // underflows to 0 or overflows, and an infinite radius; places that
        // are not finite take the factor.
        {-0.0, -0.0, 3.0, 20.0, 0.1, 1.0, 1.0},
        {7.0, -0.0, 3.0, 20.0, 0.1, 1.0, 1.0},
        {-0.0, 2.0, -0.0, 20.0, 0.1, 1.0, 1.0},
        {-0.0, -0.0, -2.5, 20.0, 0.1, 1.0, 1.0},
        {-0.0, 1.0, 1e-162, 20.0, 0.1, 1.0, 1.0},
        {-0.0, 1.0, 1e-170, 20.0, 0.1, 1.0, 1.0},
        {-0.0, -0.0, 1e200, 20.0, 0.1, 1.0, 1.0},
        {-0.0, 3.0, inf, 20.0, 0.1, 1.0, 1.0},
        {-inf, -0.0, 2.0, 20.0, 0.1, 1.0, 1.0},
        {nan, -0.0, 2.0, 20.0, 0.1, 1.0, 1.0},
    };
    // A conduction of 1 lets no heat pass, 1.5 makes the share negative (-0.5), and NaN must
    // spread through both versions alike.
    for (double conduction : {0.9901, 1.0, 1.5, nan}) {
        auto state = std::make_unique<RunState>();
        state->conduction = conduction;
        for (const Case& c : cases) {
            Ball a = makeBall(c.x, c.y, c.r, c.t);
            a.mass = c.m;
            a.vx = c.vx;
            a.vy = c.vy;
            // Copied before collide changes a, so both versions start from the same bytes.
            Ball b = a;
            collide(*state, a, a);
            const Centre at = collideSelf(*state, b);
            // Bytes are compared because == would call equal NaNs different and would let -0 pass
            // for 0.
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << c.x << " " << c.y << " " << c.r << " " << c.m;
            // What it returns is where it left the ball.
            EXPECT_EQ(std::memcmp(&at.x, &b.x, sizeof at.x), 0) << c.x << " " << c.y << " " << c.r;
            EXPECT_EQ(std::memcmp(&at.y, &b.y, sizeof at.y), 0) << c.x << " " << c.y << " " << c.r;
        }
    }
}

// The velocity formulas divide by the mass sum, here 1 + -1 = 0, so that step must be left out
// while the others still run. Distance 4 against a sum of 10 has factor 1.2, which takes a.x to
// 4.8.
TEST(Collide, MassesSummingToZeroKeepVelocities) {
    auto state = std::make_unique<RunState>();
    Ball a = makeBall(4.0, 0.0, 5.0, 30.0);
    Ball b = makeBall(0.0, 0.0, 5.0, 20.0);
    a.mass = 1.0;
    b.mass = -1.0;
    a.vx = 2.0;
    b.vx = -2.0;
    collide(*state, a, b);
    EXPECT_EQ(a.vx, 2.0);
    EXPECT_EQ(b.vx, -2.0);
    EXPECT_NE(a.temperature, 30.0);  // heat still flows
    EXPECT_GT(a.x, 4.0);             // and the pair is still pushed apart
}

// The share that crosses is 1 - 1 = 0, so both temperatures come back exactly even though the
// balls overlap deeply.
TEST(Collide, ConductionOneKeepsTemperatures) {
    auto state = std::make_unique<RunState>();
    state->conduction = 1.0;
    Ball a = makeBall(1.0, 0.0, 5.0, 30.0);
    Ball b = makeBall(0.0, 0.0, 5.0, 20.0);
    collide(*state, a, b);
    EXPECT_EQ(a.temperature, 30.0);
    EXPECT_EQ(b.temperature, 20.0);
}

// The push factor as the thresholds' quotients give it, each test counted.
double pushFactorByDivision(double d2, double s2) {
    // Ordered from weakest to strongest push, so the number of thresholds met is the index.
    static constexpr double factors[6] = {1.01, 1.05, 1.1, 1.2, 1.65, 1.85};
    // The limits are nested, so counting them finds the tightest one that holds. For d2 = 36 and
    // s2 = 100 only the last two tests are true, which gives index 2 and factor 1.1. A NaN fails
    // every test and gets 1.01.
    return factors[static_cast<int>(d2 < 0.0625 * s2) + static_cast<int>(d2 < s2 / 9.0) +
                   static_cast<int>(d2 < 0.25 * s2) + static_cast<int>(d2 < s2 / 2.25) +
                   static_cast<int>(d2 < s2 / 1.21)];
}

TEST(PushFactor, AgreesWithTheQuotientsAtAndAroundEveryThreshold) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double tiny = std::numeric_limits<double>::denorm_min();
    // Radius sums of the populations, sums whose square rounds, and the
    // edges of the range decided by products, both sides.
    std::vector<double> sums = {0.0, 2.0, 2.2, 3.0, 5.0, 10.0, 17.9, 18.2, 0.1 + 0.2, 1e-5, 1e150};
    std::vector<double> squares = {0x1p-968, std::nextafter(0x1p-968, 0.0), 0x1p1000, std::nextafter(0x1p1000, inf),
                                   1e-310, tiny, 1e308, inf, nan};
    // The fixed seed makes a failing pair come up again on the next run.
    std::mt19937_64 random(20261216);
    std::uniform_real_distribution<double> radius(1.0, 9.1);
    for (int i = 0; i < 200; ++i) sums.push_back(radius(random) + radius(random));
    for (double s : sums) squares.push_back(s * s);
    for (double s2 : squares) {
        std::vector<double> d2s = {0.0, -0.0, tiny, nan, inf, s2, 2.0 * s2};
        // Written with the same expressions as the reference, so each value sits exactly where its
        // rounded comparison flips. The last entry, s2 itself, is the edge of contact and not a
        // change of factor.
        for (double threshold : {0.0625 * s2, s2 / 9.0, 0.25 * s2, s2 / 2.25, s2 / 1.21, s2}) {
            double below = threshold, above = threshold;
            d2s.push_back(threshold);
            // The four nearest doubles on either side, where a product and a quotient that round
            // differently would disagree.
            for (int ulp = 0; ulp < 4; ++ulp) {
                below = std::nextafter(below, -inf);
                above = std::nextafter(above, inf);
                d2s.push_back(below);
                d2s.push_back(above);
            }
            // Wider relative steps beyond those neighbours: around a threshold of 25, the last one
            // tries 24.75 and 25.25.
            for (double k : {0x1p-51, 0x1p-50, 0x1p-49, 0x1p-45, 1e-9, 0.01}) {
                d2s.push_back(threshold * (1.0 - k));
                d2s.push_back(threshold * (1.0 + k));
            }
        }
        for (double d2 : d2s) {
            const double expected = pushFactorByDivision(d2, s2);
            EXPECT_EQ(pushFactor(d2, s2), expected) << std::hexfloat << "d2 " << d2 << " s2 " << s2;
        }
    }
    // Offsets of a pair from random places, as the room brings them.
    std::uniform_real_distribution<double> offset(-20.0, 20.0);
    for (int i = 0; i < 200000; ++i) {
        const double dx = offset(random), dy = offset(random);
        const double s = radius(random) + radius(random);
        const double d2 = dx * dx + dy * dy, s2 = s * s;
        // ASSERT ends the test at the first mismatch instead of reporting up to 200000 of them;
        // hexfloat prints the operands exactly, so they can be pasted back in.
        ASSERT_EQ(pushFactor(d2, s2), pushFactorByDivision(d2, s2)) << std::hexfloat << "d2 " << d2 << " s2 " << s2;
    }
}

TEST(Collide, AtGivenPlacesMatchesCollideToTheBit) {
    // Pairs apart, touching exactly at the radius sum, overlapping at each
    // push level, and the values only an edited file brings.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double ax, ay, ar, bx, by, br;
    };
    // With a radius sum of 10, the rows from 9.5 down to 2.0 pass through the six factors from
    // 1.01 to 1.85. Coincident centres follow, then signed zeros, huge offsets and values that are
    // not finite.
    const Case cases[] = {
        {3.0, 4.0, 2.0, 0.0, 0.0, 3.0},          // d2 = s2 = 25
        {3.0, 4.0, 2.0, 0.0, 0.0, 2.9999999999999996},
        {10.0001, 0.0, 5.0, 0.0, 0.0, 5.0},
        {9.5, 0.0, 5.0, 0.0, 0.0, 5.0},
        {8.5, 0.5, 5.0, 0.0, 0.0, 5.0},
        {6.0, -1.0, 5.0, 0.0, 0.0, 5.0},
        {4.0, 0.0, 5.0, 0.0, 0.0, 5.0},
        {3.0, 0.0, 5.0, 0.0, 0.0, 5.0},
        {2.0, 0.0, 5.0, 0.0, 0.0, 5.0},
        {1.0, 1.0, 5.0, 1.0, 1.0, 5.0},
        {-0.0, 0.0, 4.3, 0.0, -0.0, 7.2},
        {1e300, -1e300, 8.1, -1e300, 1e300, 8.1},
        {inf, 5.0, 2.0, 4.0, 5.0, 2.0},
        {5.0, nan, 2.0, 4.0, 5.0, 2.0},
        {5.0, 5.0, nan, 4.0, 5.0, 2.0},
        {5.0, 5.0, inf, 400.0, 5.0, 2.0},
        {5.0, 5.0, -3.0, 4.0, 5.0, 2.0},
    };
    auto state = std::make_unique<RunState>();
    for (const Case& c : cases) {
        // Each pair runs in both orders, because the two arguments have different roles: the
        // returned centre belongs to the first. The swap takes the temperatures along, but the
        // velocities are set after it.
        for (bool swapped : {false, true}) {
            Ball a = makeBall(c.ax, c.ay, c.ar, 30.0);
            Ball b = makeBall(c.bx, c.by, c.br, 20.0);
            if (swapped) std::swap(a, b);
            a.vx = 1.5;
            b.vy = -0.25;
            Ball a2 = a, b2 = b;
            collide(*state, a, b);
            // The places and radii passed in are the balls' own current values; the match with
            // collide is tested only under that condition.
            const Centre now = collideAt(*state, a2, a2.x, a2.y, a2.radius, b2, b2.x, b2.y, b2.radius);
            EXPECT_EQ(std::memcmp(&a, &a2, sizeof a), 0) << c.ax << " " << c.ay << " " << c.ar << " " << swapped;
            EXPECT_EQ(std::memcmp(&b, &b2, sizeof b), 0) << c.ax << " " << c.ay << " " << c.ar << " " << swapped;
            EXPECT_EQ(std::memcmp(&now.x, &a.x, sizeof now.x), 0);
            EXPECT_EQ(std::memcmp(&now.y, &a.y, sizeof now.y), 0);
        }
    }
}

}  // namespace
}  // namespace caloria
