#pragma once
// What a search gathers: the balls of its searched chains that can touch the
// searching ball, each with its rank in the chain walk. The index and the
// neighbour lists both gather into this shape, and the replay walks it.
#include <cstdint>

namespace caloria::fastsearch {

constexpr int32_t noSearchedBin = -3;  // an unused place of a search order

// Position in the chain walk: the bin's place in the search order, then the
// place in its chain, which runs against list order.
inline int64_t walkRank(int pos, int32_t item, int32_t n) {
    return static_cast<int64_t>(pos) * n + (n - 1 - item);
}

// A ball gathered for one search, with the place it had then.
struct Near {
    double x;
    double y;
    double radius;
    int64_t rank;
    int32_t item;
    int32_t slot;  // its entry in the index: the replay keeps it current without looking it up
};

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
inline int32_t keepIfAhead(const Gather& g, int32_t filed, int32_t item, int32_t slot, double x, double y,
                           double radius, Near* near, int32_t nearCount) {
    const int pos = orderPosition(g, filed);
    if (pos < 0) return nearCount;
    const int64_t rank = walkRank(pos, item, g.n);
    if (rank <= g.after) return nearCount;
    near[nearCount] = Near{x, y, radius, rank, item, slot};
    return nearCount + 1;
}

}  // namespace caloria::fastsearch
