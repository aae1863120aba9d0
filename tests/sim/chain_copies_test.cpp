// The walks' pair tests over the chain copies: two at a time and four at a
// time must find the first touching position that collide's own test finds,
// one at a time, whatever the values.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace caloria
