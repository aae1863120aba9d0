#pragma once
// Private to the fast contact search: the record its parts share, and the
// small helpers their hot loops inline. One part to a file:
//
//   search_session.cpp    the session: what kind of sweep this is (its mode),
//                         the balls filed from the chains, the counters
//   size_level_index.cpp  the balls by size level and cell, kept current as
//                         they move (balls that left their cell: away lists)
//   neighbour_lists.cpp   lists of the balls near each ball, kept over several
//                         steps, the movers they cannot vouch for, and when
//                         lists pay
//   chain_copies.cpp      the chains as runs of copied places, walked by the
//                         searches whose chains are short
//   gather_replay.cpp     a search from the index or the lists: gather the
//                         balls that can touch, replay them in walk order
//
// Why this gives exactly what the chain walk gives.
//
// The chain walk of one search calls collide(ball, p) for every p filed in the
// searched bins, bin after bin in the order of searchedBins, each chain from
// its head; chains hold their balls in the reverse of list order. Call that
// order the walk rank of p. A call whose balls do not touch changes nothing,
// and during the search only the searching ball and the balls it touches
// move. So a ball that has not been met yet still sits where it sat when the
// search began, and each partner is met once: after meeting it, only higher
// ranks follow.
//
// The fast search therefore gathers from an index of present places every
// ball of the searched chains that could touch the searching ball while it
// stays within a margin of where it stands, sorts them by rank and walks just
// them as the chain walk would: each is tested with collide's own contact
// test against the searching ball as it is at that moment. Every ball left
// out lies too far away to touch it, and stays so until the searching ball
// leaves the margin; when a push carries it out, the rest is gathered again
// around its new place, from the next rank on.
//
// Whatever the index cannot vouch for goes to the chain walk: a bin geometry
// outside the grid's table, chains that are not those of the balls' bins,
// places or radii that are not numbers or lie beyond regularLimit. So do
// searches whose chains are short, where the walk costs less than a
// gathering, and whole sweeps in which every search's chains are short.
//
// Most searches of a crowded room need not gather from the index at all:
// neighbour lists kept over several steps name the balls that can touch (see
// neighbour_lists.cpp).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "sim/bins.h"
#include "sim/contact_search.h"
#include "sim/state.h"

namespace caloria {
namespace fastsearch {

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
// A level has at most this many cells per ball (and nine more).
constexpr double cellsPerBall = 4.0;
// Searched chains this short together are walked instead: a gathering costs
// about as much as testing this many balls. With no more balls than this in
// the room, no chain can be long.
constexpr int32_t shortChainLength = 160;
// When no search of a sweep can walk more than this many balls, the sweep
// walks them all and makes no index: the index would cost more than it saves.
constexpr int32_t defaultWalkOnlyLength = 320;
constexpr int binCount = binGridColumns * binGridRows;

// Markers, each with one meaning and a value of its own.
constexpr int32_t none = -1;         // no item, slot or cell; ends a linked list
constexpr int32_t unfiled = -2;      // the bin of a ball that is in no chain
constexpr int32_t noSearchedBin = -3;  // an unused place of a search order

// Room that costs no memory until it is written. The search sizes its
// buffers for the worst a sweep can bring (every ball gathered at once, a
// level with four cells a ball, lists of sixteen a ball), and a plain vector
// would write zeros over all of it: a run of a million balls would then hold
// hundreds of megabytes it never uses. These leave new elements of the plain
// types here unwritten, and the pages of a large block stay unmapped until
// used. Every element is written before it is read.
template <typename T>
struct UntouchedAllocator {
    using value_type = T;
    UntouchedAllocator() = default;
    template <typename U>
    UntouchedAllocator(const UntouchedAllocator<U>&) {}
    T* allocate(size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T* p, size_t n) { std::allocator<T>{}.deallocate(p, n); }
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const UntouchedAllocator&, const UntouchedAllocator&) { return true; }
};
template <typename T>
using Buffer = std::vector<T, UntouchedAllocator<T>>;

inline bool regular(double v) { return v >= -regularLimit && v <= regularLimit; }  // false for NaN

// Position in the chain walk: the bin's place in the search order, then the
// place in its chain, which runs against list order.
inline int64_t walkRank(int pos, int32_t item, int32_t n) {
    return static_cast<int64_t>(pos) * n + (n - 1 - item);
}

// ---- The size-level index (size_level_index.cpp) ----

// Balls of similar size share a grid whose cells are as wide as the largest of
// them, so a small ball does not scan the wide cells that a few large ones
// need. The movers' grid of the neighbour lists is a level of its own.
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

// Where an entry's ball is found: in the run of its home cell (the cell it
// was in when the sweep began), in the away list of the cell it is in now, or
// nowhere, since its place or radius is not one the index can hold.
enum class Place : uint8_t { Home, Away, Irregular };

// One ball of the index, by its slot. The slots of a cell's balls at home lie
// together, and a row of cells is one run of slots.
struct Entry {
    double x;
    double y;
    double radius;
    int32_t item;      // list position of the ball
    int32_t filed;     // its bin in this sweep
    int32_t nextAway;  // the next ball of the same away list, or none
    Place place;
};

struct SizeLevelIndex {
    Level levels[maxLevels];
    // By slot.
    Buffer<Entry> entries;
    Buffer<int32_t> homeCell;  // none for a ball irregular from the start
    Buffer<int32_t> awayCell;  // none unless away
    Buffer<int32_t> awayPrevious;
    Buffer<uint8_t> levelOf;
    // By cell: the first home slot (cellStart[c] .. cellStart[c + 1]) and the
    // first away ball. By row of cells: how many balls are away in it.
    Buffer<int32_t> cellStart;
    Buffer<int32_t> cellFill;
    Buffer<int32_t> awayHead;
    Buffer<int32_t> awayInRow;
    // By bin: balls filed whose place or radius the index cannot hold.
    Buffer<int32_t> irregularInBin;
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

void placeLevel(const SimulationState& state, Level& level, int32_t firstCell, int32_t firstRow);
// Refiles an entry whose ball may have left the cell it is listed in.
void refileEntry(SizeLevelIndex& index, int32_t slot);

// Brings an entry up to its ball's present place.
inline void moveEntry(SizeLevelIndex& index, int32_t slot, const Ball& ball) {
    Entry& e = index.entries[slot];
    e.x = ball.x;
    e.y = ball.y;
    // Most moves stay within the home cell.
    if (e.place == Place::Home && regular(e.x) && regular(e.y) && regular(e.radius) &&
        cellAt(index.levels[index.levelOf[slot]], e.x, e.y) == index.homeCell[slot]) {
        return;
    }
    refileEntry(index, slot);
}

// ---- The neighbour lists (neighbour_lists.cpp) ----

// A ball's place and radius when the lists were made, and whether it got a
// list.
struct Base {
    double x;
    double y;
    double radius;
    bool listed;
};

enum class ListsState {
    Absent,  // not made, or no longer usable: made again at the next indexed sweep
    Valid,   // usable in this sweep
    Paused,  // left out for pauseLeft more indexed sweeps
};

struct NeighbourLists {
    ListsState state = ListsState::Absent;
    int32_t pauseLeft = 0;
    int32_t nextPause = 0;  // the pause after the next failure
    int32_t stepsSinceMade = 0;
    int32_t listBalls = 0;  // the count of balls they were made for
    double skin = 0.0;
    double halfSkinSquared = 0.0;
    // By item.
    Buffer<Base> base;
    Buffer<int32_t> listBegin;
    Buffer<int32_t> listEnd;
    Buffer<int32_t> listItems;
    // The balls the lists cannot vouch for ("movers"), by where they are now.
    Buffer<uint8_t> mover;
    Buffer<int32_t> moverNext;
    Buffer<int32_t> moverPrevious;
    Buffer<int32_t> moverCell;
    Buffer<int32_t> moverHead;  // by cell of moverGrid
    Level moverGrid;
    double moverWidest = 0.0;
    int32_t moverCount = 0;
};

// Whether the lists vouch for the ball as it is now. False for places that
// are not numbers.
inline bool trusted(const NeighbourLists& lists, int32_t item, const Ball& ball) {
    const Base& base = lists.base[item];
    const double dx = ball.x - base.x;
    const double dy = ball.y - base.y;
    return base.listed && ball.radius == base.radius && dx * dx + dy * dy <= lists.halfSkinSquared;
}

// A mover into the grid cell of where it is now; one the index cannot hold
// stays out (the searches that could meet it walk the chains).
void placeMover(NeighbourLists& lists, int32_t item, const Ball& ball);

// After a ball has moved: once it leaves half the skin it becomes a mover for
// as long as the lists last, and a mover follows its place in the grid.
inline void trackMover(NeighbourLists& lists, int32_t item, const Ball& ball) {
    if (lists.state != ListsState::Valid) return;
    if (lists.mover[item] == 0) {
        if (trusted(lists, item, ball)) return;
        lists.mover[item] = 1;
        lists.moverCount += 1;
    }
    placeMover(lists, item, ball);
}

// ---- The chain copies (chain_copies.cpp) ----

// Each bin's chain in chain order (the reverse of list order), as columns of
// the balls' present places: the ball at walk position m lies at x[m], y[m],
// with radius[m], and is item[m]; bin b holds positions binStart[b] to
// binStart[b + 1]; walkOf gives an item's position. A walk reads its chains
// from these runs of memory instead of from each ball, two balls at a time.
// Made at the first walk of a sweep, which the sweeps of long chains never
// need.
struct ChainCopies {
    bool made = false;
    Buffer<int32_t> binStart;
    Buffer<int32_t> binFill;
    Buffer<double> x;
    Buffer<double> y;
    Buffer<double> radius;
    Buffer<int32_t> item;
    Buffer<int32_t> walkOf;
};

// ---- The session (search_session.cpp) ----

// What kind of sweep this is, decided when it begins.
enum class SweepMode {
    // Too few balls for any chain to be long: every search walks the chains.
    FewBalls,
    // The chains are not those of the balls' bins, or the bin geometry lies
    // outside the grid's table: every search walks the chains.
    ChainsOnly,
    // No search can face long chains: every search walks the chain copies,
    // and no index or lists are made.
    WalkOnly,
    // Searches are served by the index and the lists, or walk the copies of
    // their chains when these are short.
    Indexed,
};

// A ball as the sweep's first pass copied it, with the cell and level it is
// filed under in the index (cell none when the index cannot hold it).
struct Staged {
    double x;
    double y;
    double radius;
    int32_t cell;
    uint8_t level;
};

// A ball gathered for one search, with the place it had then.
struct Near {
    double x;
    double y;
    double radius;
    int64_t rank;
    int32_t item;
};

// The fast search's state, kept from sweep to sweep.
struct Session {
    SimulationState* state = nullptr;
    SweepMode mode = SweepMode::FewBalls;
    int32_t walkOnlyLength = defaultWalkOnlyLength;

    // By item, the ball's list position in this sweep.
    int32_t count = 0;
    Buffer<Ball*> balls;
    Buffer<int32_t> filedOf;  // its bin in this sweep, or unfiled
    Buffer<int32_t> slotOf;   // its slot in the index, or none
    Buffer<Staged> staged;
    // The item searched last, where the next search and move are looked for
    // first; and a searched ball whose entries do not show its own pushes yet
    // (none when there is none).
    int32_t lastSearched = none;
    int32_t lagging = none;

    // By bin.
    Buffer<const Ball*> lastFiled;
    Buffer<int32_t> filedInBin;
    int32_t binsUsed = 0;  // bin numbers below this are the ones in use

    // Room for one search's gathering.
    Buffer<Near> near;
    Buffer<int32_t> candidates;

    SizeLevelIndex index;
    NeighbourLists lists;
    ChainCopies copies;
    ContactSearchCounts counts;
};

// Brings everything the sweep keeps of a ball up to its present place.
inline void refresh(Session& s, int32_t item) {
    if (s.filedOf[item] == unfiled) return;  // nobody meets it in this sweep
    const Ball& ball = *s.balls[item];
    if (s.copies.made) {
        const int32_t at = s.copies.walkOf[item];
        s.copies.x[at] = ball.x;
        s.copies.y[at] = ball.y;
    }
    if (s.mode != SweepMode::Indexed) return;
    trackMover(s.lists, item, ball);
    moveEntry(s.index, s.slotOf[item], ball);
}

// Sizes: everything a sweep of count balls may make, so that no step
// allocates once the first is done, whichever way its sweep goes.
size_t cellLimitFor(size_t count);
void reserveIndex(SizeLevelIndex& index, size_t count);
void reserveLists(NeighbourLists& lists, size_t count);
void reserveCopies(ChainCopies& copies, size_t count);

// Files the held balls (those with a cell in staged) in their levels and
// cells; returns how many it holds.
int32_t buildIndex(Session& s, double widest);

// At the start of each indexed sweep: decides who is a mover now, makes the
// lists again when they no longer pay, and files the movers in their grid.
void prepareLists(Session& s, int32_t held, double widest);
// A sweep without the index: lists that were usable no longer are (their
// movers go untracked), while a pause stays as it is.
void leaveListsOut(NeighbourLists& lists);

// Makes the chain copies of this sweep unless they are made.
void makeCopies(Session& s);
// The chain walk of a search over the copies (valid for any values).
void walkShortChains(Session& s, Ball& ball, int32_t self, const SearchedBins& searched);
// The chain walk from just after rank `after`, keeping the index up to date.
void walkChains(Session& s, Ball& ball, int32_t self, const SearchedBins& searched, int64_t after);

// What one gathering looks for.
struct Gather {
    double x;
    double y;
    int32_t order[4];  // the searched bins, noSearchedBin where unused
    int64_t after;
    int32_t n;
    double slack;  // the margin's diagonal and the rounding allowance
};

// The place of bin f in the search order, or -1.
inline int orderPosition(const Gather& g, int32_t f) {
    return f == g.order[0] ? 0 : f == g.order[1] ? 1 : f == g.order[2] ? 2 : f == g.order[3] ? 3 : -1;
}

// Appends a ball met in a searched chain beyond the last rank met.
inline int32_t keepIfAhead(const Gather& g, int32_t filed, int32_t item, double x, double y, double radius,
                           Near* near, int32_t nearCount) {
    const int pos = orderPosition(g, filed);
    if (pos < 0) return nearCount;
    const int64_t rank = walkRank(pos, item, g.n);
    if (rank <= g.after) return nearCount;
    near[nearCount] = Near{x, y, radius, rank, item};
    return nearCount + 1;
}

// Every ball of the searched chains, of higher rank, that a trusted ball can
// touch while it stays within half the skin of its base.
int32_t gatherFromLists(const Session& s, const Gather& g, const Ball& ball, int32_t self, Near* near);

// A search of a ball the index holds, whose chains are long.
void gatherAndReplay(Session& s, Ball& ball, int32_t self, const SearchedBins& searched);

template <typename Vector>
void ensureSize(Vector& v, size_t n) {
    if (v.size() < n) v.resize(n);
}

}  // namespace fastsearch
}  // namespace caloria
