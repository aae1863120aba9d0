#pragma once

namespace caloria {

struct Ball;
struct SimulationState;

// The contact test of a pair as collide makes it: the offset of a's centre
// from b's, its square and the square of the radius sum. No square root is
// taken. Every search that leaves out a pair uses this test, operation for
// operation, so that it leaves out exactly the pairs collide would leave
// unchanged.
struct ContactTest {
    double dx;
    double dy;
    double d2;
    double s2;
};

inline ContactTest contactTest(double ax, double ay, double aRadius, double bx, double by, double bRadius) {
    const double dx = ax - bx;
    const double dy = ay - by;
    const double d2 = dx * dx + dy * dy;
    const double s = aRadius + bRadius;
    return ContactTest{dx, dy, d2, s * s};
}

// Touching (d2 equal to s2) counts as contact; so do values that are not
// numbers, which collide goes on with.
inline bool touching(const ContactTest& test) { return !(test.s2 < test.d2); }

// Two touching balls share heat, exchange velocities per axis and, when they
// overlap, are pushed apart. a and b may be the same ball.
void collide(const SimulationState& state, Ball& a, Ball& b);

// collide(state, ball, ball), to the last bit, without the work whose results
// the second half of the writes overwrites: a ball meeting itself keeps its
// place and temperature unless they are not numbers, but its velocity can
// change in the last bit.
void collideSelf(const SimulationState& state, Ball& ball);

}  // namespace caloria
