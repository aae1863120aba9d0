// The fast contact search's session: at the start of each sweep it files the
// balls from the chains as they stand and decides what kind of sweep this is
// (its SweepMode); each search and move is then sent where that mode says.
#include "sim/search/session.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "sim/contact.h"
#include "sim/contact_search.h"

namespace caloria {

using namespace fastsearch;

namespace {

void reserveSession(Session& s, size_t count) {
    ensureSize(s.balls, count);
    ensureSize(s.filedOf, count);
    ensureSize(s.slotOf, count);
    ensureSize(s.staged, count);
    ensureSize(s.near, count + 1);
    ensureSize(s.candidates, count + 1);
    ensureSize(s.lastFiled, binCount);
    ensureSize(s.filedInBin, binCount);
    reserveIndex(s.index, count);
    reserveLists(s.lists, count);
    reserveCopies(s.copies, count);
}

// One pass over the balls, which lie in memory in list order: each is filed
// by its present place as a rebuild of the bins would file it, and the chains
// must be exactly that. A chain is those balls when each links to the ball
// filed before it in its bin (the first to none) and the head is the last
// one. Places and radii are staged on the way, so that the passes that make
// the index need not read the balls again. Returns whether the chains match;
// widest is the largest regular |radius| filed.
bool fileBalls(Session& s, double& widest) {
    const SimulationState& state = *s.state;
    // The list keeps its own count; this pass, which walks the list anyway,
    // checks it, and only if the links disagree are they counted.
    int32_t n = std::max(state.balls.count, 0);
    bool chainsMatch = false;
    for (;;) {
        s.count = n;
        reserveSession(s, static_cast<size_t>(n));
        const bool usable = binGeometryUsable(state.binSize, state.binRows);
        // Only the bins in use are touched: clearing the whole table every
        // sweep would cost a small population more than its searches.
        s.binsUsed = usable ? binIndex(2 * state.binRows - 1, state.binRows - 1) + 1 : 0;
        std::fill(s.lastFiled.begin(), s.lastFiled.begin() + s.binsUsed, nullptr);
        std::fill(s.filedInBin.begin(), s.filedInBin.begin() + s.binsUsed, 0);
        chainsMatch = usable;
        widest = 0.0;
        int32_t j = 0;
        Ball* b = state.balls.first;
        for (; b != nullptr && j < n; b = b->next, ++j) {
            s.balls[j] = b;
            if (!usable) continue;
            BinCell cell;
            const int32_t f = binOf(state, *b, cell) ? binIndex(cell.column, cell.row) : unfiled;
            s.filedOf[j] = f;
            s.staged[j] = Staged{b->x, b->y, b->radius, none, 0};
            if (f == unfiled) continue;
            if (b->binNext != s.lastFiled[f]) chainsMatch = false;
            s.lastFiled[f] = b;
            s.filedInBin[f] += 1;
            if (regular(b->radius)) widest = std::max(widest, std::fabs(b->radius));
        }
        if (b == nullptr && j == n) break;
        n = 0;
        for (const Ball* c = state.balls.first; c != nullptr; c = c->next) ++n;
    }
    if (!chainsMatch) return false;
    const int32_t rows = state.binRows;
    for (int32_t c = 0; c < 2 * rows; ++c) {
        for (int32_t r = 0; r < rows; ++r) {
            if (state.bins.heads[binIndex(c, r)] != s.lastFiled[binIndex(c, r)]) return false;
        }
    }
    return true;
}

// The most balls one search can walk: a search walks its own bin and up to
// three neighbours, all within one block of 2 x 2 bins.
int32_t longestWalk(const Session& s) {
    const int32_t rows = s.state->binRows;
    int32_t longest = 0;
    for (int32_t c = 0; c < 2 * rows; ++c) {
        for (int32_t r = 0; r < rows; ++r) {
            int32_t block = 0;
            for (int32_t dc = 0; dc < 2 && c + dc < 2 * rows; ++dc) {
                for (int32_t dr = 0; dr < 2 && r + dr < rows; ++dr) block += s.filedInBin[binIndex(c + dc, r + dr)];
            }
            longest = std::max(longest, block);
        }
    }
    return longest;
}

// Whether the searches of this sweep, all walking their chains, would walk
// no more than limitPerBall balls a ball beyond what a gathering costs (the
// short chains they would walk anyway), each search counted as it would be
// from where its ball stands now.
bool countWalksCostLittle(const Session& s, int32_t limitPerBall) {
    const int64_t limit = static_cast<int64_t>(limitPerBall) * s.count;
    int64_t excess = 0;
    for (int32_t i = 0; i < s.count; ++i) {
        SearchedBins searched;
        if (s.filedOf[i] == unfiled || !searchedBins(*s.state, *s.balls[i], searched)) continue;
        int32_t length = 0;
        for (int pos = 0; pos < searched.count; ++pos) length += s.filedInBin[searched.bins[pos]];
        excess += std::max(length - shortChainLength, 0);
        if (excess > limit) return false;
    }
    return true;
}

// The same, counted again every walkCostSweeps sweeps only.
bool walksCostLittle(Session& s) {
    if (s.walkExcessPerBall < 0) return false;
    if (s.walksCheapFor > 0) {
        s.walksCheapFor -= 1;
        return s.walksCheap;
    }
    s.walksCheap = countWalksCostLittle(s, s.walkExcessPerBall);
    s.walksCheapFor = walkCostSweeps - 1;
    return s.walksCheap;
}

// The item of ball in this sweep, looked for first where the sweep's order
// puts it; none when it is not in the list.
int32_t itemOf(const Session& s, const Ball& ball, int32_t expected) {
    if (expected >= 0 && expected < s.count && s.balls[expected] == &ball) return expected;
    for (int32_t i = 0; i < s.count; ++i) {
        if (s.balls[i] == &ball) return i;
    }
    return none;
}

// How many searches ahead the lines of a coming search are asked for.
constexpr int32_t prefetchDistance = 8;

// Whether the lists will likely serve the search of item: it got a list and
// stood within half the skin of its base when the sweep began.
inline bool likelyListed(const Session& s, int32_t item) {
    const NeighbourLists& lists = s.lists;
    if (lists.state != ListsState::Valid) return false;
    const Base& base = lists.base[item];
    return base.listed && withinHalfSkin(lists, base.x, base.y, s.staged[item].x, s.staged[item].y);
}

// The runs of slots of the rows of cells that a gathering around where item
// stood when the sweep began scans, level by level: visit(first cell, cell
// after the last) for each row.
template <typename Visit>
inline void eachScannedRow(const Session& s, int32_t item, Visit&& visit) {
    const Staged& b = s.staged[item];
    if (b.cell == none) return;
    const double own = std::fabs(b.radius);
    for (const Level& level : s.index.levels) {
        if (level.members == 0) continue;
        // The reach of a gathering: both radii and the margin, a quarter of
        // its own (rounded up; only speed depends on it).
        const double reach = own * 1.25 + level.maxRadius + 2 * reachSlack;
        const CellRange cells = cellsAround(level, b.x, b.y, reach);
        for (int32_t r = cells.r0; r <= cells.r1; ++r) {
            const int32_t rowCell = level.firstCell + r * level.columns;
            visit(rowCell + cells.c0, rowCell + cells.c1 + 1);
        }
    }
}

// The rows of cells of the movers' grid that a search from the lists around
// where item stood when the sweep began scans, if there are movers:
// visit(first cell's head, last cell's head) for each row.
template <typename Visit>
inline void eachMoverRow(const Session& s, int32_t item, Visit&& visit) {
    const NeighbourLists& lists = s.lists;
    if (lists.moverCount == 0) return;
    const Staged& b = s.staged[item];
    const double reach = (std::fabs(b.radius) + lists.moverWidest) * reachScale + lists.skin + reachSlack;
    const Level& grid = lists.moverGrid;
    const CellRange cells = cellsAround(grid, b.x, b.y, reach);
    for (int32_t r = cells.r0; r <= cells.r1; ++r) {
        const int32_t* row = lists.moverHead.data() + r * grid.columns;
        visit(row + cells.c0, row + cells.c1);
    }
}

// The sweep takes the balls in list order, which scatters them over the room:
// with a few hundred thousand balls, what a search reads (its listed balls'
// entries in the index, or the cells of the index around it, and the balls it
// meets) lies far apart in memory, and each read waits for it. The order is
// known, so a search asks for the lines of the searches to come, in stages,
// each stage reading only what the one before asked for. A search the lists
// will serve: two distances ahead the cells of the movers' grid around it;
// one distance ahead its listed balls' entries, the first mover's in each of
// those cells and its own entry; half
// a distance ahead, of the listed balls that touch the ball where it stands
// now, where each is found; a quarter of a distance ahead those balls
// themselves. A search that gathers from the index: two distances ahead the
// starts of the rows of cells it scans, one distance ahead their entries.
// Only speed depends on this. (Inlined: as a function of its own it would
// have no effect the compiler keeps, and its calls would go.)
#if defined(__GNUC__) || defined(__clang__)
__attribute__((always_inline))
#endif
inline void prefetchAhead(const Session& s, int32_t self) {
    const NeighbourLists& lists = s.lists;
    const SizeLevelIndex& index = s.index;
    const int32_t* const slots = lists.listSlots.data();
    const int32_t* const listed = lists.slotsBegin.data();
    const Entry* const entries = index.entries.data();
    const auto filed = [&](int32_t item) { return item < s.count && s.filedOf[item] != unfiled; };
    const int32_t far = self + 2 * prefetchDistance;
    if (filed(far)) {
        if (likelyListed(s, far)) {
            eachMoverRow(s, far, [&](const int32_t* first, const int32_t* last) {
                prefetch(first);
                prefetch(last);
            });
        } else {
            eachScannedRow(s, far, [&](int32_t first, int32_t last) {
                prefetch(&index.cellStart[first]);
                prefetch(&index.cellStart[last]);
                prefetch(&index.awayHead[first]);
            });
        }
    }
    const int32_t coming = self + prefetchDistance;
    if (filed(coming)) {
        if (likelyListed(s, coming)) {
            for (int32_t k = listed[coming]; k < listed[coming + 1]; ++k) {
                if (slots[k] != none) prefetch(&entries[slots[k]]);
            }
            eachMoverRow(s, coming, [&](const int32_t* first, const int32_t* last) {
                for (const int32_t* head = first; head <= last; ++head) {
                    if (*head != none) prefetch(&entries[*head]);
                }
            });
        } else {
            eachScannedRow(s, coming, [&](int32_t first, int32_t last) {
                const char* begin = reinterpret_cast<const char*>(entries + index.cellStart[first]);
                const char* end = reinterpret_cast<const char*>(entries + index.cellStart[last]);
                for (const char* line = begin; line < end; line += 64) prefetch(line);
                if (begin < end) prefetch(end - 1);
            });
        }
        const int32_t slot = s.slotOf[coming];
        if (slot != none) {
            prefetch(&entries[slot]);
        }
    }
    // The listed balls that touch the ball of item where it stands now.
    const auto eachPartner = [&](int32_t item, auto&& visit) {
        if (!filed(item) || !likelyListed(s, item)) return;
        const Ball& ball = *s.balls[item];
        for (int32_t k = listed[item]; k < listed[item + 1]; ++k) {
            if (slots[k] == none) continue;
            const Entry& e = entries[slots[k]];
            if (touching(contactTest(ball.x, ball.y, ball.radius, e.x, e.y, e.radius))) visit(e.item);
        }
    };
    eachPartner(self + prefetchDistance / 2, [&](int32_t item) { prefetch(&s.balls[item]); });
    eachPartner(self + prefetchDistance / 4, [&](int32_t item) {
        // What a meeting reads and writes of a ball may span two lines.
        const Ball* other = s.balls[item];
        prefetch(&other->x);
        prefetch(&other->temperature);
    });
}

// Whether what the sweep keeps of a ball (its copy, its entry in the index,
// whether the lists vouch for it) shows where it is now. So it does for a
// ball about to be searched, when every move was reported.
[[maybe_unused]] bool keptWhereItIs(const Session& s, int32_t item, const Ball& ball) {
    if (s.filedOf[item] == unfiled) return true;  // kept nowhere
    if (s.copies.made) {
        const int32_t at = s.copies.walkOf[item];
        if (!samePlace(s.copies.x[at], ball.x) || !samePlace(s.copies.y[at], ball.y)) return false;
    }
    if (s.mode != SweepMode::Indexed) return true;
    const Entry& e = s.index.entries[s.slotOf[item]];
    if (!samePlace(e.x, ball.x) || !samePlace(e.y, ball.y)) return false;
    return s.lists.state != ListsState::Valid || e.mover || trusted(s.lists, item, ball);
}

// A search the index cannot serve: the chain walk itself.
void walkTheChains(Session& s, Ball& ball, int64_t& counter) {
    BinCell cell;
    if (binOf(*s.state, ball, cell)) counter += 1;
    collideNeighbours(*s.state, ball);
}

}  // namespace

FastContactSearch::FastContactSearch() : session_(std::make_unique<Session>()) {}

FastContactSearch::~FastContactSearch() = default;

void FastContactSearch::beginSweep(SimulationState& state) {
    Session& s = *session_;
    // The sweep's chains are the ones rebuildBins made for it: a sweep
    // begun on the chains of the one before would meet balls by where they
    // were before it.
    assert(state.bins.rebuildStamp != s.sweptRebuild);
    s.sweptRebuild = state.bins.rebuildStamp;
    s.lastBall = nullptr;
    s.state = &state;
    s.lastSearched = none;
    s.lagging = none;
    s.copies.made = false;
    if (state.balls.count <= shortChainLength) {
        // No index is made for so few balls: the walk is the search.
        s.mode = SweepMode::FewBalls;
        return;
    }
    s.mode = SweepMode::ChainsOnly;
    double widest = 0.0;
    if (!fileBalls(s, widest)) return;
    if (longestWalk(s) <= s.walkOnlyLength || walksCostLittle(s)) {
        s.mode = SweepMode::WalkOnly;
        leaveListsOut(s.lists);
        return;
    }
    const RoomSize room{state.halfWidth, state.halfHeight};
    const size_t n = static_cast<size_t>(s.count);
    // The entries take the balls' bases from lists that may last this sweep.
    const bool listsMayLast = s.lists.state == ListsState::Valid && s.lists.listBalls == s.count;
    const std::span<const Base> bases{s.lists.base.data(), listsMayLast ? n : 0};
    const int32_t held = buildIndex(s.index, room, {s.staged.data(), n}, {s.filedOf.data(), n}, {s.slotOf.data(), n},
                                    s.binsUsed, widest, bases);
    s.mode = SweepMode::Indexed;
    prepareLists(s.lists, s.index, held, ballsOf(s), {s.slotOf.data(), n}, room, widest, s.counts.listPauses);
}

void FastContactSearch::search(Ball& ball) {
    Session& s = *session_;
    // Balls are searched once each, in list order, from the first: a ball
    // not searched yet has been met, if at all, where its own search left it.
    assert(s.state != nullptr);
#ifndef NDEBUG
    assert(&ball == (s.lastBall == nullptr ? s.state->balls.first : s.lastBall->next));
    s.lastBall = &ball;  // kept for this check only
#endif
    switch (s.mode) {
        case SweepMode::FewBalls:
            s.counts.shortChains += 1;
            collideNeighbours(*s.state, ball);
            return;
        case SweepMode::ChainsOnly:
            walkTheChains(s, ball, s.counts.fallBack);
            return;
        case SweepMode::WalkOnly:
        case SweepMode::Indexed:
            break;
    }
    // Its own pushes may have carried the ball searched before out of what
    // the sweep keeps of it; none of them can have moved another ball.
    if (s.lagging != none) {
        refresh(s, s.lagging);
        s.lagging = none;
    }
    const int32_t self = itemOf(s, ball, s.lastSearched + 1);
    if (self == none) {
        walkTheChains(s, ball, s.counts.fallBack);
        return;
    }
    s.lastSearched = self;
    assert(keptWhereItIs(s, self, ball));
    SearchedBins searched;
    if (!searchedBins(*s.state, ball, searched)) return;
    // Left to the next search or move: only a new gathering of this search
    // looks the ball's own place up.
    s.lagging = self;

    // Smaller populations find what they read in the caches.
    if (s.mode == SweepMode::Indexed && s.count >= s.askAheadFrom) prefetchAhead(s, self);
    if (s.mode == SweepMode::WalkOnly) {
        // Exact for any values: the copies hold every ball's present place.
        s.counts.shortChains += 1;
        walkShortChains(s, ball, self, searched);
        return;
    }
    bool indexed = regular(ball.radius);
    for (int pos = 0; pos < searched.count; ++pos) {
        if (s.index.irregularInBin[searched.bins[pos]] != 0) indexed = false;
    }
    if (!indexed) {
        s.counts.fallBack += 1;
        walkChains(s, ball, self, searched, -1);
        return;
    }
    int32_t chainLength = 0;
    for (int pos = 0; pos < searched.count; ++pos) chainLength += s.filedInBin[searched.bins[pos]];
    if (chainLength <= shortChainLength) {
        s.counts.shortChains += 1;
        walkShortChains(s, ball, self, searched);
        return;
    }
    gatherAndReplay(s, ball, self, searched);
}

void FastContactSearch::ballMoved(Ball& ball) {
    Session& s = *session_;
    assert(s.state != nullptr);
    if (s.mode == SweepMode::FewBalls || s.mode == SweepMode::ChainsOnly) return;
    const int32_t item = itemOf(s, ball, s.lastSearched);
    if (item == none) return;
    refresh(s, item);
    if (item == s.lagging) s.lagging = none;
}

}  // namespace caloria
