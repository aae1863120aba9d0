#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "loop/run_state.h"
#include "sim/bins.h"
#include "sim/state.h"
#include "sim/thermal.h"

namespace caloria {
namespace {

struct RuleCase {
    double radius;
    int32_t size, rows;
};

TEST(BinSizeForRadius, RuleRows) {
    const RuleCase cases[] = {
        {0.5, 10, 60},  {1.999, 10, 60}, {2.0, 20, 30},  {4.3, 40, 15},  {5.9, 50, 12},  {6.0, 60, 10},
        {8.1, 75, 8},   {9.99, 75, 8},   {10.0, 100, 6}, {12.0, 120, 5}, {15.1, 150, 4}, {19.99, 150, 4},
        // Beyond the table: bins that still tile the room and hold the widest ball.
        {20.0, 200, 3}, {40.0, 200, 3},  {97.9, 200, 3}, {98.0, 300, 2}, {148.0, 600, 1},
        {-3.0, 10, 60},
    };
    for (const RuleCase& c : cases) {
        auto state = std::make_unique<RunState>();
        binSizeForRadius(*state, c.radius);
        EXPECT_EQ(state->binSize, c.size) << c.radius;
        EXPECT_EQ(state->binRows, c.rows) << c.radius;
        EXPECT_EQ(state->binSize * state->binRows, 600);
        EXPECT_GT(state->binSize, 2 * (c.radius + 1.0) * (c.radius >= 20.0)) << "bin narrower than the ball";
    }
    auto state = std::make_unique<RunState>();
    state->binSize = 40;
    state->binRows = 15;
    binSizeForRadius(*state, std::nan(""));
    EXPECT_EQ(state->binSize, 40);
    EXPECT_EQ(state->binRows, 15);
}

TEST(Bins, CellOfBallTruncatesTowardZero) {
    auto state = std::make_unique<RunState>();
    state->binSize = 200;
    state->binRows = 3;
    struct Case {
        double x, y;
        bool inside;
        int column, row;
    };
    const Case cases[] = {
        {0.0, 0.0, true, 3, 1},
        {600.0, 0.0, false, 0, 0},    // on the right wall line
        {-799.0, 0.0, true, 0, 1},    // less than one bin beyond the left wall
        {-800.0, 0.0, false, 0, 0},   // a whole bin beyond
        {0.0, 300.0, false, 0, 0},    // on the floor line
        {599.99, 299.99, true, 5, 2},
        {std::nan(""), 0.0, false, 0, 0},
    };
    for (const Case& c : cases) {
        Ball b;
        b.x = c.x;
        b.y = c.y;
        BinCell cell{-1, -1};
        ASSERT_EQ(binOf(*state, b, cell), c.inside) << c.x << "," << c.y;
        if (c.inside) {
            EXPECT_EQ(cell.column, c.column);
            EXPECT_EQ(cell.row, c.row);
        }
    }
}

TEST(Bins, EdgeCodeIsStrict) {
    auto state = std::make_unique<RunState>();
    state->binSize = 200;
    state->binRows = 3;
    // Bin (3, 1) spans x 0..200 and y -100..100.
    struct Case {
        double x, y, r;
        int code;
    };
    const Case cases[] = {
        {100.0, 0.0, 5.0, 0},  {5.0, 0.0, 5.0, 0},    {4.9, 0.0, 5.0, 8},     {195.1, 0.0, 5.0, 2},
        {100.0, -95.5, 5.0, 4}, {100.0, 95.5, 5.0, 1}, {1.0, 99.0, 2.0, 9},    {199.0, -99.0, 2.0, 6},
        {100.0, 0.0, 150.0, 15},
    };
    for (const Case& c : cases) {
        Ball b;
        b.x = c.x;
        b.y = c.y;
        b.radius = c.r;
        EXPECT_EQ(edgeCode(*state, b, BinCell{3, 1}), c.code) << c.x << "," << c.y;
    }
}

TEST(Bins, ChainOrderDecidesWhoIsMet) {
    auto state = std::make_unique<RunState>();
    state->binSize = 200;
    state->binRows = 3;
    auto add = [&](double x) {
        Ball* b = newBall(*state);
        b->x = x;
        b->y = 0.0;
        b->radius = 1.0;
        b->temperature = 20.0;
        b->mass = ballMass(1.0, 20.0);
        appendBall(state->balls, b);
        return b;
    };
    Ball* a = add(100.0);
    Ball* b = add(97.95);  // 2.05 left of a: not touching yet
    Ball* c = add(101.5);  // 1.5 right of a: overlapping
    rebuildBins(*state);
    // The chain holds the reverse of the list order.
    EXPECT_EQ(state->bins.heads[binIndex(3, 1)], c);
    EXPECT_EQ(c->binNext, b);
    EXPECT_EQ(b->binNext, a);
    EXPECT_EQ(a->binNext, nullptr);

    // In chain order a meets c first, is pushed left onto b (distance 1.975)
    // and then meets b; in list order it would have missed b.
    b->vy = 3.0;
    collideNeighbours(*state, *a);
    const double afterC = (100.0 - 101.5) * 1.05 + 101.5;
    EXPECT_EQ(a->x, (afterC - 97.95) * 1.01 + 97.95);
    EXPECT_DOUBLE_EQ(a->vy, 3.0);  // (2m * 3) / 2m, rounded
    EXPECT_EQ(b->vy, 0.0);
}

TEST(Bins, NeighbourTableOrder) {
    struct Case {
        int code;
        std::vector<std::pair<int, int>> offsets;
    };
    const Case cases[] = {
        {0, {}},
        {1, {{0, 1}}},
        {2, {{1, 0}}},
        {3, {{1, 0}, {1, 1}, {0, 1}}},
        {4, {{0, -1}}},
        {6, {{1, 0}, {0, -1}, {1, -1}}},
        {8, {{-1, 0}}},
        {9, {{-1, 0}, {-1, 1}, {0, 1}}},
        {12, {{-1, 0}, {-1, -1}, {0, -1}}},
        {5, {}}, {7, {}}, {10, {}}, {11, {}}, {13, {}}, {14, {}}, {15, {}},
    };
    for (const Case& c : cases) {
        const NeighbourList& list = neighbourOffsets(c.code);
        ASSERT_EQ(list.count, static_cast<int>(c.offsets.size())) << c.code;
        for (int i = 0; i < list.count; ++i) {
            EXPECT_EQ(list.offsets[i].column, c.offsets[i].first) << c.code;
            EXPECT_EQ(list.offsets[i].row, c.offsets[i].second) << c.code;
        }
    }
}

TEST(Bins, NeighbourBinsAreSearchedAndOutsideSkipped) {
    auto state = std::make_unique<RunState>();
    state->binSize = 200;
    state->binRows = 3;
    auto add = [&](double x, double y, double r) {
        Ball* b = newBall(*state);
        b->x = x;
        b->y = y;
        b->radius = r;
        b->temperature = 20.0;
        b->mass = ballMass(r, 20.0);
        appendBall(state->balls, b);
        return b;
    };
    // a in bin (3,1) crossing its left edge; b just across in bin (2,1).
    Ball* a = add(2.0, 0.0, 3.0);
    Ball* b = add(-2.0, 0.0, 3.0);
    // c in column 0 crossing the left wall line: searches its own bin only.
    Ball* c = add(-598.0, 0.0, 3.0);
    rebuildBins(*state);
    a->vx = 1.0;
    collideNeighbours(*state, *a);
    EXPECT_EQ(b->vx, 1.0) << "the left neighbour bin was not searched";
    c->vx = 5.0;
    collideNeighbours(*state, *c);
    EXPECT_EQ(c->vx, 5.0);
}

TEST(Bins, NoRowsNoContacts) {
    auto state = std::make_unique<RunState>();
    Ball* a = newBall(*state);
    a->radius = 5.0;
    a->mass = 1.0;
    appendBall(state->balls, a);
    rebuildBins(*state);
    a->vx = 1.0;
    collideNeighbours(*state, *a);
    EXPECT_EQ(a->binNext, nullptr);
}

TEST(Bins, GeometryUsable) {
    EXPECT_TRUE(binGeometryUsable(200, 3));
    EXPECT_TRUE(binGeometryUsable(10, 60));
    EXPECT_FALSE(binGeometryUsable(10, 61));
    EXPECT_FALSE(binGeometryUsable(0, 3));
    EXPECT_FALSE(binGeometryUsable(100, 3));  // leaves the lower half uncovered
    EXPECT_FALSE(binGeometryUsable(2000000000, 2));
    EXPECT_FALSE(binGeometryUsable(-200, -3));
}

}  // namespace
}  // namespace caloria
