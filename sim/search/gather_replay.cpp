// The gather-and-replay kernel of the fast contact search: one search whose
// chains are long. It gathers, from the neighbour lists or from the cells of
// the size-level index, every ball of the searched chains that could touch
// the searching ball while it stays near where it stands, sorts them into the
// chain walk's order and replays the walk over just them. When a push
// carries the ball beyond what the gathering can vouch for, it gathers again
// around the ball's new place, from the next rank on.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sim/contact.h"
#include "sim/search/fast_search_parts.h"

namespace caloria::fastsearch {

namespace {

// The slack, in radii of the searching ball, that lets it move by its pushes
// without the balls around it being gathered again.
constexpr double marginPerRadius = 0.25;
// Gatherings this small are sorted by insertion.
constexpr int32_t insertionSortLimit = 16;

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

// Whether the entry lies within reach of the gathering point: the disc test
// of the pair, widened by the margin and the slack. Written without branches
// by the callers: which entries pass cannot be predicted, and a scan sees many.
inline bool withinReach(const Gather& g, const Entry& e, double ownReach) {
    const double dx = e.x - g.x;
    const double dy = e.y - g.y;
    const double reach = (ownReach + std::fabs(e.radius)) * reachScale + g.slack;
    return dx * dx + dy * dy <= reach * reach;
}

// Every ball of the searched chains, of higher rank, that the ball could
// touch from anywhere within margin of where it stands. Home cells are
// scanned in runs for balls within reach (without branches), the few of those
// are then checked for chain and rank; the away lists of the rows that have
// any are walked cell by cell.
int32_t gatherFromIndex(Session& s, const Gather& g, double ownReach, double margin, Near* near) {
    const SizeLevelIndex& index = s.index;
    int32_t* const candidates = s.candidates.data();
    const Entry* const entries = index.entries.data();
    int32_t nearCount = 0;
    int32_t candidateCount = 0;
    for (const Level& level : index.levels) {
        if (level.members == 0) continue;
        const double reach = (ownReach + level.maxRadius + margin) * reachScale + reachSlack;
        const CellRange cells = cellsAround(level, g.x, g.y, reach);
        for (int32_t r = cells.r0; r <= cells.r1; ++r) {
            const int32_t rowCell = level.firstCell + r * level.columns;
            const int32_t end = index.cellStart[rowCell + cells.c1 + 1];
            for (int32_t slot = index.cellStart[rowCell + cells.c0]; slot < end; ++slot) {
                candidates[candidateCount] = slot;
                candidateCount += static_cast<int32_t>(withinReach(g, entries[slot], ownReach));
            }
            if (index.awayInRow[level.firstRow + r] == 0) continue;
            for (int32_t c = cells.c0; c <= cells.c1; ++c) {
                for (int32_t slot = index.awayHead[rowCell + c]; slot != none; slot = entries[slot].nextAway) {
                    const Entry& e = entries[slot];
                    if (withinReach(g, e, ownReach)) {
                        s.counts.metAway += 1;
                        nearCount = keepIfAhead(g, e.filed, e.item, e.x, e.y, e.radius, near, nearCount);
                    }
                }
            }
        }
    }
    for (int32_t k = 0; k < candidateCount; ++k) {
        const Entry& e = entries[candidates[k]];
        // A ball that has left its home cell is met through its away list.
        if (e.place == Place::Home) nearCount = keepIfAhead(g, e.filed, e.item, e.x, e.y, e.radius, near, nearCount);
    }
    return nearCount;
}

}  // namespace

void gatherAndReplay(Session& s, Ball& ball, int32_t self, const SearchedBins& searched) {
    const SimulationState& state = *s.state;
    const double ownRadius = ball.radius;
    const double ownReach = std::fabs(ownRadius);
    // How far the ball's own pushes may carry it before the balls gathered
    // around it no longer include every ball it could touch.
    const double margin = ownReach * marginPerRadius;
    // Anywhere within margin of where it stands lies within this of it.
    const double diagonal = margin * 1.5 + reachSlack;
    Gather g{0.0, 0.0, {noSearchedBin, noSearchedBin, noSearchedBin, noSearchedBin}, -1, s.count, diagonal};
    std::copy(searched.bins, searched.bins + searched.count, g.order);
    Near* const near = s.near.data();
    bool viaLists = s.lists.state == ListsState::Valid && trusted(s.lists, self, ball);
    for (;;) {
        g.x = ball.x;
        g.y = ball.y;
        if (!(regular(g.x) && regular(g.y))) {
            s.counts.fallBack += 1;
            walkChains(s, ball, self, searched, g.after);
            return;
        }
        const int32_t nearCount =
            viaLists ? gatherFromLists(s, g, ball, self, near) : gatherFromIndex(s, g, ownReach, margin, near);
        if (nearCount <= insertionSortLimit) {
            insertionSort(near, near + nearCount);
        } else {
            std::sort(near, near + nearCount, [](const Near& a, const Near& b) { return a.rank < b.rank; });
        }
        // The chain walk over just these balls. One not yet met has not moved
        // since it was gathered, so its copy is its place.
        bool strayed = false;
        for (int32_t k = 0; k < nearCount; ++k) {
            const Near& c = near[k];
            // A ball always touches itself: its offset is 0 and its radius a
            // number.
            if (c.item != self && !touching(contactTest(ball.x, ball.y, ownRadius, c.x, c.y, c.radius))) continue;
            g.after = c.rank;
            if (c.item == self) {
                collideSelf(state, ball);
                continue;  // a ball met by itself stays where it is
            }
            collide(state, ball, *s.balls[c.item]);
            refresh(s, c.item);
            // The ball's own entry can wait: its own meeting needs no place,
            // and only a new gathering, or the next search once the ball has
            // moved on, looks it up.
            const bool within = viaLists ? trusted(s.lists, self, ball)
                                         : std::fabs(ball.x - g.x) <= margin && std::fabs(ball.y - g.y) <= margin;
            if (!within) {
                strayed = true;  // gather again around where it now stands
                break;
            }
        }
        if (!strayed) {
            s.counts.indexed += 1;
            if (viaLists) s.counts.listed += 1;
            return;
        }
        s.counts.regathered += 1;
        viaLists = false;
        refresh(s, self);
    }
}

}  // namespace caloria::fastsearch
