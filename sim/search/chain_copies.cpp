// The chain copies of the fast contact search (see chain_copies.h).
#include "sim/search/chain_copies.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "sim/search/grid_cells.h"

namespace caloria::fastsearch {

bool wideTestsAvailable() {
#ifdef CALORIA_WIDE_TESTS
    // GCC's answer includes whether the system saves the wide registers.
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

void reserveCopies(ChainCopies& copies, size_t count) {
    const size_t padded = count + copyPadding;
    ensureSize(copies.x, padded);
    ensureSize(copies.y, padded);
    ensureSize(copies.radius, padded);
    ensureSize(copies.reach, padded);
    ensureSize(copies.item, count);
    ensureSize(copies.ball, count);
    ensureSize(copies.walkOf, count);
    ensureSize(copies.binStart, binCount + 1);
    ensureSize(copies.binFill, binCount);
}

void makeCopies(ChainCopies& copies, std::span<Ball* const> balls, std::span<const int32_t> filedOf,
                std::span<const int32_t> filedInBin) {
    assert(balls.size() == filedOf.size());
    // Later calls in a sweep stop here, while moveCopy keeps the places current; the copies are
    // built afresh only once made has been cleared.
    if (copies.made) return;
    const int32_t binsUsed = static_cast<int32_t>(filedInBin.size());
    const int32_t n = static_cast<int32_t>(balls.size());
    // Each bin is filled from its end, since a chain runs against list order.
    copies.binStart[0] = 0;
    // A running sum: counts of 2, 0 and 3 give starts 0, 2, 2 and 5, an empty bin starting where
    // the next one does.
    for (int32_t b = 0; b < binsUsed; ++b) copies.binStart[b + 1] = copies.binStart[b] + filedInBin[b];
    // Starts each bin's fill mark at its end, here 2, 2 and 5. The marks count down to binStart,
    // which holds only if filedInBin agrees with filedOf.
    std::copy(copies.binStart.begin() + 1, copies.binStart.begin() + binsUsed + 1, copies.binFill.begin());
    for (int32_t i = 0; i < n; ++i) {
        const int32_t f = filedOf[i];
        // An unfiled ball gets no position and its walkOf entry is not renewed, so moveCopy must
        // be called for filed balls alone.
        if (f == unfiled) continue;
        const Ball& b = *balls[i];
        // If bin 2 of that example holds items 1, 4 and 6, they go to positions 4, 3 and 2, and a
        // walk meets item 6 first.
        const int32_t at = --copies.binFill[f];
        copies.x[at] = b.x;
        copies.y[at] = b.y;
        copies.radius[at] = b.radius;
        copies.reach[at] = std::fabs(b.radius) * reachScale;
        copies.item[at] = i;
        copies.ball[at] = balls[i];
        copies.walkOf[i] = at;
    }
    // The wide tests' padding: read, never used.
    const int32_t filed = copies.binStart[binsUsed];
    std::fill_n(copies.x.begin() + filed, copyPadding, 0.0);
    std::fill_n(copies.y.begin() + filed, copyPadding, 0.0);
    std::fill_n(copies.radius.begin() + filed, copyPadding, 0.0);
    std::fill_n(copies.reach.begin() + filed, copyPadding, 0.0);
    copies.made = true;
}

}  // namespace caloria::fastsearch
