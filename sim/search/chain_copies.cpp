// The chain copies of the fast contact search (see chain_copies.h).
#include "sim/search/chain_copies.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "sim/search/grid_cells.h"

namespace caloria::fastsearch {

void reserveCopies(ChainCopies& copies, size_t count) {
    ensureSize(copies.x, count);
    ensureSize(copies.y, count);
    ensureSize(copies.radius, count);
    ensureSize(copies.item, count);
    ensureSize(copies.ball, count);
    ensureSize(copies.walkOf, count);
    ensureSize(copies.binStart, binCount + 1);
    ensureSize(copies.binFill, binCount);
}

void makeCopies(ChainCopies& copies, std::span<Ball* const> balls, std::span<const int32_t> filedOf,
                std::span<const int32_t> filedInBin) {
    assert(balls.size() == filedOf.size());
    if (copies.made) return;
    const int32_t binsUsed = static_cast<int32_t>(filedInBin.size());
    const int32_t n = static_cast<int32_t>(balls.size());
    // Each bin is filled from its end, since a chain runs against list order.
    copies.binStart[0] = 0;
    for (int32_t b = 0; b < binsUsed; ++b) copies.binStart[b + 1] = copies.binStart[b] + filedInBin[b];
    std::copy(copies.binStart.begin() + 1, copies.binStart.begin() + binsUsed + 1, copies.binFill.begin());
    for (int32_t i = 0; i < n; ++i) {
        const int32_t f = filedOf[i];
        if (f == unfiled) continue;
        const Ball& b = *balls[i];
        const int32_t at = --copies.binFill[f];
        copies.x[at] = b.x;
        copies.y[at] = b.y;
        copies.radius[at] = b.radius;
        copies.item[at] = i;
        copies.ball[at] = balls[i];
        copies.walkOf[i] = at;
    }
    copies.made = true;
}

}  // namespace caloria::fastsearch
