#pragma once

// Inlined wherever a caller's speed hangs on it (GCC and Clang).
#if defined(__GNUC__) || defined(__clang__)
#define CALORIA_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define CALORIA_ALWAYS_INLINE inline
#endif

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

// Whether d2 < s2 / c, for s2 from 2^-968 to 2^1000 and c a divisor from 1 to
// 16, can be told from the product d2 * c, which costs a fraction of the
// division. With u = 2^-53 the rounding of each product and quotient is
// within a factor 1 +- u, and pushLow and pushHigh (below) lie 2^-50 = 8u
// below and above s2 before their own rounding. If d2 * c, rounded, falls
// below pushLow, then d2 < (s2 / c)(1 - 8u)(1 + u) / (1 - u) <= (s2 / c)(1 -
// u), which is at most s2 / c rounded: the test holds. Above pushHigh,
// likewise, d2 > (s2 / c)(1 + u), at least the rounded quotient: it fails. A
// product that underflows lies far below pushLow, one that overflows far
// above pushHigh. Only a d2 within a few units in the last place of s2 / c,
// or one that is not a number, lies in neither, and takes the division.
constexpr double pushProductsFrom = 0x1p-968;
constexpr double pushProductsUpTo = 0x1p1000;

// The factor by which collide pushes an overlapping pair apart, from the
// square of their distance d2 and of their radius sum s2: 1.85, 1.65, 1.2,
// 1.1 or 1.05 by the first of d2 < 0.0625 * s2, d2 < s2 / 9, d2 < 0.25 * s2,
// d2 < s2 / 2.25 and d2 < s2 / 1.21 that holds (each threshold rounded as
// written), 1.01 when none does.
//
// The thresholds grow from the first to the last (for any s2 of 0 or more;
// for a value that is not a number every test fails). So a d2 below one lies
// below all the later ones, and the number of tests it passes names the
// first it passes, as a chain of ifs would. Counted without branches: which
// one holds changes from pair to pair and cannot be predicted.
CALORIA_ALWAYS_INLINE double pushFactor(double d2, double s2) {
    static constexpr double factors[6] = {1.01, 1.05, 1.1, 1.2, 1.65, 1.85};
    const int products = static_cast<int>(d2 < 0.0625 * s2) + static_cast<int>(d2 < 0.25 * s2);
    if (s2 >= pushProductsFrom && s2 <= pushProductsUpTo) {
        const double pushLow = s2 * (1.0 - 0x1p-50);
        const double pushHigh = s2 * (1.0 + 0x1p-50);
        const double p1 = d2 * 9.0, p2 = d2 * 2.25, p3 = d2 * 1.21;
        const int below = static_cast<int>(p1 < pushLow) + static_cast<int>(p2 < pushLow) +
                          static_cast<int>(p3 < pushLow);
        const int above = static_cast<int>(p1 > pushHigh) + static_cast<int>(p2 > pushHigh) +
                          static_cast<int>(p3 > pushHigh);
        if (below + above == 3) return factors[products + below];
    }
    const int quotients = static_cast<int>(d2 < s2 / 9.0) + static_cast<int>(d2 < s2 / 2.25) +
                          static_cast<int>(d2 < s2 / 1.21);
    return factors[products + quotients];
}

// Where a ball's centre lies.
struct Centre {
    double x;
    double y;
};

// Two touching balls share heat, exchange velocities per axis and, when they
// overlap, are pushed apart. a and b may be the same ball.
void collide(const SimulationState& state, Ball& a, Ball& b);

// collide(state, a, b), to the last bit, given the balls' places and radii
// as values that equal theirs to the bit; returns the place it leaves a at
// (unless a and b are the same ball, whose place is then b's share). A search
// that keeps copies of the places passes them, so that a's new place, which
// its next test waits for, is held up neither by the read of a partner lying
// elsewhere in memory nor by reading a back.
Centre collideAt(const SimulationState& state, Ball& a, double ax, double ay, double aRadius, Ball& b, double bx,
                 double by, double bRadius);

// collide(state, ball, ball), to the last bit, without the work whose results
// the second half of the writes overwrites: a ball meeting itself keeps its
// place and temperature unless they are not numbers, but its velocity can
// change in the last bit. Returns the ball's centre after it.
Centre collideSelf(const SimulationState& state, Ball& ball);

}  // namespace caloria
