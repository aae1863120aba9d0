#include "sim/contact.h"

#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "sim/heat_budget.h"
#include "sim/state.h"

namespace caloria {

namespace {

// GCC packs the two coordinates of the place it returns into one register
// and takes them apart again through memory, on the path that the walk's
// next test waits for; computed one by one they leave in two registers.
#if defined(__GNUC__) && !defined(__clang__)
#define CALORIA_PLACE_APART __attribute__((optimize("no-tree-slp-vectorize")))
#else
#define CALORIA_PLACE_APART
#endif

// What collide does to a touching pair, from their places as read before the
// first write; a and b may be the same ball. Returns the place written to a,
// where a then is unless a and b are the same ball.
CALORIA_ALWAYS_INLINE Centre exchangeTouching(const SimulationState& state, Ball& a, Ball& b, double ax, double ay,
                                            double bx, double by, const ContactTest& test) {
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
#ifdef __SSE2__
        // Both axes at once, each lane the scalar formula's operations in
        // its order (SSE2 rounds as the scalar kind does): the eight
        // quotients take four divisions.
        const __m128d va = _mm_set_pd(avy, avx);
        const __m128d vb = _mm_set_pd(bvy, bvx);
        const __m128d pm = _mm_set1_pd(m);
        const __m128d na = _mm_add_pd(_mm_div_pd(_mm_mul_pd(_mm_set1_pd(ma - mb), va), pm),
                                      _mm_div_pd(_mm_mul_pd(_mm_set1_pd(mb + mb), vb), pm));
        const __m128d nb = _mm_add_pd(_mm_div_pd(_mm_mul_pd(_mm_set1_pd(mb - ma), vb), pm),
                                      _mm_div_pd(_mm_mul_pd(_mm_set1_pd(ma + ma), va), pm));
        a.vx = _mm_cvtsd_f64(na);
        a.vy = _mm_cvtsd_f64(_mm_unpackhi_pd(na, na));
        b.vx = _mm_cvtsd_f64(nb);
        b.vy = _mm_cvtsd_f64(_mm_unpackhi_pd(nb, nb));
#else
        a.vx = ((ma - mb) * avx) / m + ((mb + mb) * bvx) / m;
        a.vy = ((ma - mb) * avy) / m + ((mb + mb) * bvy) / m;
        b.vx = ((mb - ma) * bvx) / m + ((ma + ma) * avx) / m;
        b.vy = ((mb - ma) * bvy) / m + ((ma + ma) * avy) / m;
#endif
    }

    if (!(s2 > d2)) return Centre{ax, ay};
    const double v = pushFactor(d2, s2);
    const Centre pushed{dx * v + bx, dy * v + by};
    a.x = pushed.x;
    a.y = pushed.y;
    b.x = (bx - ax) * v + ax;
    b.y = (by - ay) * v + ay;
    return pushed;
}

}  // namespace

// Every search meets a pair through this one compiled body (collide comes
// here too): when two operands are both not numbers, which of them the
// result carries depends on the order the compiler puts them in, so bodies
// compiled apart could give NaNs that differ in sign or payload.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline))
#endif
CALORIA_PLACE_APART Centre collideAt(const SimulationState& state, Ball& a, double ax, double ay, double aRadius, Ball& b, double bx,
                 double by, double bRadius) {
    const ContactTest test = contactTest(ax, ay, aRadius, bx, by, bRadius);
    if (!touching(test)) {
        return Centre{ax, ay};
    }
    return exchangeTouching(state, a, b, ax, ay, bx, by, test);
}

void collide(const SimulationState& state, Ball& a, Ball& b) {
    const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
    // Most pairs the chain walk meets are apart: those are told here, as
    // cheaply as before collideAt took the rest.
    if (!touching(contactTest(ax, ay, a.radius, bx, by, b.radius))) {
        return;
    }
    collideAt(state, a, ax, ay, a.radius, b, bx, by, b.radius);
}

CALORIA_PLACE_APART Centre collideSelf(const SimulationState& state, Ball& ball) {
    // collide with a and b the same: every value read before the first write
    // is the ball's own, and of each pair of writes the one to b comes last.
    // Its right-hand side equals a's with the same values, so it is formed
    // once.
    const double x = ball.x, y = ball.y;
    // At a place of finite coordinates the offset is +0 on both axes: the
    // pair touches whatever the radius, and a push, when the square of the
    // radius sum lies above 0, adds +0 * factor, a +0 (every factor is a
    // finite number above 0). Only the rest takes the contact test and the
    // factor.
    const bool finitePlace = std::isfinite(x) && std::isfinite(y);
    const ContactTest test = finitePlace ? ContactTest{0.0, 0.0, 0.0, (ball.radius + ball.radius) * (ball.radius + ball.radius)}
                                         : contactTest(x, y, ball.radius, x, y, ball.radius);
    if (!touching(test)) {
        return Centre{x, y};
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
        if (std::isfinite(mass) && std::isfinite(vx) && std::isfinite(vy)) {
            // (mass - mass) * v is then a zero of v's sign, and so is its
            // quotient by m (above 0); the other quotient has v's sign too
            // (or is the NaN of an infinite m), and adding a zero of the
            // same sign leaves it as it is.
            ball.vx = ((mass + mass) * vx) / m;
            ball.vy = ((mass + mass) * vy) / m;
        } else {
            ball.vx = ((mass - mass) * vx) / m + ((mass + mass) * vx) / m;
            ball.vy = ((mass - mass) * vy) / m + ((mass + mass) * vy) / m;
        }
    }

    if (!(s2 > d2)) return Centre{x, y};
    // The push adds +0 to a finite place, which turns a -0 into +0.
    const double v = finitePlace ? 1.0 : pushFactor(d2, s2);
    const Centre pushed{dx * v + x, dy * v + y};
    ball.x = pushed.x;
    ball.y = pushed.y;
    return pushed;
}

}  // namespace caloria
