#pragma once
// The chain copies: each bin's chain as one run of copied places, in chain
// order, made at the first walk of a sweep. A search whose chains are short
// walks the copies instead of gathering from the index, and the sweeps in
// which every chain is short walk nothing else.
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <span>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define CALORIA_PAIRED_TESTS 1
#endif
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define CALORIA_WIDE_TESTS 1
#endif

#include "sim/contact.h"
#include "sim/search/buffer.h"
#include "sim/search/grid_cells.h"
#include "sim/state.h"

namespace caloria::fastsearch {

// Positions a wide test reads at once.
constexpr int32_t wideLanes = 4;
// The positions a walk tests at once for being near: one bit each.
constexpr int32_t nearSpan = 64;
// The columns of places and radii keep this many written values past the
// last ball's, so that a test starting near the end, or at it, reads written
// memory (a wide test of near positions reads a whole span); what it reads
// there it leaves out.
constexpr int32_t copyPadding = nearSpan;

// Each bin's chain in chain order (the reverse of list order), as columns of
// the balls' present places: the ball at walk position m lies at x[m], y[m],
// with radius[m] (reach[m] is |radius[m]| * reachScale, what a test of near
// positions adds), and is item[m] at ball[m]; bin b holds positions binStart[b] to
// binStart[b + 1]; walkOf gives an item's position. A walk reads its chains
// from these runs of memory instead of from each ball, two or four balls at a
// time. Made at the first walk of a sweep, which the sweeps of long chains
// never need.
struct ChainCopies {
    bool made = false;
    Buffer<int32_t> binStart;
    Buffer<int32_t> binFill;
    Buffer<double> x;
    Buffer<double> y;
    Buffer<double> radius;
    Buffer<double> reach;  // |radius| * reachScale
    Buffer<int32_t> item;
    Buffer<Ball*> ball;  // kept beside item: a walk finds the ball without a read more
    Buffer<int32_t> walkOf;
};

// Room for count balls, so that no sweep of that many allocates.
void reserveCopies(ChainCopies& copies, size_t count);

// Makes the copies of the balls (by item) filed in bins (filedOf, unfiled for
// none), with filedInBin[b] of them in bin b below binsUsed, unless made.
void makeCopies(ChainCopies& copies, std::span<Ball* const> balls, std::span<const int32_t> filedOf,
                std::span<const int32_t> filedInBin);

// A filed ball's copy follows it to where it is now.
inline void moveCopy(ChainCopies& copies, int32_t item, double x, double y) {
    const int32_t at = copies.walkOf[item];
    copies.x[at] = x;
    copies.y[at] = y;
}

#ifdef CALORIA_PAIRED_TESTS
// The squared distances from (px, py) of positions m and m + 1, each as
// contactTest rounds it: dx * dx + dy * dy, the offsets taken from the
// searching ball.
inline __m128d squaredOffsets(__m128d px, __m128d py, const double* xs, const double* ys, int32_t m) {
    const __m128d dx = _mm_sub_pd(px, _mm_loadu_pd(xs + m));
    const __m128d dy = _mm_sub_pd(py, _mm_loadu_pd(ys + m));
    return _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy));
}
#endif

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
        const __m128d d2 = squaredOffsets(px, py, xs, ys, m);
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

// What a test of near positions adds to the partner's reach[m] for a ball of
// radius r that may drift (see nearPositions).
inline double nearBase(double r, double drift) { return (std::fabs(r) + drift) * reachScale + reachSlack; }

// Bit k for position from + k, for positions before end and k below
// nearSpan, unless its ball lies apart, by collide's own test, from a ball
// of radius r anywhere within drift of (x, y): the walk then need not test
// it while the searching ball stays there. Set for values that are not
// numbers. (x, y), r and drift lie within regularLimit; the partners' values
// may be anything.
//
// Why a position left out is apart. Let R = |r| + |rq| (rq the partner's
// radius) and d0 the partner's distance from (x, y); the position is left
// out when reach * reach < d0^2 as rounded, reach = reach[m] + nearBase(r,
// drift) as rounded, which lies within a few units in the last place (a
// factor 1 +- 2^-50) of (R + drift) * (1 + 2^-40) + reachSlack. So d0 >
// (R + drift)(1 + 2^-41) + reachSlack / 2. From a place within drift of (x,
// y) (the walk's test of the drift, rounded, vouches for drift(1 + 2^-50)),
// the distance d is then above R(1 + 2^-41) + reachSlack / 4, while collide's
// own test rounds s^2 (s = r + rq, |s| <= R) and d^2 by a factor 1 +- 2^-51
// at most (and by far less than reachSlack^2 where it underflows): it finds
// s2 < d2, apart. A reach that overflows, or one that is not a number, keeps
// every position; a d0^2 that overflows leaves only positions out that lie
// farther than any finite reach, which a drift within regularLimit cannot
// bring near.
inline uint64_t nearPositions(const ChainCopies& copies, int32_t from, int32_t end, double x, double y, double r,
                              double drift) {
    const double* const xs = copies.x.data();
    const double* const ys = copies.y.data();
    const double* const reaches = copies.reach.data();
    const double base = nearBase(r, drift);
    const int32_t stop = end - from < nearSpan ? end : from + nearSpan;
    uint64_t near = 0;
    int32_t m = from;
#ifdef CALORIA_PAIRED_TESTS
    const __m128d px = _mm_set1_pd(x);
    const __m128d py = _mm_set1_pd(y);
    const __m128d pb = _mm_set1_pd(base);
    for (; m + 2 <= stop; m += 2) {
        const __m128d d2 = squaredOffsets(px, py, xs, ys, m);
        const __m128d reach = _mm_add_pd(_mm_loadu_pd(reaches + m), pb);
        // Not less: set for values that are not numbers.
        const int within = _mm_movemask_pd(_mm_cmpnlt_pd(_mm_mul_pd(reach, reach), d2));
        near |= static_cast<uint64_t>(within) << (m - from);
    }
#endif
    for (; m < stop; ++m) {
        const double dx = x - xs[m];
        const double dy = y - ys[m];
        const double reach = reaches[m] + base;
        if (!(reach * reach < dx * dx + dy * dy)) near |= uint64_t{1} << (m - from);
    }
    return near;
}

// Whether this machine runs firstTouchingWide: it has AVX2 and its system
// keeps the wide registers.
bool wideTestsAvailable();

#ifdef CALORIA_WIDE_TESTS
// squaredOffsets, for positions m to m + 3.
__attribute__((target("avx2"))) inline __m256d squaredOffsetsWide(__m256d px, __m256d py, const double* xs,
                                                                  const double* ys, int32_t m) {
    const __m256d dx = _mm256_sub_pd(px, _mm256_loadu_pd(xs + m));
    const __m256d dy = _mm256_sub_pd(py, _mm256_loadu_pd(ys + m));
    return _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
}

// firstTouching, four positions at once, for machines with AVX2 (only a
// function compiled for AVX2 inlines it). The same operations in the same
// order, each rounded as the scalar one is, and none fused (FMA is not
// asked for), so the answer is the same to the bit. The last group may reach
// past end into the written padding or the next bin: those lanes are
// dropped.
__attribute__((target("avx2"))) inline int32_t firstTouchingWide(const ChainCopies& copies, int32_t from, int32_t end,
                                                                 double x, double y, double r) {
    const double* const xs = copies.x.data();
    const double* const ys = copies.y.data();
    const double* const rs = copies.radius.data();
    const __m256d px = _mm256_set1_pd(x);
    const __m256d py = _mm256_set1_pd(y);
    const __m256d pr = _mm256_set1_pd(r);
    for (int32_t m = from; m < end; m += wideLanes) {
        const __m256d d2 = squaredOffsetsWide(px, py, xs, ys, m);
        const __m256d sum = _mm256_add_pd(pr, _mm256_loadu_pd(rs + m));
        const __m256d s2 = _mm256_mul_pd(sum, sum);
        // Not less, unordered included: true for values that are not
        // numbers, as touching says.
        int touches = _mm256_movemask_pd(_mm256_cmp_pd(s2, d2, _CMP_NLT_UQ));
        const int32_t live = end - m;
        if (live < wideLanes) touches &= (1 << live) - 1;
        if (touches != 0) return m + __builtin_ctz(static_cast<unsigned>(touches));
    }
    return end;
}

// nearPositions, four positions at once (only a function compiled for AVX2
// inlines it). It tests a whole span whatever the positions left, into the
// written padding or the next bins, and drops those lanes: a loop of one
// length is predicted, where its end would be mispredicted once a bin.
__attribute__((target("avx2"))) inline uint64_t nearPositionsWide(const ChainCopies& copies, int32_t from, int32_t end,
                                                                   double x, double y, double r, double drift) {
    const double* const xs = copies.x.data();
    const double* const ys = copies.y.data();
    const double* const reaches = copies.reach.data();
    const int32_t stop = end - from < nearSpan ? end : from + nearSpan;
    const __m256d px = _mm256_set1_pd(x);
    const __m256d py = _mm256_set1_pd(y);
    const __m256d pb = _mm256_set1_pd(nearBase(r, drift));
    uint64_t near = 0;
    for (int32_t k = 0; k < nearSpan; k += wideLanes) {
        const int32_t m = from + k;
        const __m256d d2 = squaredOffsetsWide(px, py, xs, ys, m);
        const __m256d reach = _mm256_add_pd(_mm256_loadu_pd(reaches + m), pb);
        const int within = _mm256_movemask_pd(_mm256_cmp_pd(_mm256_mul_pd(reach, reach), d2, _CMP_NLT_UQ));
        near |= static_cast<uint64_t>(within) << k;
    }
    const int32_t live = stop - from;
    return live == nearSpan ? near : near & ((uint64_t{1} << live) - 1);
}
#endif

}  // namespace caloria::fastsearch
