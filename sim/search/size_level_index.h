#pragma once
// The size-level index: every ball the index can hold, filed at the start of
// a sweep in the cell of its size level that holds its centre, and kept
// current as balls move. Balls of similar size share a level whose cells are
// as wide as the largest of them, so a small ball does not scan the wide
// cells that a few large ones need. A ball that leaves its home cell stays in
// the cell's run of slots (passed over there) and joins the away list of the
// cell where it is now.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "sim/search/buffer.h"
#include "sim/search/gathering.h"
#include "sim/search/grid_cells.h"

namespace caloria {
struct Ball;
}

namespace caloria::fastsearch {

// Where an entry's ball is found: in the run of its home cell (the cell it
// was in when the sweep began), in the away list of the cell it is in now, or
// nowhere, since its place or radius is not one the index can hold.
enum class Place : uint8_t { Home, Away, Irregular };

// A ball's place and radius when the neighbour lists were made, and whether
// it got a list (see neighbour_lists.h).
struct Base {
    double x;
    double y;
    double radius;
    bool listed;
};

// One ball of the index, by its slot. The slots of a cell's balls at home lie
// together, and a row of cells is one run of slots. An entry holds, in one
// line, all that a search reads of a ball it gathers and all that keeping
// the ball's place current reads: with a few hundred thousand balls, each
// further line would be one more wait on memory.
struct alignas(64) Entry {
    double x;
    double y;
    double radius;
    // The ball's base in the neighbour lists, and whether they vouch for it
    // there (listed, with the radius it has now).
    double baseX;
    double baseY;
    int32_t item;      // list position of the ball
    int32_t filed;     // its bin in this sweep
    int32_t nextAway;  // the next ball of the same away list, or none
    // The next mover in the same cell of the neighbour lists' movers' grid,
    // or none.
    int32_t nextMover;
    int32_t homeCell;  // none for a ball irregular from the start
    Place place;
    uint8_t level;
    bool listed;
    // Whether the lists no longer vouch for the ball in this sweep (a mover).
    bool mover;
};
static_assert(sizeof(Entry) == 64);

struct SizeLevelIndex {
    Level levels[maxLevels];
    // By slot (slotCount of them in use).
    Buffer<Entry> entries;
    int32_t slotCount = 0;
    Buffer<int32_t> awayCell;  // none unless away
    Buffer<int32_t> awayPrevious;
    // By cell: the first home slot (cellStart[c] .. cellStart[c + 1]) and the
    // first away ball. By row of cells: how many balls are away in it.
    Buffer<int32_t> cellStart;
    Buffer<int32_t> cellFill;
    Buffer<int32_t> awayHead;
    Buffer<int32_t> awayInRow;
    // By bin: balls filed whose place or radius the index cannot hold.
    Buffer<int32_t> irregularInBin;
};

// A ball as the sweep's first pass copied it, with the cell and level that
// buildIndex files it under (cell none when the index cannot hold it).
struct Staged {
    double x;
    double y;
    double radius;
    int32_t cell;
    uint8_t level;
};

// The level of a radius: halving bands below the widest radius.
inline int levelFor(double radius, double widest) {
    const double r = std::fabs(radius);
    int level = 0;
    double bound = widest * 0.5;
    while (level < maxLevels - 1 && r <= bound) {
        ++level;
        bound *= 0.5;
    }
    return level;
}

// Room for count balls, so that no sweep of that many allocates.
void reserveIndex(SizeLevelIndex& index, size_t count);

// Files the balls of staged (by item) that are filed in a bin (filedOf) in
// their levels and cells, in slots it writes to slotOf (none for a ball in no
// bin); widest is the largest regular |radius| among them, and bins below
// binsUsed are those in use. Their entries take their bases from bases (by
// item), or none when that is empty. Returns how many it holds: those slots
// come first, in cell order.
int32_t buildIndex(SizeLevelIndex& index, RoomSize room, std::span<Staged> staged, std::span<const int32_t> filedOf,
                   std::span<int32_t> slotOf, int32_t binsUsed, double widest, std::span<const Base> bases);

// Refiles an entry whose ball may have left the cell it is listed in.
void refileEntry(SizeLevelIndex& index, int32_t slot);

// Brings an entry up to its ball's present place.
inline void moveEntry(SizeLevelIndex& index, int32_t slot, double x, double y) {
    Entry& e = index.entries[slot];
    e.x = x;
    e.y = y;
    // Most moves stay within the home cell.
    if (e.place == Place::Home && regular(e.x) && regular(e.y) && regular(e.radius) &&
        cellAt(index.levels[e.level], e.x, e.y) == e.homeCell) {
        return;
    }
    refileEntry(index, slot);
}

// Every ball of the searched chains, of higher rank, that a ball of reach
// ownReach could touch from anywhere within margin of the gathering point.
// candidates has room for every slot; metAway counts the balls found in the
// away lists.
int32_t gatherFromIndex(const SizeLevelIndex& index, int32_t* candidates, const Gather& g, double ownReach,
                        double margin, Near* near, int64_t& metAway);

}  // namespace caloria::fastsearch
