#pragma once
// The shape of a disc: which pixels of a w x h rectangle belong to the disc
// inscribed in it, row by row, and which of them are its outline; and the
// rows of the sizes drawn over and over, worked out once and kept.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace caloria {

// The pixels of the disc inscribed in a w x h rectangle, one row at a time, in
// the rectangle's own coordinates. Row j covers the columns [begin, end); of
// these, [innerBegin, innerEnd) are the fill and the rest is outline. An empty
// row has begin == end. A pixel (i, j) belongs to the disc when its centre
// (i + 0.5, j + 0.5) lies in the ellipse inscribed in the rectangle (a centre
// never falls exactly on its border: the parities of 2i + 1 - w and 2j + 1 - h
// rule it out); it is outline when one of its four neighbours does not belong.
struct DiscRow {
    int64_t begin = 0;
    int64_t innerBegin = 0;
    int64_t innerEnd = 0;
    int64_t end = 0;
};
DiscRow discRow(int64_t width, int64_t height, int64_t row);

// A row of a kept shape: small enough for a shape to stay in cache.
struct CachedRow {
    int16_t begin;
    int16_t innerBegin;
    int16_t innerEnd;
    int16_t end;
};

struct DiscShape {
    std::vector<CachedRow> rows;  // one for each row of the rectangle
};

// Rectangles up to this side have their shape kept.
constexpr int64_t maxCachedExtent = 256;

namespace disc_shapes {
// The kept shapes, at (w - 1) * maxCachedExtent + (h - 1); null until a size
// is first drawn. Read inline, so that a disc of a kept size costs no call.
extern std::atomic<const DiscShape*> table[maxCachedExtent * maxCachedExtent];
// Builds the shape of a size not kept yet, under the shape cache's lock.
const DiscShape* build(int64_t width, int64_t height);
}  // namespace disc_shapes

// The kept shape of a w x h disc (w, h > 0), built the first time the size
// comes; null for a rectangle larger than maxCachedExtent either way. Any
// thread may ask; a shape, once built, stays for the life of the process.
inline const DiscShape* cachedShape(int64_t width, int64_t height) {
    if (width > maxCachedExtent || height > maxCachedExtent) return nullptr;
    const DiscShape* shape =
        disc_shapes::table[(width - 1) * maxCachedExtent + (height - 1)].load(std::memory_order_acquire);
    return shape != nullptr ? shape : disc_shapes::build(width, height);
}

// Row j of a w x h disc: from shape when the size is kept (shape not null),
// worked out otherwise.
inline DiscRow shapeRow(const DiscShape* shape, int64_t width, int64_t height, int64_t row) {
    if (shape != nullptr) {
        const CachedRow& c = shape->rows[static_cast<size_t>(row)];
        return {c.begin, c.innerBegin, c.innerEnd, c.end};
    }
    return discRow(width, height, row);
}

}  // namespace caloria
