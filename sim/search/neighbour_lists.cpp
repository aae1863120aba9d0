// The neighbour lists of the fast contact search, and when they pay (see
// neighbour_lists.h).
#include "sim/search/neighbour_lists.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <functional>

namespace caloria::fastsearch {

namespace {

// The narrowest skin, in radii of the smallest ball.
constexpr double skinPerRadius = 0.75;
// Small balls move as far in a step as large ones, and would leave a skin
// of their own size within a step or two. So lists that last fewer steps
// than wantedListSteps are made again with a skin skinGrowth times as wide,
// up to widestSkinScale times the narrowest; lists that last many times as
// long are made narrower again, since every search reads its whole list.
// (widestSkinScale is kept with the lists.)
constexpr int32_t wantedListSteps = 4;
constexpr int32_t narrowAfterSteps = 16;
constexpr double skinGrowth = 1.5;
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

void unlinkMover(NeighbourLists& lists, Entry* entries, int32_t slot) {
    const int32_t cell = lists.moverCell[slot];
    if (cell == none) return;
    const int32_t previous = lists.moverPrevious[slot];
    const int32_t next = entries[slot].nextMover;
    if (previous == none) {
        lists.moverHead[cell] = next;
    } else {
        entries[previous].nextMover = next;
    }
    if (next != none) lists.moverPrevious[next] = previous;
    lists.moverCell[slot] = none;
}

void pause(NeighbourLists& lists, int32_t steps, int64_t& pauses) {
    lists.state = ListsState::Paused;
    lists.pauseLeft = steps;
    pauses += 1;
}

// Makes the lists from the index just built, where every ball it holds is at
// home and at its present place. False when they would not fit in the room
// kept for them: balls that crowd have too many neighbours for lists to pay.
bool buildLists(NeighbourLists& lists, SizeLevelIndex& index, int32_t held, int32_t n) {
    // Every vector here was sized for this many balls when the sweep began.
    std::fill(lists.base.begin(), lists.base.begin() + n, Base{0.0, 0.0, 0.0, false});
    double smallest = 0.0;
    for (int32_t slot = 0; slot < held; ++slot) {
        const double r = std::fabs(index.entries[slot].radius);
        smallest = slot == 0 ? r : std::min(smallest, r);
    }
    lists.skin = skinPerRadius * smallest * lists.skinScale;
    lists.halfSkinSquared = 0.25 * lists.skin * lists.skin;
    Entry* const entries = index.entries.data();
    int32_t used = 0;
    for (int32_t slot = 0; slot < held; ++slot) {
        const Entry& e = entries[slot];
        const double own = std::fabs(e.radius);
        const int32_t item = e.item;
        lists.listBegin[item] = used;
        for (const Level& level : index.levels) {
            if (level.members == 0) continue;
            const double reach = (own + level.maxRadius) * reachScale + lists.skin + reachSlack;
            const CellRange cells = cellsAround(level, e.x, e.y, reach);
            for (int32_t r = cells.r0; r <= cells.r1; ++r) {
                const int32_t rowCell = level.firstCell + r * level.columns;
                const int32_t begin = index.cellStart[rowCell + cells.c0];
                const int32_t end = index.cellStart[rowCell + cells.c1 + 1];
                if (lists.listItems.size() < static_cast<size_t>(used) + static_cast<size_t>(end - begin) + 1) {
                    return false;
                }
                int32_t* const items = lists.listItems.data();
                for (int32_t t = begin; t < end; ++t) {
                    const Entry& o = entries[t];
                    const double dx = o.x - e.x;
                    const double dy = o.y - e.y;
                    const double within = (own + std::fabs(o.radius)) * reachScale + lists.skin + reachSlack;
                    items[used] = o.item;
                    used += static_cast<int32_t>((dx * dx + dy * dy <= within * within) & (t != slot));
                }
            }
        }
        // In chain order (the reverse of list order), as a search mostly
        // meets them: it then has little left to sort.
        std::sort(lists.listItems.begin() + lists.listBegin[item], lists.listItems.begin() + used,
                  std::greater<int32_t>());
        lists.listEnd[item] = used;
        lists.base[item] = Base{e.x, e.y, e.radius, true};
        entries[slot].baseX = e.x;
        entries[slot].baseY = e.y;
        entries[slot].listed = true;
    }
    // The balls the index does not hold get no list.
    for (int32_t slot = held; slot < index.slotCount; ++slot) entries[slot].listed = false;
    // Laid out again in list order, the order the sweeps read them in (the
    // lists of balls the index does not hold are empty).
    int32_t* const ordered = lists.listSlots.data();
    int32_t* const begin = lists.slotsBegin.data();
    int32_t at = 0;
    for (int32_t i = 0; i < n; ++i) {
        begin[i] = at;
        if (!lists.base[i].listed) continue;
        at = static_cast<int32_t>(std::copy(lists.listItems.begin() + lists.listBegin[i],
                                            lists.listItems.begin() + lists.listEnd[i], ordered + at) -
                                  ordered);
    }
    begin[n] = at;
    std::swap(lists.listItems, lists.listSlots);
    lists.state = ListsState::Valid;
    lists.listBalls = n;
    return true;
}

// The lists as slots of this sweep's index, leaving out the movers (slots
// change from sweep to sweep, the balls' items do not), whose entries are
// marked.
void listsToSlots(NeighbourLists& lists, Entry* entries, std::span<const int32_t> slotOf, int32_t n) {
    int32_t* const listed = lists.slotIfListed.data();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t slot = slotOf[i];
        const bool mover = lists.mover[i] != 0;
        listed[i] = mover ? none : slot;
        if (mover && slot != none) entries[slot].mover = true;
    }
    const int32_t* const items = lists.listItems.data();
    int32_t* const slots = lists.listSlots.data();
    for (int32_t k = 0; k < lists.slotsBegin[n]; ++k) slots[k] = listed[items[k]];
}

}  // namespace

void reserveLists(NeighbourLists& lists, size_t count) {
    ensureSize(lists.base, count);
    ensureSize(lists.listBegin, count);
    ensureSize(lists.listEnd, count);
    ensureSize(lists.listItems, count * maxListedPerBall + 64);
    ensureSize(lists.listSlots, count * maxListedPerBall + 64);
    ensureSize(lists.slotIfListed, count);
    ensureSize(lists.slotsBegin, count + 1);
    ensureSize(lists.mover, count);
    ensureSize(lists.moverPrevious, count);
    ensureSize(lists.moverCell, count);
    ensureSize(lists.moverHead, cellLimitFor(count));
}

void placeMover(NeighbourLists& lists, Entry* entries, int32_t slot, const Ball& ball) {
    const int32_t cell =
        regular(ball.x) && regular(ball.y) && regular(ball.radius) ? cellAt(lists.moverGrid, ball.x, ball.y) : none;
    if (cell == lists.moverCell[slot]) return;
    unlinkMover(lists, entries, slot);
    if (cell == none) return;
    const int32_t head = lists.moverHead[cell];
    entries[slot].nextMover = head;
    lists.moverPrevious[slot] = none;
    if (head != none) lists.moverPrevious[head] = slot;
    lists.moverHead[cell] = slot;
    lists.moverCell[slot] = cell;
}

void leaveListsOut(NeighbourLists& lists) {
    if (lists.state == ListsState::Valid) lists.state = ListsState::Absent;
}

void prepareLists(NeighbourLists& lists, SizeLevelIndex& index, int32_t held, std::span<Ball* const> balls,
                  std::span<const int32_t> slotOf, RoomSize room, double widest, int64_t& pauses) {
    // Every vector here was sized for this many balls when the sweep began.
    const int32_t n = static_cast<int32_t>(balls.size());
    if (lists.state == ListsState::Paused) {
        lists.pauseLeft -= 1;
        if (lists.pauseLeft == 0) lists.state = ListsState::Absent;
        return;
    }
    const bool valid = lists.state == ListsState::Valid;
    bool remake = !valid || lists.listBalls != n;
    int32_t movers = 0;
    if (!remake) {
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t moved = trusted(lists, i, *balls[i]) ? 0 : 1;
            lists.mover[i] = moved;
            movers += moved;
        }
        remake = static_cast<int64_t>(movers) * moverShare > static_cast<int64_t>(n);
    }
    if (remake) {
        bool widened = false;
        if (valid && lists.stepsSinceMade < wantedListSteps && lists.skinScale < lists.widestSkinScale) {
            lists.skinScale = std::min(lists.skinScale * skinGrowth, lists.widestSkinScale);
            lists.widenings += 1;
            widened = true;
        } else if (valid && lists.stepsSinceMade >= narrowAfterSteps && lists.skinScale > 1.0) {
            lists.skinScale = std::max(lists.skinScale / skinGrowth, 1.0);
        }
        if (valid && lists.stepsSinceMade < minListSteps && !widened) {
            // Each failure in a row doubles the pause.
            lists.nextPause = std::clamp(2 * lists.nextPause, listPauseSteps, maxListPauseSteps);
            pause(lists, lists.nextPause, pauses);
            return;
        }
        if (valid) lists.nextPause = 0;  // they lasted
        if (!buildLists(lists, index, held, n)) {
            // A skin that was widened may be what made them too long.
            if (lists.skinScale > 1.0) {
                lists.skinScale = std::max(lists.skinScale / skinGrowth, 1.0);
                pause(lists, listPauseSteps, pauses);
            } else {
                pause(lists, maxListPauseSteps, pauses);
            }
            return;
        }
        lists.stepsSinceMade = 0;
        movers = 0;
        for (int32_t i = 0; i < n; ++i) {
            lists.mover[i] = lists.base[i].listed ? 0 : 1;
            movers += lists.mover[i];
        }
    }
    lists.stepsSinceMade += 1;
    lists.moverCount = movers;
    listsToSlots(lists, index.entries.data(), slotOf, n);

    // The movers' grid, with cells about as wide as the reach it answers
    // (two radii and the skin): wider cells would make a search go through
    // more movers that lie out of its reach, each one more wait on memory.
    Level& grid = lists.moverGrid;
    grid = Level{};
    grid.maxRadius = 0.5 * (widest + lists.skin);
    grid.members = n;
    placeLevel(room, grid, 0, 0);
    lists.moverWidest = widest;
    std::fill(lists.moverHead.begin(), lists.moverHead.begin() + grid.columns * grid.rows, none);
    std::fill(lists.moverCell.begin(), lists.moverCell.begin() + n, none);
    if (movers == 0) return;
    for (int32_t i = 0; i < n; ++i) {
        // One in no chain has no slot, and no search meets it.
        if (lists.mover[i] != 0 && slotOf[i] != none) placeMover(lists, index.entries.data(), slotOf[i], *balls[i]);
    }
}

int32_t gatherFromLists(const NeighbourLists& lists, const SizeLevelIndex& index, std::span<const int32_t> slotOf,
                        [[maybe_unused]] std::span<Ball* const> balls, std::span<const int32_t> filedOf,
                        const Gather& g, const Ball& ball, int32_t self, Near* near) {
    int32_t nearCount = keepIfAhead(g, filedOf[self], self, slotOf[self], ball.x, ball.y, ball.radius, near, 0);
    const int32_t* const slots = lists.listSlots.data();
    const Entry* const entries = index.entries.data();
    // The balls are read from their entries, which lie by place in memory,
    // so that the balls around one search share lines; the balls themselves
    // lie in list order, scattered over the room.
    for (int32_t k = lists.slotsBegin[self]; k < lists.slotsBegin[self + 1]; ++k) {
        const int32_t slot = slots[k];
        if (slot == none) continue;  // a mover when the sweep began, or in no chain
        const Entry& e = entries[slot];
        if (e.mover) continue;  // became one since: met through the movers' grid
        // A ball that left half the skin, with its move reported, is a mover.
        assert(trusted(lists, e.item, *balls[e.item]));
        nearCount = keepIfAhead(g, e.filed, e.item, slot, e.x, e.y, e.radius, near, nearCount);
    }
    if (lists.moverCount == 0) return nearCount;
    // The ball may yet move by the skin from where it stands: half back to
    // its base, half beyond.
    const double own = std::fabs(ball.radius);
    const double reach = (own + lists.moverWidest) * reachScale + lists.skin + reachSlack;
    const Level& grid = lists.moverGrid;
    const CellRange cells = cellsAround(grid, g.x, g.y, reach);
    for (int32_t r = cells.r0; r <= cells.r1; ++r) {
        for (int32_t c = cells.c0; c <= cells.c1; ++c) {
            for (int32_t slot = lists.moverHead[r * grid.columns + c]; slot != none; slot = entries[slot].nextMover) {
                const Entry& b = entries[slot];
                if (b.item == self) continue;
                const double dx = b.x - g.x;
                const double dy = b.y - g.y;
                const double within = (own + std::fabs(b.radius)) * reachScale + lists.skin + reachSlack;
                if (dx * dx + dy * dy <= within * within) {
                    nearCount = keepIfAhead(g, b.filed, b.item, slot, b.x, b.y, b.radius, near, nearCount);
                }
            }
        }
    }
    return nearCount;
}

}  // namespace caloria::fastsearch
