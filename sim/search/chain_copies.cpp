// The chain copies of the fast contact search: each bin's chain as one run of
// copied places, in chain order, made at the first walk of a sweep. A search
// whose chains are short walks the copies instead of gathering from the
// index, and the sweeps in which every chain is short walk nothing else.
#include <algorithm>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define CALORIA_PAIRED_TESTS 1
#endif

#include "sim/contact.h"
#include "sim/search/fast_search_parts.h"

namespace caloria::fastsearch {

namespace {

// The first walk position from `from` on, before end, whose ball touches a
// ball of radius r at (x, y) by collide's own test; end when there is none.
// Two positions are tested at once with the same operations in the same
// order as contactTest and touching (SSE2 arithmetic rounds as the scalar
// kind does, and nothing is fused), so the answer is the same to the bit.
inline int32_t firstTouching(const ChainCopies& copies, int32_t from, int32_t end, double x, double y, double r) {
    const double* const xs = copies.x.data();
    const double* const ys = copies.y.data();
    const double* const rs = copies.radius.data();
    int32_t m = from;
#ifdef CALORIA_PAIRED_TESTS
    const __m128d px = _mm_set1_pd(x);
    const __m128d py = _mm_set1_pd(y);
    const __m128d pr = _mm_set1_pd(r);
    for (; m + 2 <= end; m += 2) {
        const __m128d dx = _mm_sub_pd(px, _mm_loadu_pd(xs + m));
        const __m128d dy = _mm_sub_pd(py, _mm_loadu_pd(ys + m));
        const __m128d d2 = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy));
        const __m128d sum = _mm_add_pd(pr, _mm_loadu_pd(rs + m));
        const __m128d s2 = _mm_mul_pd(sum, sum);
        // Not less: true for values that are not numbers, as touching says.
        const int touches = _mm_movemask_pd(_mm_cmpnlt_pd(s2, d2));
        if (touches != 0) return m + ((touches & 1) != 0 ? 0 : 1);
    }
#endif
    for (; m < end; ++m) {
        if (touching(contactTest(x, y, r, xs[m], ys[m], rs[m]))) return m;
    }
    return end;
}

}  // namespace

void reserveCopies(ChainCopies& copies, size_t count) {
    ensureSize(copies.x, count);
    ensureSize(copies.y, count);
    ensureSize(copies.radius, count);
    ensureSize(copies.item, count);
    ensureSize(copies.walkOf, count);
    ensureSize(copies.binStart, binCount + 1);
    ensureSize(copies.binFill, binCount);
}

void makeCopies(Session& s) {
    ChainCopies& copies = s.copies;
    if (copies.made) return;
    // Each bin is filled from its end, since a chain runs against list order.
    copies.binStart[0] = 0;
    for (int32_t b = 0; b < s.binsUsed; ++b) copies.binStart[b + 1] = copies.binStart[b] + s.filedInBin[b];
    std::copy(copies.binStart.begin() + 1, copies.binStart.begin() + s.binsUsed + 1, copies.binFill.begin());
    for (int32_t i = 0; i < s.count; ++i) {
        const int32_t f = s.filedOf[i];
        if (f == unfiled) continue;
        const Ball& b = *s.balls[i];
        const int32_t at = --copies.binFill[f];
        copies.x[at] = b.x;
        copies.y[at] = b.y;
        copies.radius[at] = b.radius;
        copies.item[at] = i;
        copies.walkOf[i] = at;
    }
    copies.made = true;
}

// Every copy holds its ball's present place: makeCopies copied them, each
// ball a search moves is refreshed at once, and each ball's own move is
// refreshed before the next search. Only the searching ball's own copy may
// lag, and it is never read: a ball always touches itself.
void walkShortChains(Session& s, Ball& ball, int32_t self, const SearchedBins& searched) {
    makeCopies(s);
    const SimulationState& state = *s.state;
    const ChainCopies& copies = s.copies;
    const int32_t* const binStart = copies.binStart.data();
    const double ownRadius = ball.radius;
    double x = ball.x;
    double y = ball.y;
    // The walk over positions begin..end, but for the ball's own.
    auto walk = [&](int32_t m, int32_t end) {
        for (;;) {
            m = firstTouching(copies, m, end, x, y, ownRadius);
            if (m == end) return;
            const int32_t item = copies.item[m];
            collide(state, ball, *s.balls[item]);
            refresh(s, item);
            x = ball.x;
            y = ball.y;
            ++m;
        }
    };
    // The ball meets itself where its chain holds it, whatever its copy says.
    const int32_t own = s.filedOf[self] == unfiled ? none : copies.walkOf[self];
    for (int pos = 0; pos < searched.count; ++pos) {
        const int32_t bin = searched.bins[pos];
        const int32_t begin = binStart[bin];
        const int32_t end = binStart[bin + 1];
        if (own >= begin && own < end) {
            walk(begin, own);
            collideSelf(state, ball);
            x = ball.x;
            y = ball.y;
            walk(own + 1, end);
        } else {
            walk(begin, end);
        }
    }
}

// A pair that collide would find apart it would leave as it is, so it is not
// called for one.
void walkChains(Session& s, Ball& ball, int32_t self, const SearchedBins& searched, int64_t after) {
    makeCopies(s);
    const SimulationState& state = *s.state;
    const int32_t n = s.count;
    for (int pos = 0; pos < searched.count; ++pos) {
        const int32_t bin = searched.bins[pos];
        for (int32_t m = s.copies.binStart[bin]; m < s.copies.binStart[bin + 1]; ++m) {
            const int32_t item = s.copies.item[m];
            if (walkRank(pos, item, n) <= after) continue;
            Ball& other = *s.balls[item];
            if (!touching(contactTest(ball.x, ball.y, ball.radius, other.x, other.y, other.radius))) continue;
            collide(state, ball, other);
            refresh(s, item);
            refresh(s, self);
        }
    }
}

}  // namespace caloria::fastsearch
