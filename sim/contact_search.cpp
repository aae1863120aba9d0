#include "sim/contact_search.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdint>
#include <vector>

#include "sim/bins.h"
#include "sim/contact.h"
#include "sim/state.h"

// Why this gives exactly what the chain walk gives.
//
// The chain walk of one search calls collide(ball, p) for every p filed in the
// searched bins, bin after bin in the order of the edge-code table, each chain
// from its head; chains hold their balls in the reverse of list order. Call
// that order the walk rank of p. A call whose balls do not touch changes
// nothing, and during the search only the searching ball and the balls it
// touches move. So a ball that has not been met yet still sits where it sat
// when the search began, and each partner is met once: after meeting it, only
// higher ranks follow.
//
// The fast search therefore gathers from an index of current positions every
// ball of the searched chains that could touch the searching ball while it
// stays within a margin of where it stands, sorts them by rank and walks just
// them as the chain walk would: each is tested with collide's own arithmetic
// against the searching ball as it is at that moment. Every ball left out lies
// too far away to touch it, and stays so until the searching ball leaves the
// margin; when a push carries it out, the rest is gathered again around its
// new place, from the next rank on.
//
// Whatever the index cannot vouch for goes to the chain walk: a bin geometry
// outside the grid's table, chains that are not those of the balls' bins,
// positions or radii that are not numbers or lie beyond regularLimit. So do
// searches whose chains are short, where the walk costs less than a gathering,
// and whole sweeps in which every search's chains are short.
//
// Most searches of a crowded room need not gather at all: neighbour lists kept
// over several steps name the balls that can touch (see "Neighbour lists").

namespace caloria {

namespace {

// Within this bound the rounding of the reach and of the cell arithmetic stays
// far below reachSlack; beyond it (or for values that are not numbers) the
// search walks the chains.
constexpr double regularLimit = 1.0e9;
// Added to every reach. A pair that collide finds touching lies at most a few
// units in the last place beyond the radius sum apart, and the cell of a
// coordinate below regularLimit is off by less than 1e-6 at its edges.
constexpr double reachSlack = 1.0e-3;
constexpr double reachScale = 1.0 + 0x1p-40;
constexpr int maxLevels = 4;
// A cell is this many radii of its level's widest ball wide; a level has at
// most this many cells per ball.
constexpr double cellPerRadius = 4.0;
constexpr double cellsPerBall = 4.0;
// The slack, in radii of the searching ball, that lets it move by its pushes
// without the balls around it being gathered again.
constexpr double marginPerRadius = 0.25;
// Searched chains this short together are walked instead: a gathering costs
// about as much as testing this many balls.
constexpr int32_t shortChainLength = 160;
// When no search of a sweep can walk more than this many balls, the sweep
// walks them all and makes no index: the index would cost more than it saves.
constexpr int32_t defaultWalkOnlyLength = 320;
constexpr int32_t none = -1;
constexpr int32_t atHome = -2;     // Entry::next of a ball in its home cell
constexpr int32_t irregular = -3;  // Entry::next of a ball the index cannot hold
constexpr int32_t noOrder = -2;    // matches no bin
constexpr int binCount = binGridColumns * binGridRows;

bool regular(double v) { return v >= -regularLimit && v <= regularLimit; }  // false for NaN

// One ball of the index, by its slot. The slots of a cell's balls at the start
// of the sweep (their home cell) lie together, and a row of cells is one run
// of slots. A ball that has left its home cell since is passed over there and
// found in a list of the cell where it is now ("away").
struct Entry {
    double x;
    double y;
    double radius;
    int32_t item;   // list position of the ball
    int32_t filed;  // its bin in this sweep
    int32_t next;   // atHome, irregular, or the next away ball of its cell (none ends)
};

// A ball of a chain as the walk meets it: its present position, kept so that
// a walk reads its chains from one run of memory instead of from each ball.
struct Walker {
    double x;
    double y;
    double radius;
    int32_t item;
};

// A ball's place and radius when the lists were made, and whether it got a
// list.
struct Base {
    double x;
    double y;
    double radius;
    bool listed;
};

// A ball gathered for one search, with the position it had then.
struct Near {
    double x;
    double y;
    double radius;
    int64_t rank;
    int32_t item;
};

// Balls of similar size share a grid whose cells are as wide as the largest of
// them, so a small ball does not scan the wide cells that a few large ones need.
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

template <typename T>
void ensureSize(std::vector<T>& v, size_t n) {
    if (v.size() < n) v.resize(n);
}

}  // namespace

struct ContactSearchIndex {
    // By item, the ball's list position.
    std::vector<Ball*> balls;
    std::vector<int32_t> filedOf;  // bin whose chain holds the ball in this sweep, or none
    std::vector<int32_t> slotOf;   // none for a ball in no chain
    int32_t count = 0;
    // Item searched last, none before the first search.
    int32_t last = none;
    // The rebuild of the bins this index was made for.
    uint64_t binGeneration = 0;
    // The chains could not be matched (or the geometry is unusable), or there
    // are too few balls for any chain to be long: every search of this sweep
    // walks the chains.
    bool plainSweep = true;
    bool fewBalls = false;
    // No search of this sweep can face long chains: every search walks them,
    // and the cells, entries and lists are not made.
    bool walkOnly = false;
    int32_t walkOnlyLength = defaultWalkOnlyLength;

    // By slot.
    std::vector<Entry> entries;
    std::vector<int32_t> homeCell;  // none for a ball irregular from the start
    std::vector<int32_t> awayCell;  // none unless away
    std::vector<int32_t> awayPrevious;
    std::vector<uint8_t> levelOf;
    // By cell: the first home slot (cellStart[c] .. cellStart[c + 1]) and the
    // first away ball. By row: how many balls are away in it.
    std::vector<int32_t> cellStart;
    std::vector<int32_t> cellFill;
    std::vector<int32_t> awayHead;
    std::vector<int32_t> awayInRow;
    Level levels[maxLevels];

    // Each bin's chain in chain order (the reverse of list order), from
    // walk[binStart[b]] to walk[binStart[b + 1]]; walkOf by item. Made at the
    // first walk of a sweep, which the sweeps of long chains never need.
    bool walkReady = false;
    std::vector<int32_t> binStart;
    std::vector<int32_t> binFill;
    std::vector<Walker> walk;
    std::vector<int32_t> walkOf;
    std::vector<const Ball*> lastFiled;
    // Per bin: balls filed, and those of them whose position or radius the
    // index cannot hold.
    std::vector<int32_t> filedInBin;
    std::vector<int32_t> irregularInBin;
    int32_t binsUsed = 0;  // bin numbers below this are the ones in use

    std::vector<Near> near;
    std::vector<int32_t> candidates;

    // Neighbour lists, kept over several steps (see "Neighbour lists" below).
    // By item.
    bool listsValid = false;
    int32_t listBalls = 0;  // the count of balls they were made for
    double skin = 0.0;
    double halfSkinSquared = 0.0;
    int32_t stepsSinceLists = 0;
    int32_t listPause = 0;  // steps to go without lists after they lasted too little
    int32_t nextPause = 0;  // the pause after the next failure
    std::vector<Base> base;
    std::vector<int32_t> listBegin;
    std::vector<int32_t> listEnd;
    std::vector<int32_t> listItems;
    // The balls the lists cannot vouch for ("movers"), by where they are now.
    std::vector<uint8_t> mover;
    std::vector<int32_t> moverNext;
    std::vector<int32_t> moverPrevious;
    std::vector<int32_t> moverCell;
    std::vector<int32_t> moverHead;  // by cell of moverGrid
    Level moverGrid;
    double moverWidest = 0.0;
    int32_t moverCount = 0;

    ContactSearchCounts counts;
};

void ContactSearchIndexDeleter::operator()(ContactSearchIndex* index) const { delete index; }

namespace {

int32_t rowOfCell(const ContactSearchIndex& ix, int32_t slot, int32_t cell) {
    const Level& level = ix.levels[ix.levelOf[slot]];
    return level.firstRow + (cell - level.firstCell) / level.columns;
}

void addAway(ContactSearchIndex& ix, int32_t slot, int32_t cell) {
    const int32_t head = ix.awayHead[cell];
    ix.entries[slot].next = head;
    ix.awayPrevious[slot] = none;
    if (head != none) ix.awayPrevious[head] = slot;
    ix.awayHead[cell] = slot;
    ix.awayCell[slot] = cell;
    ix.awayInRow[rowOfCell(ix, slot, cell)] += 1;
}

void removeAway(ContactSearchIndex& ix, int32_t slot) {
    const int32_t cell = ix.awayCell[slot];
    const int32_t previous = ix.awayPrevious[slot];
    const int32_t next = ix.entries[slot].next;
    if (previous == none) {
        ix.awayHead[cell] = next;
    } else {
        ix.entries[previous].next = next;
    }
    if (next != none) ix.awayPrevious[next] = previous;
    ix.awayCell[slot] = none;
    ix.awayInRow[rowOfCell(ix, slot, cell)] -= 1;
}


// ---- Neighbour lists ----
//
// Most searches are served without scanning the index. When the lists are
// made, every ball the index holds gets the list of the balls lying within
// its radius, theirs and a skin of each other, their places noted as the
// base. A ball that has since moved by no more than half the skin from its
// base is "trusted"; any other ball is a "mover", kept in a grid of its own by
// where it is now. Two trusted balls that touch lay within the sum of their
// radii and the skin of each other at the base (each moved at most half of
// it), so each is in the other's list. A search of a trusted ball therefore
// finds every ball it can touch among its list and the movers around it, for
// as long as its own pushes keep it within half the skin of its base; when a
// push carries it further, the rest of the search gathers from the index.
// The lists are made again when the movers become too many.

// The skin, in radii of the smallest ball.
constexpr double skinPerRadius = 0.75;
// Lists are made again when more than one ball in this many is a mover.
constexpr int64_t moverShare = 16;
// Room for the lists, in entries per ball on average.
constexpr size_t maxListedPerBall = 16;
// Lists that last fewer steps than this cost more to make than they save: the
// balls move too far per step. Lists are then left out for a pause, which
// doubles with each failure in a row, up to the longest.
constexpr int32_t minListSteps = 3;
constexpr int32_t listPauseSteps = 8;
constexpr int32_t maxListPauseSteps = 512;

void unlinkMover(ContactSearchIndex& ix, int32_t item) {
    const int32_t cell = ix.moverCell[item];
    if (cell == none) return;
    const int32_t previous = ix.moverPrevious[item];
    const int32_t next = ix.moverNext[item];
    if (previous == none) {
        ix.moverHead[cell] = next;
    } else {
        ix.moverNext[previous] = next;
    }
    if (next != none) ix.moverPrevious[next] = previous;
    ix.moverCell[item] = none;
}

// A mover into the grid cell of where it is now; one the index cannot hold
// stays out (the searches that could meet it walk the chains).
void placeMover(ContactSearchIndex& ix, int32_t item, const Ball& ball) {
    const int32_t cell =
        regular(ball.x) && regular(ball.y) && regular(ball.radius) ? cellAt(ix.moverGrid, ball.x, ball.y) : none;
    if (cell == ix.moverCell[item]) return;
    unlinkMover(ix, item);
    if (cell == none) return;
    const int32_t head = ix.moverHead[cell];
    ix.moverNext[item] = head;
    ix.moverPrevious[item] = none;
    if (head != none) ix.moverPrevious[head] = item;
    ix.moverHead[cell] = item;
    ix.moverCell[item] = cell;
}

// Whether the lists vouch for the ball as it is now. False for positions that
// are not numbers.
inline bool trusted(const ContactSearchIndex& ix, int32_t item, const Ball& ball) {
    const Base& base = ix.base[item];
    const double dx = ball.x - base.x;
    const double dy = ball.y - base.y;
    return base.listed && ball.radius == base.radius && dx * dx + dy * dy <= ix.halfSkinSquared;
}

// After a ball has moved: once it leaves half the skin it becomes a mover for
// as long as the lists last, and a mover follows its place in the grid.
void trackMover(ContactSearchIndex& ix, int32_t item, const Ball& ball) {
    if (!ix.listsValid) return;
    if (ix.mover[item] == 0) {
        if (trusted(ix, item, ball)) return;
        ix.mover[item] = 1;
        ix.moverCount += 1;
    }
    placeMover(ix, item, ball);
}

// Brings a ball's entry up to its present position.
void refresh(ContactSearchIndex& ix, int32_t item) {
    if (ix.filedOf[item] == none) return;  // nobody meets it in this sweep
    const Ball& ball = *ix.balls[item];
    if (ix.walkReady) {
        Walker& w = ix.walk[ix.walkOf[item]];
        w.x = ball.x;
        w.y = ball.y;
    }
    if (ix.walkOnly) return;
    const int32_t slot = ix.slotOf[item];
    Entry& e = ix.entries[slot];
    e.x = ball.x;
    e.y = ball.y;
    trackMover(ix, item, ball);
    const bool away = ix.awayCell[slot] != none;
    if (!(regular(e.x) && regular(e.y) && regular(e.radius))) {
        if (e.next == irregular) return;
        if (away) removeAway(ix, slot);
        e.next = irregular;
        ix.irregularInBin[e.filed] += 1;
        return;
    }
    const int32_t cell = cellAt(ix.levels[ix.levelOf[slot]], e.x, e.y);
    if (e.next == irregular) {
        ix.irregularInBin[e.filed] -= 1;
    } else if (away) {
        if (cell == ix.awayCell[slot]) return;
        removeAway(ix, slot);
    } else if (cell == ix.homeCell[slot]) {
        return;
    }
    if (cell == ix.homeCell[slot]) {
        e.next = atHome;
    } else {
        addAway(ix, slot, cell);
    }
}

void placeLevel(const SimulationState& state, Level& level, int32_t firstCell, int32_t firstRow) {
    const double w = state.halfWidth;
    const double h = state.halfHeight;
    // Radii below a quarter of a pixel get cells of a pixel; and no level
    // gets more cells than a few per ball, however small its balls.
    double cell = std::max(cellPerRadius * level.maxRadius, 1.0);
    // At least the 3 x 3 cells that any cell width leaves, so the widening ends.
    const double cap = cellsPerBall * static_cast<double>(level.members) + 9.0;
    double columns = 0.0, rows = 0.0;
    for (;;) {
        columns = std::ceil((w + w + cell + cell) / cell);
        rows = std::ceil((h + h + cell + cell) / cell);
        if (columns * rows <= cap) break;
        cell *= 1.25;
    }
    level.originX = -w - cell;
    level.originY = -h - cell;
    level.inverseCell = 1.0 / cell;
    level.columns = static_cast<int32_t>(columns);
    level.rows = static_cast<int32_t>(rows);
    level.columnsLimit = columns;
    level.rowsLimit = rows;
    level.firstCell = firstCell;
    level.firstRow = firstRow;
}

void prepareLists(const SimulationState& state, ContactSearchIndex& ix, int32_t held, double widest);

// Files every ball again from the chains as they stand. Returns the item of
// target, or none when it is not in the list.
int32_t rebuild(const SimulationState& state, ContactSearchIndex& ix, const Ball& target) {
    ix.plainSweep = true;
    ix.walkOnly = false;
    ix.walkReady = false;
    // The list keeps its own count; the pass below, which walks the list
    // anyway, checks it, and only if the links disagree are they counted.
    int32_t n = std::max(state.balls.count, 0);
    int32_t targetItem = none;
    bool chainsMatch = false;
    double widest = 0.0;
    Near* staged = nullptr;
    for (;;) {
        ix.count = n;
        ix.fewBalls = n <= shortChainLength;
        const size_t count = static_cast<size_t>(n);
        ensureSize(ix.balls, count);
        ensureSize(ix.filedOf, count);
        ensureSize(ix.slotOf, count);
        ensureSize(ix.entries, count);
        ensureSize(ix.homeCell, count);
        ensureSize(ix.awayCell, count);
        ensureSize(ix.awayPrevious, count);
        ensureSize(ix.levelOf, count);
        ensureSize(ix.near, count + 1);
        ensureSize(ix.candidates, count + 1);
        ensureSize(ix.irregularInBin, binCount);
        ensureSize(ix.filedInBin, binCount);
        ensureSize(ix.lastFiled, binCount);
        ensureSize(ix.walk, count);
        ensureSize(ix.walkOf, count);
        ensureSize(ix.binStart, binCount + 1);
        ensureSize(ix.binFill, binCount);
        // What a later sweep may make, sized now for this many balls, so that
        // no step allocates once the first is done, whichever way its sweep
        // goes: the cells (a level has at most cellsPerBall a ball and nine
        // more; the movers' grid is one such level), the lists and the movers.
        const size_t cellLimit =
            static_cast<size_t>(cellsPerBall) * count + 9 * static_cast<size_t>(maxLevels) + 1;
        ensureSize(ix.cellStart, cellLimit);
        ensureSize(ix.cellFill, cellLimit);
        ensureSize(ix.awayHead, cellLimit);
        ensureSize(ix.awayInRow, cellLimit);
        ensureSize(ix.base, count);
        ensureSize(ix.listBegin, count);
        ensureSize(ix.listEnd, count);
        ensureSize(ix.listItems, count * maxListedPerBall + 64);
        ensureSize(ix.mover, count);
        ensureSize(ix.moverNext, count);
        ensureSize(ix.moverPrevious, count);
        ensureSize(ix.moverCell, count);
        ensureSize(ix.moverHead, cellLimit);

        const bool usable = !ix.fewBalls && binGeometryUsable(state.binSize, state.binRows);
        // One pass over the balls, which lie in memory in list order: each is
        // filed by its present position as a rebuild of the bins would file it,
        // and the chains must be exactly that. A chain is those balls when each
        // links to the ball filed before it in its bin (the first to none) and
        // the head is the last one. Positions and radii are copied on the way, so
        // that the passes below need not read the balls again.
        // Only the bins in use are touched: clearing the whole table every sweep
        // would cost a small population more than its searches.
        ix.binsUsed = usable ? binIndex(2 * state.binRows - 1, state.binRows - 1) + 1 : 0;
        std::fill(ix.lastFiled.begin(), ix.lastFiled.begin() + ix.binsUsed, nullptr);
        std::fill(ix.filedInBin.begin(), ix.filedInBin.begin() + ix.binsUsed, 0);
        targetItem = none;
        chainsMatch = usable;
        widest = 0.0;
        staged = ix.near.data();
        int32_t j = 0;
        Ball* b = state.balls.first;
        for (; b != nullptr && j < n; b = b->next, ++j) {
            ix.balls[j] = b;
            if (b == &target) targetItem = j;
            if (!usable) continue;
            BinCell cell;
            const int32_t f = binOf(state, *b, cell) ? binIndex(cell.column, cell.row) : none;
            ix.filedOf[j] = f;
            staged[j] = Near{b->x, b->y, b->radius, 0, j};
            if (f == none) continue;
            if (b->binNext != ix.lastFiled[f]) chainsMatch = false;
            ix.lastFiled[f] = b;
            ix.filedInBin[f] += 1;
            if (regular(b->radius)) widest = std::max(widest, std::fabs(b->radius));
        }
        if (b == nullptr && j == n) break;
        n = 0;
        for (const Ball* c = state.balls.first; c != nullptr; c = c->next) ++n;
    }
    if (!chainsMatch) return targetItem;
    const int32_t rows = state.binRows;
    for (int32_t c = 0; c < 2 * rows; ++c) {
        for (int32_t r = 0; r < rows; ++r) {
            if (state.bins.heads[binIndex(c, r)] != ix.lastFiled[binIndex(c, r)]) return targetItem;
        }
    }
    // A search walks its own bin and up to three neighbours, all within one
    // block of 2 x 2 bins. When no block holds a long walk, every search walks.
    int32_t longestWalk = 0;
    for (int32_t c = 0; c < 2 * rows; ++c) {
        for (int32_t r = 0; r < rows; ++r) {
            int32_t block = 0;
            for (int32_t dc = 0; dc < 2 && c + dc < 2 * rows; ++dc) {
                for (int32_t dr = 0; dr < 2 && r + dr < rows; ++dr) block += ix.filedInBin[binIndex(c + dc, r + dr)];
            }
            longestWalk = std::max(longestWalk, block);
        }
    }
    ix.walkOnly = longestWalk <= ix.walkOnlyLength;
    if (ix.walkOnly) {
        ix.listsValid = false;
        ix.plainSweep = false;
        return targetItem;
    }

    // Radii are fixed for the sweep: group them by size, the widest first.
    // Tallied in locals: the compiler cannot keep the levels' own fields in
    // registers across the stores of the loop.
    int32_t members[maxLevels] = {};
    double maxRadius[maxLevels] = {};
    for (int32_t i = 0; i < n; ++i) {
        const double r = staged[i].radius;
        if (ix.filedOf[i] == none || !regular(r)) continue;
        const int level = levelFor(r, widest);
        members[level] += 1;
        maxRadius[level] = std::max(maxRadius[level], std::fabs(r));
    }
    for (int level = 0; level < maxLevels; ++level) {
        ix.levels[level] = Level{};
        ix.levels[level].members = members[level];
        ix.levels[level].maxRadius = maxRadius[level];
    }
    int32_t cells = 0;
    int32_t cellRows = 0;
    for (Level& level : ix.levels) {
        if (level.members == 0) continue;
        placeLevel(state, level, cells, cellRows);
        cells += level.columns * level.rows;
        cellRows += level.rows;
    }
    ensureSize(ix.cellStart, static_cast<size_t>(cells) + 1);
    ensureSize(ix.cellFill, static_cast<size_t>(cells));
    ensureSize(ix.awayHead, static_cast<size_t>(cells));
    ensureSize(ix.awayInRow, static_cast<size_t>(cellRows));

    // Slots in cell order (a counting sort); balls the index cannot hold come
    // last and belong to no cell.
    std::fill(ix.cellStart.begin(), ix.cellStart.begin() + cells + 1, 0);
    std::fill(ix.irregularInBin.begin(), ix.irregularInBin.begin() + ix.binsUsed, 0);
    int32_t held = 0;
    for (int32_t i = 0; i < n; ++i) {
        ix.slotOf[i] = none;
        if (ix.filedOf[i] == none) continue;
        const Near& b = staged[i];
        if (regular(b.x) && regular(b.y) && regular(b.radius)) {
            const int level = levelFor(b.radius, widest);
            const int32_t cell = cellAt(ix.levels[level], b.x, b.y);
            staged[i].rank = cell;  // the cell for now; the slot below
            ix.slotOf[i] = level;
            ix.cellStart[cell + 1] += 1;
            ++held;
        } else {
            ix.irregularInBin[ix.filedOf[i]] += 1;
        }
    }
    for (int32_t c = 0; c < cells; ++c) ix.cellStart[c + 1] += ix.cellStart[c];
    std::copy(ix.cellStart.begin(), ix.cellStart.begin() + cells, ix.cellFill.begin());
    int32_t irregularSlot = held;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t f = ix.filedOf[i];
        if (f == none) continue;
        const Near& b = staged[i];
        int32_t slot;
        if (ix.slotOf[i] != none) {
            const int32_t cell = static_cast<int32_t>(b.rank);
            slot = ix.cellFill[cell]++;
            ix.homeCell[slot] = cell;
            ix.levelOf[slot] = static_cast<uint8_t>(ix.slotOf[i]);
            ix.entries[slot] = Entry{b.x, b.y, b.radius, i, f, atHome};
        } else {
            slot = irregularSlot++;
            ix.homeCell[slot] = none;
            ix.levelOf[slot] = regular(b.radius) ? static_cast<uint8_t>(levelFor(b.radius, widest)) : 0;
            ix.entries[slot] = Entry{b.x, b.y, b.radius, i, f, irregular};
        }
        ix.awayCell[slot] = none;
        ix.slotOf[i] = slot;
    }
    std::fill(ix.awayHead.begin(), ix.awayHead.begin() + cells, none);
    std::fill(ix.awayInRow.begin(), ix.awayInRow.begin() + cellRows, 0);
    ix.plainSweep = false;
    prepareLists(state, ix, held, widest);
    return targetItem;
}


// Makes the lists from the index just rebuilt, where every ball it holds is
// at home and at its present place. False when they would not fit in the room
// kept for them: balls that crowded have too many neighbours for lists to pay.
bool buildLists(ContactSearchIndex& ix, int32_t held) {
    // Every vector here was sized by the rebuild for this many balls.
    const int32_t n = ix.count;
    std::fill(ix.base.begin(), ix.base.begin() + n, Base{0.0, 0.0, 0.0, false});
    double smallest = 0.0;
    for (int32_t slot = 0; slot < held; ++slot) {
        const double r = std::fabs(ix.entries[slot].radius);
        smallest = slot == 0 ? r : std::min(smallest, r);
    }
    ix.skin = skinPerRadius * smallest;
    ix.halfSkinSquared = 0.25 * ix.skin * ix.skin;
    const Entry* const entries = ix.entries.data();
    int32_t used = 0;
    for (int32_t slot = 0; slot < held; ++slot) {
        const Entry& e = entries[slot];
        const double own = std::fabs(e.radius);
        const int32_t item = e.item;
        ix.listBegin[item] = used;
        for (const Level& level : ix.levels) {
            if (level.members == 0) continue;
            const double reach = (own + level.maxRadius) * reachScale + ix.skin + reachSlack;
            const int32_t c0 = cellColumn(level, e.x - reach);
            const int32_t c1 = cellColumn(level, e.x + reach);
            const int32_t r0 = cellRow(level, e.y - reach);
            const int32_t r1 = cellRow(level, e.y + reach);
            for (int32_t r = r0; r <= r1; ++r) {
                const int32_t rowCell = level.firstCell + r * level.columns;
                const int32_t begin = ix.cellStart[rowCell + c0];
                const int32_t end = ix.cellStart[rowCell + c1 + 1];
                if (ix.listItems.size() < static_cast<size_t>(used) + static_cast<size_t>(end - begin) + 1) {
                    ix.listsValid = false;
                    return false;
                }
                int32_t* const items = ix.listItems.data();
                for (int32_t t = begin; t < end; ++t) {
                    const Entry& o = entries[t];
                    const double dx = o.x - e.x;
                    const double dy = o.y - e.y;
                    const double within = (own + std::fabs(o.radius)) * reachScale + ix.skin + reachSlack;
                    items[used] = o.item;
                    used += static_cast<int32_t>((dx * dx + dy * dy <= within * within) & (t != slot));
                }
            }
        }
        // In chain order (the reverse of list order), as a search mostly
        // meets them: it then has little left to sort.
        std::sort(ix.listItems.begin() + ix.listBegin[item], ix.listItems.begin() + used, std::greater<int32_t>());
        ix.listEnd[item] = used;
        ix.base[item] = Base{e.x, e.y, e.radius, true};
    }
    ix.listsValid = true;
    ix.listBalls = n;
    return true;
}

// At the start of each sweep: decides who is a mover now, makes the lists
// again when they no longer pay, and files the movers in their grid.
void prepareLists(const SimulationState& state, ContactSearchIndex& ix, int32_t held, double widest) {
    // Every vector here was sized by the rebuild for this many balls.
    const int32_t n = ix.count;
    if (ix.listPause > 0) {
        ix.listPause -= 1;
        ix.listsValid = false;
        return;
    }
    bool remake = !ix.listsValid || ix.listBalls != n;
    int32_t movers = 0;
    if (!remake) {
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t moved = trusted(ix, i, *ix.balls[i]) ? 0 : 1;
            ix.mover[i] = moved;
            movers += moved;
        }
        remake = static_cast<int64_t>(movers) * moverShare > static_cast<int64_t>(n);
    }
    if (remake) {
        if (ix.listsValid && ix.stepsSinceLists < minListSteps) {
            // Each failure in a row doubles the pause.
            ix.nextPause = std::clamp(2 * ix.nextPause, listPauseSteps, maxListPauseSteps);
            ix.listPause = ix.nextPause;
            ix.listsValid = false;
            return;
        }
        if (ix.listsValid) ix.nextPause = 0;  // they lasted
        if (!buildLists(ix, held)) {
            ix.listPause = maxListPauseSteps;
            return;
        }
        ix.stepsSinceLists = 0;
        movers = 0;
        for (int32_t i = 0; i < n; ++i) {
            ix.mover[i] = ix.base[i].listed ? 0 : 1;
            movers += ix.mover[i];
        }
    }
    ix.stepsSinceLists += 1;
    ix.moverCount = movers;

    // The movers' grid, with cells at least as wide as any reach it answers.
    Level& grid = ix.moverGrid;
    grid = Level{};
    grid.maxRadius = widest + ix.skin;
    grid.members = n;
    placeLevel(state, grid, 0, 0);
    ix.moverWidest = widest;
    std::fill(ix.moverHead.begin(), ix.moverHead.begin() + grid.columns * grid.rows, none);
    std::fill(ix.moverCell.begin(), ix.moverCell.begin() + n, none);
    if (movers == 0) return;
    for (int32_t i = 0; i < n; ++i) {
        if (ix.mover[i] != 0) placeMover(ix, i, *ix.balls[i]);
    }
}

// The chains as runs of walkers, from the balls as they are now: each bin
// filled from its end, since a chain runs against list order.
void listWalkers(ContactSearchIndex& ix) {
    if (ix.walkReady) return;
    ix.binStart[0] = 0;
    for (int32_t b = 0; b < ix.binsUsed; ++b) ix.binStart[b + 1] = ix.binStart[b] + ix.filedInBin[b];
    std::copy(ix.binStart.begin() + 1, ix.binStart.begin() + ix.binsUsed + 1, ix.binFill.begin());
    for (int32_t i = 0; i < ix.count; ++i) {
        const int32_t f = ix.filedOf[i];
        if (f == none) continue;
        const Ball& b = *ix.balls[i];
        const int32_t at = --ix.binFill[f];
        ix.walk[at] = Walker{b.x, b.y, b.radius, i};
        ix.walkOf[i] = at;
    }
    ix.walkReady = true;
}

// Position in the chain walk: the bin's place in the search order, then the
// place in its chain, which runs against list order.
inline int64_t walkRank(int pos, int32_t item, int32_t n) {
    return static_cast<int64_t>(pos) * n + (n - 1 - item);
}

// The chain walk itself, from just after rank `after`, keeping the index up to
// date for everything it moves. A pair that collide would find apart it would
// leave as it is, so it is not called for one.
void walkChains(SimulationState& state, ContactSearchIndex& ix, Ball& ball, int32_t self, const int32_t* order,
                int orderCount, int64_t after) {
    listWalkers(ix);
    const int32_t n = ix.count;
    for (int pos = 0; pos < orderCount; ++pos) {
        const int32_t bin = order[pos];
        for (int32_t m = ix.binStart[bin]; m < ix.binStart[bin + 1]; ++m) {
            const int32_t item = ix.walk[m].item;
            if (walkRank(pos, item, n) <= after) continue;
            Ball& other = *ix.balls[item];
            // collide's own test, operation for operation.
            const double dx = ball.x - other.x;
            const double dy = ball.y - other.y;
            const double d2 = dx * dx + dy * dy;
            const double s = ball.radius + other.radius;
            const double s2 = s * s;
            if (s2 < d2) continue;
            collide(state, ball, other);
            refresh(ix, item);
            refresh(ix, self);
        }
    }
}

// The chain walk of a search whose chains are short, over the walkers. Every
// walker holds its ball's present position: listWalkers copied them, each
// ball a search moves is refreshed at once, and each ball's own move is
// refreshed before the next search (see collideNeighboursFast). Only the
// searching ball's own walker may lag, and it is never read: a ball always
// touches itself.
void walkShortChains(SimulationState& state, ContactSearchIndex& ix, Ball& ball, int32_t self, const int32_t* order,
                     int orderCount) {
    listWalkers(ix);
    const Walker* const walk = ix.walk.data();
    const double ownRadius = ball.radius;
    double x = ball.x;
    double y = ball.y;
    for (int pos = 0; pos < orderCount; ++pos) {
        const int32_t bin = order[pos];
        const int32_t end = ix.binStart[bin + 1];
        for (int32_t m = ix.binStart[bin]; m < end; ++m) {
            const Walker& w = walk[m];
            const int32_t item = w.item;
            if (item != self) {
                // collide's own test, operation for operation.
                const double dx = x - w.x;
                const double dy = y - w.y;
                const double d2 = dx * dx + dy * dy;
                const double s = ownRadius + w.radius;
                const double s2 = s * s;
                if (s2 < d2) continue;
            }
            if (item == self) {
                collideSelf(state, ball);
            } else {
                collide(state, ball, *ix.balls[item]);
                refresh(ix, item);
            }
            x = ball.x;
            y = ball.y;
        }
    }
}

void insertionSort(Near* begin, Near* end) {
    for (Near* i = begin + 1; i < end; ++i) {
        const Near f = *i;
        Near* j = i;
        while (j > begin && (j - 1)->rank > f.rank) {
            *j = *(j - 1);
            --j;
        }
        *j = f;
    }
}

// What one gathering looks for.
struct Gather {
    double x;
    double y;
    int32_t order[4];
    int64_t after;
    int32_t n;
    double slack;  // the margin's diagonal and the rounding allowance
};

// The place of bin f in the search order, or -1.
inline int orderPosition(const Gather& g, int32_t f) {
    return f == g.order[0] ? 0 : f == g.order[1] ? 1 : f == g.order[2] ? 2 : f == g.order[3] ? 3 : -1;
}

// Whether the entry lies within reach of the gathering point: the disc test
// of the pair, widened by the margin and the slack. Written without branches
// by the callers: which entries pass cannot be predicted, and a scan sees many.
inline bool withinReach(const Gather& g, const Entry& e, double ownReach) {
    const double dx = e.x - g.x;
    const double dy = e.y - g.y;
    const double reach = (ownReach + std::fabs(e.radius)) * reachScale + g.slack;
    return dx * dx + dy * dy <= reach * reach;
}

// Appends the ball of an entry met in a searched chain beyond the last rank
// met.
inline int32_t keepIfAhead(const Gather& g, const Entry& e, Near* near, int32_t nearCount) {
    const int pos = orderPosition(g, e.filed);
    if (pos < 0) return nearCount;
    const int64_t rank = walkRank(pos, e.item, g.n);
    if (rank <= g.after) return nearCount;
    near[nearCount] = Near{e.x, e.y, e.radius, rank, e.item};
    return nearCount + 1;
}

// keepIfAhead for a ball read from the list: its chain, item and place now.
inline int32_t keepBallIfAhead(const Gather& g, int32_t filed, int32_t item, const Ball& b, Near* near,
                               int32_t nearCount) {
    const int pos = orderPosition(g, filed);
    if (pos < 0) return nearCount;
    const int64_t rank = walkRank(pos, item, g.n);
    if (rank <= g.after) return nearCount;
    near[nearCount] = Near{b.x, b.y, b.radius, rank, item};
    return nearCount + 1;
}

// Every ball of the searched chains, of higher rank, that a trusted ball can
// touch while it stays within half the skin of its base: itself, the trusted
// balls of its list, and the movers around it.
int32_t gatherFromLists(const ContactSearchIndex& ix, const Gather& g, const Ball& ball, int32_t self, Near* near) {
    int32_t nearCount = keepBallIfAhead(g, ix.filedOf[self], self, ball, near, 0);
    const int32_t* const items = ix.listItems.data();
    for (int32_t k = ix.listBegin[self]; k < ix.listEnd[self]; ++k) {
        const int32_t item = items[k];
        if (ix.mover[item] != 0) continue;  // met through the movers' grid
        nearCount = keepBallIfAhead(g, ix.filedOf[item], item, *ix.balls[item], near, nearCount);
    }
    if (ix.moverCount == 0) return nearCount;
    // The ball may yet move by the skin from where it stands: half back to
    // its base, half beyond.
    const double own = std::fabs(ball.radius);
    const double reach = (own + ix.moverWidest) * reachScale + ix.skin + reachSlack;
    const Level& grid = ix.moverGrid;
    const int32_t c0 = cellColumn(grid, g.x - reach);
    const int32_t c1 = cellColumn(grid, g.x + reach);
    const int32_t r0 = cellRow(grid, g.y - reach);
    const int32_t r1 = cellRow(grid, g.y + reach);
    for (int32_t r = r0; r <= r1; ++r) {
        for (int32_t c = c0; c <= c1; ++c) {
            for (int32_t item = ix.moverHead[r * grid.columns + c]; item != none; item = ix.moverNext[item]) {
                if (item == self) continue;
                const Ball& b = *ix.balls[item];
                const double dx = b.x - g.x;
                const double dy = b.y - g.y;
                const double within = (own + std::fabs(b.radius)) * reachScale + ix.skin + reachSlack;
                if (dx * dx + dy * dy <= within * within) {
                    nearCount = keepBallIfAhead(g, ix.filedOf[item], item, b, near, nearCount);
                }
            }
        }
    }
    return nearCount;
}

void search(SimulationState& state, ContactSearchIndex& ix, Ball& ball, int32_t self) {
    BinCell cell;
    if (!binOf(state, ball, cell)) return;
    const int code = edgeCode(state, ball, cell);
    int32_t order[4] = {binIndex(cell.column, cell.row), noOrder, noOrder, noOrder};
    int orderCount = 1;
    const NeighbourList& list = neighbourOffsets(code);
    const int32_t columns = 2 * state.binRows;
    for (int i = 0; i < list.count; ++i) {
        const int32_t c = cell.column + list.offsets[i].column;
        const int32_t r = cell.row + list.offsets[i].row;
        if (c < 0 || c >= columns || r < 0 || r >= state.binRows) continue;
        order[orderCount++] = binIndex(c, r);
    }

    if (ix.walkOnly) {
        // Exact for any values: the walkers hold every ball's present place.
        ix.counts.shortChains += 1;
        walkShortChains(state, ix, ball, self, order, orderCount);
        return;
    }
    bool indexed = regular(ball.radius);
    for (int pos = 0; pos < orderCount; ++pos) {
        if (ix.irregularInBin[order[pos]] != 0) indexed = false;
    }
    if (!indexed) {
        ix.counts.fallBack += 1;
        walkChains(state, ix, ball, self, order, orderCount, -1);
        return;
    }
    int32_t chainLength = 0;
    for (int pos = 0; pos < orderCount; ++pos) chainLength += ix.filedInBin[order[pos]];
    if (chainLength <= shortChainLength) {
        ix.counts.shortChains += 1;
        walkShortChains(state, ix, ball, self, order, orderCount);
        return;
    }

    const double ownRadius = ball.radius;
    const double ownReach = std::fabs(ownRadius);
    // How far the ball's own pushes may carry it before the balls gathered
    // around it no longer include every ball it could touch.
    const double margin = ownReach * marginPerRadius;
    // Anywhere within margin of where it stands lies within this of it.
    const double diagonal = margin * 1.5 + reachSlack;
    Gather g{0.0, 0.0, {order[0], order[1], order[2], order[3]}, -1, ix.count, diagonal};
    Near* const near = ix.near.data();
    int32_t* const candidates = ix.candidates.data();
    const Entry* const entries = ix.entries.data();
    bool viaLists = ix.listsValid && trusted(ix, self, ball);
    for (;;) {
        g.x = ball.x;
        g.y = ball.y;
        if (!(regular(g.x) && regular(g.y))) {
            ix.counts.fallBack += 1;
            walkChains(state, ix, ball, self, order, orderCount, g.after);
            return;
        }
        // Every ball of the searched chains, of higher rank, that the ball
        // could touch from anywhere within margin of where it stands. Home
        // cells are scanned in runs for balls within reach (without
        // branches), the few of those are then checked for chain and rank.
        int32_t nearCount = 0;
        int32_t candidateCount = 0;
        if (viaLists) {
            nearCount = gatherFromLists(ix, g, ball, self, near);
        } else {
        for (const Level& level : ix.levels) {
            if (level.members == 0) continue;
            const double reach = (ownReach + level.maxRadius + margin) * reachScale + reachSlack;
            const int32_t c0 = cellColumn(level, g.x - reach);
            const int32_t c1 = cellColumn(level, g.x + reach);
            const int32_t r0 = cellRow(level, g.y - reach);
            const int32_t r1 = cellRow(level, g.y + reach);
            for (int32_t r = r0; r <= r1; ++r) {
                const int32_t rowCell = level.firstCell + r * level.columns;
                const int32_t end = ix.cellStart[rowCell + c1 + 1];
                for (int32_t slot = ix.cellStart[rowCell + c0]; slot < end; ++slot) {
                    candidates[candidateCount] = slot;
                    candidateCount += static_cast<int32_t>(withinReach(g, entries[slot], ownReach));
                }
                if (ix.awayInRow[level.firstRow + r] == 0) continue;
                for (int32_t c = c0; c <= c1; ++c) {
                    for (int32_t slot = ix.awayHead[rowCell + c]; slot != none; slot = entries[slot].next) {
                        if (withinReach(g, entries[slot], ownReach)) {
                            nearCount = keepIfAhead(g, entries[slot], near, nearCount);
                        }
                    }
                }
            }
        }
        for (int32_t k = 0; k < candidateCount; ++k) {
            const Entry& e = entries[candidates[k]];
            // A ball that has left its home cell is met through its away list.
            if (e.next == atHome) nearCount = keepIfAhead(g, e, near, nearCount);
        }
        }
        if (nearCount <= 16) {
            insertionSort(near, near + nearCount);
        } else {
            std::sort(near, near + nearCount, [](const Near& a, const Near& b) { return a.rank < b.rank; });
        }
        // The chain walk over just these balls. One not yet met has not moved
        // since it was gathered, so its copy is its position.
        bool strayed = false;
        for (int32_t k = 0; k < nearCount; ++k) {
            const Near& c = near[k];
            if (c.item != self) {
                // collide's own test, operation for operation. (A ball always
                // touches itself: its offset is 0 and its radius a number.)
                const double dx = ball.x - c.x;
                const double dy = ball.y - c.y;
                const double d2 = dx * dx + dy * dy;
                const double s = ownRadius + c.radius;
                const double s2 = s * s;
                if (s2 < d2) continue;
            }
            g.after = c.rank;
            if (c.item == self) {
                collideSelf(state, ball);
                continue;  // a ball met by itself stays where it is
            }
            collide(state, ball, *ix.balls[c.item]);
            refresh(ix, c.item);
            // The ball's own entry can wait: its own meeting needs no position,
            // and only a new gathering, or the next search once the ball has
            // moved on, looks it up.
            const bool within = viaLists ? trusted(ix, self, ball)
                                         : std::fabs(ball.x - g.x) <= margin && std::fabs(ball.y - g.y) <= margin;
            if (!within) {
                strayed = true;  // gather again around where it now stands
                break;
            }
        }
        if (!strayed) {
            ix.counts.indexed += 1;
            if (viaLists) ix.counts.listed += 1;
            return;
        }
        viaLists = false;
        refresh(ix, self);
    }
}

}  // namespace

void collideNeighboursFast(SimulationState& state, Ball& ball) {
    if (!state.contactSearch) state.contactSearch.reset(new ContactSearchIndex());
    ContactSearchIndex& ix = *state.contactSearch;
    if (state.balls.count <= shortChainLength) {
        // Too few balls for any chain to be long: the walk is the search, and
        // no index is made for it.
        ix.last = none;
        ix.counts.shortChains += 1;
        collideNeighboursPlain(state, ball);
        return;
    }
    int32_t self = none;
    const int32_t next = ix.last + 1;
    if (ix.binGeneration == state.binGeneration && &ball != state.balls.first && ix.last != none &&
        next < ix.count && ix.balls[next] == &ball) {
        self = next;
        if (!ix.plainSweep) {
            // The previous ball has made its move since its search. Every
            // other entry is current: a search brings up to date each ball it
            // moves, all but its own, which is left to this.
            refresh(ix, ix.last);
        }
    } else {
        self = rebuild(state, ix, ball);
        ix.binGeneration = state.binGeneration;
    }
    ix.last = self;
    if (ix.plainSweep || self == none) {
        BinCell cell;
        if (binOf(state, ball, cell)) (ix.fewBalls ? ix.counts.shortChains : ix.counts.fallBack) += 1;
        collideNeighboursPlain(state, ball);
        return;
    }

    search(state, ix, ball, self);
}

void setWalkOnlyLength(SimulationState& state, int32_t length) {
    if (!state.contactSearch) state.contactSearch.reset(new ContactSearchIndex());
    state.contactSearch->walkOnlyLength = length;
    state.contactSearch->last = none;  // the next search starts a sweep afresh
}

ContactSearchCounts contactSearchCounts(const SimulationState& state) {
    return state.contactSearch ? state.contactSearch->counts : ContactSearchCounts{};
}

}  // namespace caloria
