// The chain copies of the fast contact search: each bin's chain as one run of
// copied places, in chain order, made at the first walk of a sweep. A search
// whose chains are short walks the copies instead of gathering from the
// index, and the sweeps in which every chain is short walk nothing else.
#include <algorithm>
#include <cstdint>

#include "sim/contact.h"
#include "sim/search/fast_search_parts.h"

namespace caloria::fastsearch {

void reserveCopies(ChainCopies& copies, size_t count) {
    ensureSize(copies.walk, count);
    ensureSize(copies.walkOf, count);
    ensureSize(copies.binStart, binCount + 1);
    ensureSize(copies.binFill, binCount);
}

void makeCopies(Session& s) {
    ChainCopies& copies = s.copies;
    if (copies.made) return;
    // Each bin is filled from its end, since a chain runs against list order.
    copies.binStart[0] = 0;
    for (int32_t b = 0; b < s.binsUsed; ++b) copies.binStart[b + 1] = copies.binStart[b] + s.filedInBin[b];
    std::copy(copies.binStart.begin() + 1, copies.binStart.begin() + s.binsUsed + 1, copies.binFill.begin());
    for (int32_t i = 0; i < s.count; ++i) {
        const int32_t f = s.filedOf[i];
        if (f == unfiled) continue;
        const Ball& b = *s.balls[i];
        const int32_t at = --copies.binFill[f];
        copies.walk[at] = Walker{b.x, b.y, b.radius, i};
        copies.walkOf[i] = at;
    }
    copies.made = true;
}

// Every copy holds its ball's present place: makeCopies copied them, each
// ball a search moves is refreshed at once, and each ball's own move is
// refreshed before the next search. Only the searching ball's own copy may
// lag, and it is never read: a ball always touches itself.
void walkShortChains(Session& s, Ball& ball, int32_t self, const SearchedBins& searched) {
    makeCopies(s);
    const SimulationState& state = *s.state;
    const Walker* const walk = s.copies.walk.data();
    const int32_t* const binStart = s.copies.binStart.data();
    const double ownRadius = ball.radius;
    double x = ball.x;
    double y = ball.y;
    for (int pos = 0; pos < searched.count; ++pos) {
        const int32_t bin = searched.bins[pos];
        const int32_t end = binStart[bin + 1];
        for (int32_t m = binStart[bin]; m < end; ++m) {
            const Walker& w = walk[m];
            const int32_t item = w.item;
            if (item == self) {
                collideSelf(state, ball);
            } else {
                if (!touching(contactTest(x, y, ownRadius, w.x, w.y, w.radius))) continue;
                collide(state, ball, *s.balls[item]);
                refresh(s, item);
            }
            x = ball.x;
            y = ball.y;
        }
    }
}

// A pair that collide would find apart it would leave as it is, so it is not
// called for one.
void walkChains(Session& s, Ball& ball, int32_t self, const SearchedBins& searched, int64_t after) {
    makeCopies(s);
    const SimulationState& state = *s.state;
    const int32_t n = s.count;
    for (int pos = 0; pos < searched.count; ++pos) {
        const int32_t bin = searched.bins[pos];
        for (int32_t m = s.copies.binStart[bin]; m < s.copies.binStart[bin + 1]; ++m) {
            const int32_t item = s.copies.walk[m].item;
            if (walkRank(pos, item, n) <= after) continue;
            Ball& other = *s.balls[item];
            if (!touching(contactTest(ball.x, ball.y, ball.radius, other.x, other.y, other.radius))) continue;
            collide(state, ball, other);
            refresh(s, item);
            refresh(s, self);
        }
    }
}

}  // namespace caloria::fastsearch
