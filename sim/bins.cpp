#include "sim/bins.h"

#include <atomic>
#include <cmath>
#include <cstdint>

#include "sim/contact.h"
#include "sim/state.h"

namespace caloria {

bool binOf(const SimulationState& state, const Ball& ball, BinCell& cell) {
    const double size = static_cast<double>(state.binSize);
    const double qx = (ball.x + state.halfWidth) / size;
    const double qy = (ball.y + state.halfHeight) / size;
    // Decided on the quotients before converting: truncation toward zero puts
    // anything above -1 into column or row 0; NaN fails every test.
    if (!(qx > -1.0 && qx < static_cast<double>(2 * state.binRows))) return false;
    if (!(qy > -1.0 && qy < static_cast<double>(state.binRows))) return false;
    cell.column = static_cast<int32_t>(qx);
    cell.row = static_cast<int32_t>(qy);
    return true;
}

int edgeCode(const SimulationState& state, const Ball& ball, BinCell cell) {
    // Edges: integer products, then converted, then the half extent subtracted.
    const int32_t size = state.binSize;
    const double left = static_cast<double>(size * cell.column) - state.halfWidth;
    const double right = static_cast<double>(size * (cell.column + 1)) - state.halfWidth;
    const double upper = static_cast<double>(size * cell.row) - state.halfHeight;
    const double lower = static_cast<double>(size * (cell.row + 1)) - state.halfHeight;
    int code = 0;
    if (left > ball.x - ball.radius) code += 8;
    if (upper > ball.y - ball.radius) code += 4;
    if (ball.x + ball.radius > right) code += 2;
    if (ball.y + ball.radius > lower) code += 1;
    return code;
}

const NeighbourList& neighbourOffsets(int code) {
    // The diagonal comes second in codes 3, 9 and 12 but last in code 6.
    static const NeighbourList table[16] = {
        {0, {}},                                   // 0
        {1, {{0, 1}}},                             // 1 lower
        {1, {{1, 0}}},                             // 2 right
        {3, {{1, 0}, {1, 1}, {0, 1}}},             // 3 right, lower
        {1, {{0, -1}}},                            // 4 upper
        {0, {}},                                   // 5
        {3, {{1, 0}, {0, -1}, {1, -1}}},           // 6 upper, right
        {0, {}},                                   // 7
        {1, {{-1, 0}}},                            // 8 left
        {3, {{-1, 0}, {-1, 1}, {0, 1}}},           // 9 left, lower
        {0, {}},                                   // 10
        {0, {}},                                   // 11
        {3, {{-1, 0}, {-1, -1}, {0, -1}}},         // 12 left, upper
        {0, {}},                                   // 13
        {0, {}},                                   // 14
        {0, {}},                                   // 15
    };
    return table[code & 15];
}

bool searchedBins(const SimulationState& state, const Ball& ball, SearchedBins& searched) {
    BinCell cell;
    searched.count = 0;
    if (!binOf(state, ball, cell)) return false;
    searched.bins[searched.count++] = binIndex(cell.column, cell.row);
    const NeighbourList& list = neighbourOffsets(edgeCode(state, ball, cell));
    const int32_t columns = 2 * state.binRows;
    for (int i = 0; i < list.count; ++i) {
        const int32_t c = cell.column + list.offsets[i].column;
        const int32_t r = cell.row + list.offsets[i].row;
        if (c < 0 || c >= columns || r < 0 || r >= state.binRows) continue;
        searched.bins[searched.count++] = binIndex(c, r);
    }
    return true;
}

void rebuildBins(SimulationState& state) {
    const int32_t rows = state.binRows;
    if (rows > 0) {
        for (int32_t c = 0; c < 2 * rows; ++c) {
            for (int32_t r = 0; r < rows; ++r) {
                state.bins.heads[binIndex(c, r)] = nullptr;
            }
        }
    }
    for (Ball* ball = state.balls.first; ball != nullptr; ball = ball->next) {
        BinCell cell;
        if (binOf(state, *ball, cell)) {
            Ball*& head = state.bins.heads[binIndex(cell.column, cell.row)];
            ball->binNext = head;
            head = ball;
        }
    }
    static std::atomic<uint64_t> stamps{0};
    state.bins.rebuildStamp = stamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

namespace {

void walkChain(SimulationState& state, Ball& ball, Ball* p) {
    while (p != nullptr) {
        collide(state, ball, *p);
        p = p->binNext;  // taken after the call returns
    }
}

}  // namespace

void collideNeighbours(SimulationState& state, Ball& ball) {
    SearchedBins searched;
    if (!searchedBins(state, ball, searched)) return;
    for (int i = 0; i < searched.count; ++i) walkChain(state, ball, state.bins.heads[searched.bins[i]]);
}

bool binRuleForRadius(double r, int32_t& size, int32_t& rows) {
    struct Row {
        double below;
        int32_t size;
        int32_t rows;
    };
    static const Row rule[] = {
        {2.0, 10, 60}, {3.0, 20, 30}, {4.0, 30, 20}, {5.0, 40, 15},  {6.0, 50, 12},
        {7.0, 60, 10}, {10.0, 75, 8}, {12.0, 100, 6}, {15.0, 120, 5}, {20.0, 150, 4},
        // Radii of 20 and more (the Random dialog reaches 40, Mixed radii have
        // no bound): bins that still tile the room and are wider than the
        // widest ball (Random radii reach the setting + 1), so that contacts
        // go on happening.
        {98.0, 200, 3}, {148.0, 300, 2}, {INFINITY, 600, 1},
    };
    if (std::isnan(r)) return false;
    for (const Row& row : rule) {
        if (r < row.below) {
            size = row.size;
            rows = row.rows;
            return true;
        }
    }
    // Infinite radius: the coarsest tiling.
    size = 600;
    rows = 1;
    return true;
}

void binSizeForRadius(SimulationState& state, double r) {
    int32_t size = 0, rows = 0;
    if (binRuleForRadius(r, size, rows)) {
        state.binSize = size;
        state.binRows = rows;
    }
}

bool binGeometryUsable(int32_t binSize, int32_t binRows) {
    if (binRows < 1 || binRows > binGridRows || binSize < 1) return false;
    const int64_t height = static_cast<int64_t>(binSize) * binRows;
    // Must cover the room, and the edge products must stay inside 32 bits.
    return height >= 600 && 2 * height <= INT32_MAX;
}

}  // namespace caloria
