#pragma once
// The neighbour lists, kept over several steps, and the movers they cannot
// vouch for.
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
// The lists are made again when the movers become too many. Lists that last
// too few steps get a wider skin, and once it is as wide as it goes, are left
// out for a while.
#include <cstddef>
#include <cstdint>
#include <span>

#include "sim/search/buffer.h"
#include "sim/search/gathering.h"
#include "sim/search/grid_cells.h"
#include "sim/search/size_level_index.h"
#include "sim/state.h"

namespace caloria::fastsearch {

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
    // The skin in units of its narrowest, widened while lists last too few
    // steps (see prepareLists).
    double skinScale = 1.0;
    double widestSkinScale = 8.0;  // how far it may be widened
    int64_t widenings = 0;         // times it was
    // By item.
    Buffer<Base> base;
    // The lists, laid out in list order, the order the sweeps read them in:
    // item i's from slotsBegin[i] to slotsBegin[i + 1].
    Buffer<int32_t> listItems;
    Buffer<int32_t> slotsBegin;
    // The same lists as slots of this sweep's index, none for a ball that is
    // a mover or in no chain: made again from listItems at the start of each
    // sweep (slots change from sweep to sweep, items do not), so that a
    // search reads its listed balls' entries straight away.
    Buffer<int32_t> listSlots;
    // Where buildLists first puts each ball's list, by item.
    Buffer<int32_t> listBegin;
    Buffer<int32_t> listEnd;
    Buffer<int32_t> slotIfListed;  // by item: its slot, none for a mover
    // The balls the lists cannot vouch for ("movers") when the sweep began, by
    // item (those since are marked in their entries); and all of them by where
    // they are now, in chains of slots of the index (linked through their
    // entries' nextMover) that start at moverHead.
    Buffer<uint8_t> mover;
    Buffer<int32_t> moverPrevious;  // by slot
    Buffer<int32_t> moverCell;      // by slot
    Buffer<int32_t> moverHead;      // by cell of moverGrid
    Level moverGrid;
    double moverWidest = 0.0;
    int32_t moverCount = 0;
};

// Whether a ball at (x, y) lies within half the skin of its base at (baseX,
// baseY). False for places that are not numbers.
inline bool withinHalfSkin(const NeighbourLists& lists, double baseX, double baseY, double x, double y) {
    const double dx = x - baseX;
    const double dy = y - baseY;
    return dx * dx + dy * dy <= lists.halfSkinSquared;
}

// Whether the lists vouch for the ball as it is now.
inline bool trusted(const NeighbourLists& lists, int32_t item, const Ball& ball) {
    const Base& base = lists.base[item];
    return base.listed && ball.radius == base.radius && withinHalfSkin(lists, base.x, base.y, ball.x, ball.y);
}

// A mover, at slot of the index, into the grid cell of where it is now; one
// the index cannot hold stays out (the searches that could meet it walk the
// chains).
void placeMover(NeighbourLists& lists, Entry* entries, int32_t slot, const Ball& ball);

// The same, read from the ball's entry in the index, which holds its base:
// trusted(lists, entry.item, ball) for the ball at (x, y).
inline bool trustedEntry(const NeighbourLists& lists, const Entry& entry, double x, double y) {
    return entry.listed && withinHalfSkin(lists, entry.baseX, entry.baseY, x, y);
}

// After a ball, at slot of the index, has moved: once it leaves half the skin
// it becomes a mover for the rest of the sweep, and a mover follows its place
// in the grid. (The lists' own mark, by item, is made again at the start of
// each sweep.)
inline void trackMover(NeighbourLists& lists, const Ball& ball, Entry* entries, int32_t slot) {
    if (lists.state != ListsState::Valid) return;
    Entry& entry = entries[slot];
    if (!entry.mover) {
        if (trustedEntry(lists, entry, ball.x, ball.y)) return;
        entry.mover = true;
        lists.moverCount += 1;
    }
    placeMover(lists, entries, slot, ball);
}

// Room for count balls, so that no sweep of that many allocates.
void reserveLists(NeighbourLists& lists, size_t count);

// At the start of each indexed sweep, with the index just built over balls
// (by item; held of them in the index, at the slots slotOf): decides who is a
// mover now, makes the lists again when they no longer pay, files the movers
// in their grid and turns the lists into slots. widest is the largest regular
// |radius| filed; pauses counts the times the lists are left out.
void prepareLists(NeighbourLists& lists, SizeLevelIndex& index, int32_t held, std::span<Ball* const> balls,
                  std::span<const int32_t> slotOf, RoomSize room, double widest, int64_t& pauses);
// A sweep without the index: lists that were usable no longer are (their
// movers go untracked), while a pause stays as it is.
void leaveListsOut(NeighbourLists& lists);

// Every ball of the searched chains, of higher rank, that the trusted ball
// self (in bin filedOf[self], at slot slotOf[self]) can touch while it stays
// within half the skin of its base. The balls are read from their entries in
// the index, kept at their present places (debug builds check the listed
// ones against balls, by item).
int32_t gatherFromLists(const NeighbourLists& lists, const SizeLevelIndex& index, std::span<const int32_t> slotOf,
                        std::span<Ball* const> balls, std::span<const int32_t> filedOf, const Gather& g,
                        const Ball& ball, int32_t self, Near* near);

}  // namespace caloria::fastsearch
