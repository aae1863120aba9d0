// The walks' pair tests over the chain copies: two at a time and four at a
// time must find the first touching position that collide's own test finds,
// one at a time, whatever the values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "sim/contact.h"
#include "sim/search/chain_copies.h"

namespace caloria {
namespace {

using fastsearch::ChainCopies;

struct Disc {
    double x, y, r;
};

// Copies holding the discs in walk order, with the padding a wide test reads.
ChainCopies copiesOf(const std::vector<Disc>& discs) {
    ChainCopies copies;
    fastsearch::reserveCopies(copies, discs.size());
    for (size_t i = 0; i < copies.x.size(); ++i) {
        const Disc d = i < discs.size() ? discs[i] : Disc{0.0, 0.0, 0.0};
        copies.x[i] = d.x;
        copies.y[i] = d.y;
        copies.radius[i] = d.r;
        copies.reach[i] = std::fabs(d.r) * fastsearch::reachScale;
    }
    return copies;
}

// The definition: the first position from `from` on that collide would not
// find apart.
int32_t firstTouchingOneByOne(const std::vector<Disc>& discs, int32_t from, int32_t end, const Disc& ball) {
    for (int32_t m = from; m < end; ++m) {
        const Disc& d = discs[static_cast<size_t>(m)];
        if (touching(contactTest(ball.x, ball.y, ball.r, d.x, d.y, d.r))) return m;
    }
    return end;
}

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// Around a searching ball of radius 2 at (0, 0): discs apart by a little,
// touching exactly at the radius sum (3-4-5 offsets), one unit in the last
// place either side of it, overlapping, and the values only an edited file
// brings (places and radii that are not numbers or infinite, negative radii,
// squares that overflow).
const std::vector<Disc> chain = {
    {30.0, 0.0, 3.0},
    {3.0, 4.0, 3.0000000000000004},
    {3.0, 4.0, 2.9999999999999996},
    {-3.0, -4.0, 3.0},
    {50.0, 50.0, 1.0},
    {0.0, 5.0000000000000009, 3.0},
    {1.0, 1.0, 1.0},
    {nan, 0.0, 1.0},
    {40.0, 0.0, 1.0},
    {40.0, 0.0, nan},
    {inf, 0.0, 1.0},
    {-60.0, 3.0, -1.0},
    {1e200, 1e200, 1e200},
    {-1e200, 0.0, 1.0},
    {20.0, -20.0, inf},
    {0.0, -inf, 1.0},
    {25.0, 25.0, 2.0},
    {-4.0, 3.0, 3.0},
    {70.0, 0.0, 68.0},
};

const std::vector<Disc> searchingBalls = {
    {0.0, 0.0, 2.0}, {0.0, 0.0, 0.0}, {28.0, 1.0, 0.5}, {nan, 0.0, 2.0}, {0.0, 0.0, nan},
    {inf, 0.0, 2.0}, {1e200, 0.0, 1.0}, {-61.0, 3.0, 0.5}, {40.0, 0.0, 0.0}, {0.0, 0.0, -2.0},
};

TEST(ChainCopiesTests, PairedTestsFindTheFirstTouchingPosition) {
    const ChainCopies copies = copiesOf(chain);
    const int32_t n = static_cast<int32_t>(chain.size());
    for (const Disc& ball : searchingBalls) {
        for (int32_t from = 0; from <= n; ++from) {
            for (int32_t end = from; end <= n; ++end) {
                EXPECT_EQ(fastsearch::firstTouching(copies, from, end, ball.x, ball.y, ball.r),
                          firstTouchingOneByOne(chain, from, end, ball))
                    << "ball " << ball.x << "," << ball.y << " r " << ball.r << " from " << from << " to " << end;
            }
        }
    }
}

#ifdef CALORIA_WIDE_TESTS
TEST(ChainCopiesTests, WideTestsFindWhatThePairedOnesFind) {
    if (!fastsearch::wideTestsAvailable()) GTEST_SKIP() << "no AVX2 on this machine";
    const ChainCopies copies = copiesOf(chain);
    const int32_t n = static_cast<int32_t>(chain.size());
    // Padding that would touch every ball: lanes past the end must be left out.
    ChainCopies touchyPadding = copies;
    for (size_t i = chain.size(); i < touchyPadding.x.size(); ++i) touchyPadding.radius[i] = nan;
    for (const Disc& ball : searchingBalls) {
        for (int32_t from = 0; from <= n; ++from) {
            for (int32_t end = from; end <= n; ++end) {
                const int32_t expected = firstTouchingOneByOne(chain, from, end, ball);
                EXPECT_EQ(fastsearch::firstTouchingWide(copies, from, end, ball.x, ball.y, ball.r), expected)
                    << "ball " << ball.x << "," << ball.y << " r " << ball.r << " from " << from << " to " << end;
                EXPECT_EQ(fastsearch::firstTouchingWide(touchyPadding, from, end, ball.x, ball.y, ball.r), expected)
                    << "ball " << ball.x << "," << ball.y << " r " << ball.r << " from " << from << " to " << end;
            }
        }
    }
}
#endif

// The near positions of a ball, two at a time and, where the machine has
// AVX2, four at a time: the same bits.
uint64_t nearOf(const ChainCopies& copies, int32_t from, int32_t end, const Disc& ball, double drift) {
    const uint64_t near = fastsearch::nearPositions(copies, from, end, ball.x, ball.y, ball.r, drift);
#ifdef CALORIA_WIDE_TESTS
    if (fastsearch::wideTestsAvailable()) {
        EXPECT_EQ(fastsearch::nearPositionsWide(copies, from, end, ball.x, ball.y, ball.r, drift), near)
            << "ball " << ball.x << "," << ball.y << " r " << ball.r << " from " << from << " to " << end;
    }
#endif
    return near;
}

// Places the ball may drift to from (x, y) as the walk allows it (its
// rounded test of the drift): all round at the full drift, and straight
// towards the partner.
std::vector<Disc> driftedPlaces(const Disc& ball, const Disc& partner, double drift) {
    std::vector<Disc> places = {ball};
    for (int k = 0; k < 32; ++k) {
        const double angle = k * (3.141592653589793 / 16);
        places.push_back({ball.x + drift * std::cos(angle), ball.y + drift * std::sin(angle), ball.r});
    }
    const double dx = partner.x - ball.x, dy = partner.y - ball.y;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d > 0.0 && std::isfinite(d)) {
        for (double share : {1.0, 1.0 - 0x1p-52, 1.0 - 0x1p-30}) {
            places.push_back({ball.x + dx / d * drift * share, ball.y + dy / d * drift * share, ball.r});
        }
    }
    std::vector<Disc> within;
    for (const Disc& p : places) {
        const double ex = p.x - ball.x, ey = p.y - ball.y;
        if (ex * ex + ey * ey <= drift * drift) within.push_back(p);
    }
    return within;
}

TEST(ChainCopiesTests, PositionsLeftOutOfTheNearOnesAreApartFromAnywhereWithinTheDrift) {
    const ChainCopies copies = copiesOf(chain);
    const int32_t n = static_cast<int32_t>(chain.size());
    int leftOut = 0;
    for (const Disc& ball : searchingBalls) {
        // The walk asks only for balls of regular place and radius.
        if (!(fastsearch::regular(ball.x) && fastsearch::regular(ball.y) && fastsearch::regular(ball.r))) continue;
        for (double drift : {0.0, 0.5, 2.0, 25.0}) {
            for (int32_t from = 0; from <= n; ++from) {
                const uint64_t near = nearOf(copies, from, n, ball, drift);
                EXPECT_EQ(near >> (n - from), 0u) << "bits past the end";
                for (int32_t m = from; m < n; ++m) {
                    const Disc& partner = chain[static_cast<size_t>(m)];
                    const bool kept = ((near >> (m - from)) & 1) != 0;
                    const bool numbers = !std::isnan(partner.x) && !std::isnan(partner.y) && !std::isnan(partner.r);
                    if (!numbers || std::isinf(partner.r)) {
                        EXPECT_TRUE(kept) << "position " << m << " must be tested";
                    }
                    if (kept) continue;
                    ++leftOut;
                    for (const Disc& p : driftedPlaces(ball, partner, drift)) {
                        EXPECT_FALSE(touching(contactTest(p.x, p.y, p.r, partner.x, partner.y, partner.r)))
                            << "ball " << ball.x << "," << ball.y << " r " << ball.r << " drift " << drift
                            << " left out position " << m << " which it touches from " << p.x << "," << p.y;
                    }
                }
            }
        }
    }
    EXPECT_GT(leftOut, 0);
}

TEST(ChainCopiesTests, NearPositionsKeepPartnersTheDriftBringsToExactContact) {
    // A ball of radius 2 at (0, 0) that may drift by 1: partners it touches
    // exactly once drifted straight towards them (along an axis and along a
    // 3-4-5 diagonal), and ones just beyond any reach.
    struct Case {
        Disc partner;
        bool kept;
    };
    const Case cases[] = {
        {{6.0, 0.0, 3.0}, true},      {{0.0, -6.0, -3.0}, true},  {{6.0, 8.0, 7.0}, true},
        {{-0.0, 6.0, 3.0}, true},     {{6.01, 0.0, 3.0}, false},  {{6.0, 8.01, 7.0}, false},
        {{-6.0, -8.0, 6.99}, false},
    };
    std::vector<Disc> discs;
    for (const Case& c : cases) discs.push_back(c.partner);
    const ChainCopies copies = copiesOf(discs);
    const Disc ball{0.0, 0.0, 2.0};
    const uint64_t near = nearOf(copies, 0, static_cast<int32_t>(discs.size()), ball, 1.0);
    for (size_t m = 0; m < discs.size(); ++m) {
        EXPECT_EQ(((near >> m) & 1) != 0, cases[m].kept) << "position " << m;
    }
    // The axis partner is touched exactly from the drifted place (1, 0).
    EXPECT_TRUE(touching(contactTest(1.0, 0.0, 2.0, 6.0, 0.0, 3.0)));
}

TEST(ChainCopiesTests, NearPositionsCoverOneSpanAndNothingPastTheEnd) {
    // More positions than one mask holds, all touching the ball, and padding
    // that would touch it too.
    const std::vector<Disc> discs(fastsearch::nearSpan + 9, Disc{1.0, 1.0, 1.0});
    ChainCopies copies = copiesOf(discs);
    for (size_t i = discs.size(); i < copies.x.size(); ++i) copies.reach[i] = nan;
    const int32_t n = static_cast<int32_t>(discs.size());
    const Disc ball{0.0, 0.0, 1.0};
    for (int32_t from : {0, 5, 9, 10, n - 3, n}) {
        for (int32_t end : {from, from + 1, from + 2, from + 5, n}) {
            if (end > n) continue;
            const int32_t covered = std::min(end - from, fastsearch::nearSpan);
            const uint64_t expected = covered == 64 ? ~uint64_t{0} : (uint64_t{1} << covered) - 1;
            EXPECT_EQ(nearOf(copies, from, end, ball, 0.5), expected) << "from " << from << " to " << end;
        }
    }
}

}  // namespace
}  // namespace caloria
