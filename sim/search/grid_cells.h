#pragma once
// What the fast search's grids share: the values they can hold, the markers
// of their links, and the mapping of a place to a cell. The size-level index
// files balls in such grids, one per size level, and the neighbour lists keep
// their movers in one more.
#include <cstddef>
#include <cstdint>

#include "sim/state.h"

namespace caloria::fastsearch {

// Within this bound the rounding of the reach and of the cell arithmetic stays
// far below reachSlack; beyond it (or for values that are not numbers) the
// search walks the chains.
constexpr double regularLimit = 1.0e9;
// Added to every reach. A pair that collide finds touching lies at most a few
// units in the last place beyond the radius sum apart, and the cell of a
// coordinate below regularLimit is off by less than 1e-6 at its edges.
constexpr double reachSlack = 1.0e-3;
constexpr double reachScale = 1.0 + 0x1p-40;
// The index's size levels.
constexpr int maxLevels = 4;
// A level has at most this many cells per ball (and nine more).
constexpr double cellsPerBall = 4.0;

// The bins of the grid's table, in use or not.
constexpr int binCount = binGridColumns * binGridRows;

// Markers, each with one meaning and a value of its own.
constexpr int32_t none = -1;     // no item, slot or cell; ends a linked list
constexpr int32_t unfiled = -2;  // the bin of a ball that is in no chain

inline bool regular(double v) { return v >= -regularLimit && v <= regularLimit; }  // false for NaN

// The room whose balls a grid files.
struct RoomSize {
    double halfWidth;
    double halfHeight;
};

// One grid. Balls of similar size share a grid whose cells are as wide as the
// largest of them.
struct Level {
    double maxRadius = 0.0;  // largest |radius| among its balls
    double originX = 0.0;
    double originY = 0.0;
    double inverseCell = 0.0;
    double columnsLimit = 0.0;
    double rowsLimit = 0.0;
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t firstCell = 0;
    int32_t firstRow = 0;
    int32_t members = 0;
};

// Cells wide enough for the level's widest ball, over the room and one cell
// beyond each side; cell numbers from firstCell, row numbers from firstRow.
void placeLevel(RoomSize room, Level& level, int32_t firstCell, int32_t firstRow);

// Cells of all the levels, and of the movers' grid, that count balls need.
inline size_t cellLimitFor(size_t count) {
    return static_cast<size_t>(cellsPerBall) * count + 9 * static_cast<size_t>(maxLevels) + 1;
}

// Clamping keeps the mapping monotone, so a ball far outside the room still
// lies in a cell that any query reaching that far covers.
inline int32_t cellColumn(const Level& level, double x) {
    const double t = (x - level.originX) * level.inverseCell;
    if (!(t > 0.0)) return 0;
    if (t >= level.columnsLimit) return level.columns - 1;
    return static_cast<int32_t>(t);
}

inline int32_t cellRow(const Level& level, double y) {
    const double t = (y - level.originY) * level.inverseCell;
    if (!(t > 0.0)) return 0;
    if (t >= level.rowsLimit) return level.rows - 1;
    return static_cast<int32_t>(t);
}

inline int32_t cellAt(const Level& level, double x, double y) {
    return level.firstCell + cellRow(level, y) * level.columns + cellColumn(level, x);
}

// The columns and rows of the cells that a square of half-width reach around
// (x, y) touches, each range inclusive.
struct CellRange {
    int32_t c0;
    int32_t c1;
    int32_t r0;
    int32_t r1;
};

inline CellRange cellsAround(const Level& level, double x, double y, double reach) {
    return CellRange{cellColumn(level, x - reach), cellColumn(level, x + reach), cellRow(level, y - reach),
                     cellRow(level, y + reach)};
}

}  // namespace caloria::fastsearch
