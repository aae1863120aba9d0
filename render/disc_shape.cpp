#include "render/disc_shape.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace caloria {

namespace {

// Up to this side the exact test m^2 h^2 <= w^2 (h^2 - dy^2) fits in 64 bits.
constexpr int64_t exactExtentLimit = 65535;

// Largest m with m^2 h^2 <= w^2 (h^2 - dy^2), m of the parity of w - 1, for
// row j; -1 when the row holds no pixel. In doubled units about the centre:
// column i lies at dx = 2i + 1 - w and row j at dy = 2j + 1 - h, so the
// membership test of a pixel centre needs no fractions.
int64_t rowHalfExtent(int64_t w, int64_t h, int64_t j) {
    const int64_t dyRaw = 2 * j + 1 - h;
    const int64_t dy = dyRaw < 0 ? -dyRaw : dyRaw;
    int64_t m;
    if (w <= exactExtentLimit && h <= exactExtentLimit) {
        const uint64_t hh = static_cast<uint64_t>(h) * static_cast<uint64_t>(h);
        const uint64_t rest = hh - static_cast<uint64_t>(dy) * static_cast<uint64_t>(dy);
        const uint64_t limit = static_cast<uint64_t>(w) * static_cast<uint64_t>(w) * rest;
        // The square root only gives the start; the integer test decides.
        const double estimate = static_cast<double>(w) * std::sqrt(static_cast<double>(rest)) / static_cast<double>(h);
        m = std::clamp<int64_t>(static_cast<int64_t>(estimate), 0, w);
        while (m > 0 && static_cast<uint64_t>(m) * static_cast<uint64_t>(m) * hh > limit) --m;
        while (m < w && static_cast<uint64_t>(m + 1) * static_cast<uint64_t>(m + 1) * hh <= limit) ++m;
    } else {
        // A disc this large only comes from absurd input; doubles are close
        // enough and keep the arithmetic from overflowing.
        const double hd = static_cast<double>(h);
        const double dyd = static_cast<double>(dy);
        const double estimate = std::floor(static_cast<double>(w) * std::sqrt((hd - dyd) * (hd + dyd)) / hd);
        m = std::clamp<int64_t>(static_cast<int64_t>(estimate), 0, w);
    }
    if (((m ^ (w - 1)) & 1) != 0) --m;
    return m;
}

struct Span {
    int64_t begin;
    int64_t end;
};

Span rowSpan(int64_t w, int64_t h, int64_t j) {
    if (j < 0 || j >= h) return {0, 0};
    const int64_t m = rowHalfExtent(w, h, j);
    if (m < 0) return {0, 0};
    return {(w - 1 - m) / 2, (w - 1 + m) / 2 + 1};
}

}  // namespace

DiscRow discRow(int64_t w, int64_t h, int64_t j) {
    if (w <= 0 || h <= 0 || j < 0 || j >= h) return {};
    const Span here = rowSpan(w, h, j);
    if (here.begin >= here.end) return {};
    DiscRow row{here.begin, here.end, here.end, here.end};
    // Rows outside the rectangle are empty, so the first and last rows come
    // out all outline.
    const Span above = rowSpan(w, h, j - 1);
    const Span below = rowSpan(w, h, j + 1);
    if (above.begin >= above.end || below.begin >= below.end) return row;
    const int64_t inner0 = std::max({here.begin + 1, above.begin, below.begin});
    const int64_t inner1 = std::min({here.end - 1, above.end, below.end});
    if (inner0 < inner1) {
        row.innerBegin = inner0;
        row.innerEnd = inner1;
    }
    return row;
}

// Balls are drawn in a handful of sizes over and over; their rows are worked
// out once per size and kept for the life of the process. Shapes are never
// freed, so a worker still drawing while the process ends cannot touch freed
// memory; the table stays reachable, so leak checkers do not count them.
std::atomic<const DiscShape*> disc_shapes::table[maxCachedExtent * maxCachedExtent];

namespace {
std::mutex shapeBuildMutex;
}  // namespace

const DiscShape* disc_shapes::build(int64_t w, int64_t h) {
    std::atomic<const DiscShape*>& slot = table[(w - 1) * maxCachedExtent + (h - 1)];
    std::lock_guard<std::mutex> lock(shapeBuildMutex);
    const DiscShape* shape = slot.load(std::memory_order_relaxed);
    if (shape == nullptr) {
        auto* built = new DiscShape;
        built->rows.reserve(static_cast<size_t>(h));
        for (int64_t j = 0; j < h; ++j) {
            const DiscRow row = discRow(w, h, j);
            built->rows.push_back({static_cast<int16_t>(row.begin), static_cast<int16_t>(row.innerBegin),
                                   static_cast<int16_t>(row.innerEnd), static_cast<int16_t>(row.end)});
        }
        slot.store(built, std::memory_order_release);
        shape = built;
    }
    return shape;
}

}  // namespace caloria
