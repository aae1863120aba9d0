/*
 * Holds a picture as rows of 32-bit pixels and draws discs, text, black fills and copies into it,
 * clipped to its edges. Drawing goes through a Surface::Lock, which holds the mutex and forwards
 * to the Unlocked routines; these take no lock themselves and rely on the batch. They report the
 * area they touch through changed(), and present hands that area to a viewer and starts a new one.
 * A moved disc first tries moveDiscInside, which needs cached shapes and no clipping, and
 * otherwise falls back to moveDiscUnlocked, which clips each row.
 */
#include "render/surface.h"

#include <cassert>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>

#include "render/disc_shape.h"
#include "render/font.h"

namespace caloria {

namespace {

// Writes value to the columns [from, to) of the rectangle, limited to the
// visible columns [first, last); x0 is the rectangle's left edge on the row.
inline void paintSpan(uint32_t* row, int64_t x0, int64_t from, int64_t to, uint32_t value, int64_t first,
                      int64_t last) {
    // Columns count from the rectangle's left edge, not the surface's. With x0 = -2 and first = 2,
    // a span [0, 5) shrinks to [2, 5) and lands on pixels 0 to 2.
    from = std::max(from, first);
    to = std::min(to, last);
    if (from < to) std::fill(row + (x0 + from), row + (x0 + to), value);
}

// The columns [begin, end) of an old disc's row that a move leaves to the new
// disc's row [newBegin, newEnd) over it: the overlap of the two, or the empty
// span at eraseEnd when they do not overlap. The erase writes the rest.
struct Kept {
    int64_t begin;
    int64_t end;
};
// For an old row [10, 20) and a new one [13, 23) the result is [13, 20): the erase writes 10 to 12
// and nothing after 20.
inline Kept keptOfErase(int64_t eraseBegin, int64_t eraseEnd, int64_t newBegin, int64_t newEnd) {
    const int64_t begin = std::max(newBegin, eraseBegin);
    const int64_t end = std::min(newEnd, eraseEnd);
    // An empty span at eraseEnd makes the caller's first piece, up to begin, the whole old row and
    // its second piece, from end, empty, so callers need no separate case.
    if (begin >= end) return {eraseEnd, eraseEnd};
    return {begin, end};
}

}  // namespace

PixelRect PixelRect::clippedTo(const PixelRect& other) const {
    PixelRect r{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                std::min(bottom, other.bottom)};
    // Rectangles that do not meet would leave right below left or bottom below top; callers get
    // one default rectangle instead of such leftovers.
    if (r.empty()) return {};
    return r;
}

// Negative sizes become 0 before the product is formed, as they would turn into huge values in
// size_t. The pixel count reads the members width_ and height_, so both must be declared before
// pixels_.
Surface::Surface(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), opaque(0)),
      // Nothing has been shown yet.
      changed_{0, 0, width_, height_} {}

// Counts the caller in waiters_ only while it is blocked; a lock that is free at once leaves the
// count alone. A drawing batch can thus learn that someone is waiting and let go between two
// discs. The calling thread must not already hold this mutex, since it cannot be locked twice.
std::unique_lock<std::mutex> Surface::lockAsWaiter() const {
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
        // Relaxed order is enough: the count is only a hint, and the mutex itself orders the
        // accesses to the pixels.
        waiters_.fetch_add(1, std::memory_order_relaxed);
        lock.lock();
        waiters_.fetch_sub(1, std::memory_order_relaxed);
    }
    return lock;
}

// Takes the lock for each call, so it must not be used by a thread that holds a batch on this
// surface. Positions outside give 0, and the mask drops the top byte, leaving only the colour.
uint32_t Surface::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    auto lock = lockAsWaiter();
    return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] & 0x00FFFFFFu;
}

SurfacePicture::SurfacePicture(const Surface& surface)
    : width_(surface.width()),
      height_(surface.height()),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_)) {
    // The vector already has its full size here, so the allocation happens before the lock is
    // taken and only the copy runs under it.
    surface.copyPixelsTo(pixels_.data());
}

// The destination must have room for width_ * height_ pixels; they are written without padding.
void Surface::copyPixelsTo(uint32_t* destination) const {
    auto lock = lockAsWaiter();
    std::copy(pixels_.begin(), pixels_.end(), destination);
}

// Tries the mutex and lets it go again on return, so the answer may be out of date as soon as the
// caller has it. The thread that holds the lock must not ask.
bool Surface::lockFree() const {
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    return lock.owns_lock();
}

// Each change is handed out once: the record is cleared before show runs, so a second viewer would
// miss what the first has taken. show runs under the lock; it must not call anything that locks
// this surface, and the view's pointer should not be used after it returns.
void Surface::present(const std::function<void(const PixelView&, const PixelRect&)>& show) const {
    auto lock = lockAsWaiter();
    const PixelRect changed = changed_.clippedTo(bounds());
    changed_ = {};
    show(PixelView{pixels_.data(), width_, height_, width_ * static_cast<int>(sizeof(uint32_t))}, changed);
}

// ---- the batch guard ----

Surface::Lock::Lock(Surface& surface) : surface_(&surface), lock_(surface.lockAsWaiter()) {}

// Starts without the mutex; take or takeAsWaiter must come before any drawing.
Surface::Lock::Lock(Surface& surface, std::defer_lock_t) : surface_(&surface), lock_(surface.mutex_, std::defer_lock) {}

// May end up without the mutex, so the caller has to check holding() before it draws.
Surface::Lock::Lock(Surface& surface, std::try_to_lock_t) : surface_(&surface), lock_(surface.mutex_, std::try_to_lock) {}

// The new lock is acquired before the old value of lock_ is replaced, so a batch that already
// holds the mutex would wait on itself. Release first, as repaintAll does between discs.
void Surface::Lock::takeAsWaiter() {
    lock_ = surface_->lockAsWaiter();
}

// Writes through the raw pointer cannot be followed, so the whole surface is reported as changed
// in advance. The pointer is for use only while this batch holds the lock.
uint32_t* Surface::Lock::pixels() {
    assert(holding());
    surface_->changed(surface_->bounds());
    return surface_->pixels_.data();
}

void Surface::Lock::fillBlack(int left, int top, int width, int height) {
    assert(holding());
    surface_->fillBlackUnlocked(left, top, width, height);
}

void Surface::Lock::drawDisc(int left, int top, int right, int bottom, uint32_t color) {
    assert(holding());
    surface_->drawDiscUnlocked(left, top, right, bottom, color);
}

void Surface::Lock::drawText(int x, int y, const char* text, uint32_t color) {
    assert(holding());
    surface_->drawTextUnlocked(x, y, text, color);
}

void Surface::Lock::moveDisc(int oldLeft, int oldTop, int oldRight, int oldBottom, int left, int top, int right,
                              int bottom, uint32_t color) {
    assert(holding());
    // A false result comes before any pixel is written, so the clipping version starts from an
    // untouched surface.
    if (moveDiscInside(*surface_, nullptr, oldLeft, oldTop, oldRight, oldBottom, left, top, right, bottom, color)) return;
    surface_->moveDiscUnlocked(oldLeft, oldTop, oldRight, oldBottom, left, top, right, bottom, color);
}

// Both surfaces get the same move in one pass over the rows when they have the same size and the
// discs lie inside; otherwise each is moved separately with its own clipping.
void Surface::Lock::moveDiscPair(Lock& first, Lock& second, int oldLeft, int oldTop, int oldRight, int oldBottom,
                                  int left, int top, int right, int bottom, uint32_t color) {
    assert(first.holding() && second.holding());
    if (moveDiscInside(*first.surface_, second.surface_, oldLeft, oldTop, oldRight, oldBottom, left, top, right,
                       bottom, color)) {
        return;
    }
    first.surface_->moveDiscUnlocked(oldLeft, oldTop, oldRight, oldBottom, left, top, right, bottom, color);
    second.surface_->moveDiscUnlocked(oldLeft, oldTop, oldRight, oldBottom, left, top, right, bottom, color);
}

void Surface::Lock::copyRect(const Lock& source, const PixelRect& area) {
    assert(holding() && source.holding());
    surface_->copyRectUnlocked(*source.surface_, area);
}

// ---- the drawing ----

void Surface::copyRectUnlocked(const Surface& source, const PixelRect& area) {
    // Copying a surface onto itself would change nothing, so it is not reported as a change
    // either.
    if (&source == this) return;
    // Clipped to both surfaces because their sizes may differ; each row offset below uses its own
    // surface's width.
    const PixelRect r = area.clippedTo(bounds()).clippedTo(source.bounds());
    if (r.empty()) return;
    changed(r);
    for (int y = r.top; y < r.bottom; ++y) {
        const uint32_t* from = source.pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(source.width_);
        std::copy(from + r.left, from + r.right, pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_) + r.left);
    }
}

void Surface::fillBlackUnlocked(int left, int top, int width, int height) {
    const int64_t x0 = std::max<int64_t>(left, 0);
    const int64_t y0 = std::max<int64_t>(top, 0);
    // The sum is formed in 64 bits, as left + width may exceed int. With left = -5 and width = 10
    // the columns are [0, 5).
    const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(left) + width, width_);
    const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(top) + height, height_);
    if (x0 >= x1 || y0 >= y1) return;
    changed({static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)});
    const uint32_t black = opaque(0);
    for (int64_t y = y0; y < y1; ++y) {
        uint32_t* row = pixels_.data() + y * width_;
        std::fill(row + x0, row + x1, black);
    }
}

void Surface::drawDiscUnlocked(int left, int top, int right, int bottom, uint32_t color) {
    // 64 bits: a rectangle from a huge radius may span more than int holds.
    const int64_t w = static_cast<int64_t>(right) - left;
    const int64_t h = static_cast<int64_t>(bottom) - top;
    if (w <= 0 || h <= 0) return;
    const int64_t x0 = left;
    const int64_t y0 = top;
    // Visible rows and columns, counted within the disc's rectangle. With top = -3, h = 10 and
    // height_ = 5, rows [3, 8) are drawn, on surface rows 0 to 4.
    const int64_t rowFirst = std::max<int64_t>(0, -y0);
    const int64_t rowLast = std::min<int64_t>(h, height_ - y0);
    const int64_t colFirst = std::max<int64_t>(0, -x0);
    const int64_t colLast = std::min<int64_t>(w, width_ - x0);
    if (rowFirst >= rowLast || colFirst >= colLast) return;
    // The casts cannot overflow: after clipping, every edge lies within the surface.
    changed({static_cast<int>(x0 + colFirst), static_cast<int>(y0 + rowFirst), static_cast<int>(x0 + colLast),
             static_cast<int>(y0 + rowLast)});

    const uint32_t fill = opaque(color);
    const uint32_t line = opaque(0);
    const DiscShape* shape = cachedShape(w, h);
    // Only the columns must be wholly visible here; rows cut off at the top or bottom are already
    // left out by rowFirst and rowLast.
    if (shape != nullptr && colFirst == 0 && colLast == w) {
        // Every column visible, the usual case: the rows go straight in.
        uint32_t* origin = pixels_.data() + y0 * width_ + x0;
        // Spans are a few pixels long: plain store loops beat the set-up of
        // a vectorised fill. Fill the whole span, then put the outline on.
        const CachedRow* rows = shape->rows.data();
        for (int64_t j = rowFirst; j < rowLast; ++j) {
            const CachedRow c = rows[j];
            uint32_t* row = origin + j * width_;
            for (int x = c.begin; x < c.end; ++x) row[x] = fill;
            if (fill != line) {
                for (int x = c.begin; x < c.innerBegin; ++x) row[x] = line;
                for (int x = c.innerEnd; x < c.end; ++x) row[x] = line;
            }
        }
        return;
    }
    // Discs cut by the left or right edge, and those with no cached shape, come here. shapeRow
    // accepts the null shape and paintSpan clips each span.
    for (int64_t j = rowFirst; j < rowLast; ++j) {
        const DiscRow r = shapeRow(shape, w, h, j);
        uint32_t* row = pixels_.data() + (y0 + j) * width_;
        if (fill == line) {
            // An erase: outline and fill are the same black.
            paintSpan(row, x0, r.begin, r.end, line, colFirst, colLast);
        } else {
            // A row with begin 2, innerBegin 4, innerEnd 8 and end 10 gets outline on columns 2
            // and 3, colour on 4 to 7 and outline on 8 and 9.
            paintSpan(row, x0, r.begin, r.innerBegin, line, colFirst, colLast);
            paintSpan(row, x0, r.innerBegin, r.innerEnd, fill, colFirst, colLast);
            paintSpan(row, x0, r.innerEnd, r.end, line, colFirst, colLast);
        }
    }
}

namespace {

// The row loops of a move wholly inside the surface, writing one surface or
// two: with Two false, b is not touched (nor captured by name, which Clang
// would call unused).
template <bool Two>
void moveDiscRows(uint32_t* const a, uint32_t* const b, int64_t width, const CachedRow* oldRows, int64_t oldLeft,
                  int64_t oldTop, int64_t oh, const CachedRow* newRows, int64_t left, int64_t top, int64_t h,
                  bool samePlace, uint32_t color) {
    const uint32_t black = opaque(0);
    // Takes indexes into the whole pixel array, not columns. One index serves both surfaces, so
    // they must have the same width. Nothing is clipped: moveDiscInside has to check both
    // rectangles first.
    auto put = [=](int64_t from, int64_t to, uint32_t value) {
        for (int64_t x = from; x < to; ++x) {
            a[x] = value;
            if constexpr (Two) b[x] = value;
        }
    };
    // A ball that moved less than a pixel covers its old disc exactly: the
    // erase has nothing left to do.
    for (int64_t j = 0; j < (samePlace ? 0 : oh); ++j) {
        const int64_t y = oldTop + j;
        const CachedRow o = oldRows[j];
        const int64_t eraseBegin = oldLeft + o.begin;
        const int64_t eraseEnd = oldLeft + o.end;
        // Rows that the new disc does not reach keep this empty span and are erased from end to
        // end.
        Kept keep{eraseEnd, eraseEnd};
        if (y >= top && y < top + h) {
            // The same surface row has a different index in each disc: with oldTop = 5 and top =
            // 7, old row 4 lies at y = 9 and meets new row 2.
            const CachedRow n = newRows[y - top];
            keep = keptOfErase(eraseBegin, eraseEnd, left + n.begin, left + n.end);
        }
        const int64_t base = y * width;
        // Black goes only to the left and right of the new disc's row; the pixels in between are
        // left to the loop that draws it.
        put(base + eraseBegin, base + keep.begin, black);
        put(base + keep.end, base + eraseEnd, black);
    }
    const uint32_t fill = opaque(color);
    for (int64_t j = 0; j < h; ++j) {
        const CachedRow c = newRows[j];
        const int64_t base = (top + j) * width + left;
        put(base + c.begin, base + c.innerBegin, black);
        put(base + c.innerBegin, base + c.innerEnd, fill);
        put(base + c.innerEnd, base + c.end, black);
    }
}

}  // namespace

// Returns false without having written or reported anything when a rectangle is empty or reaches
// outside, the two surfaces differ in size, or a shape is not cached. The caller must then do the
// move another way.
bool Surface::moveDiscInside(Surface& first, Surface* second, int oldLeft, int oldTop, int oldRight, int oldBottom,
                             int left, int top, int right, int bottom, uint32_t color) {
    const int64_t ow = static_cast<int64_t>(oldRight) - oldLeft;
    const int64_t oh = static_cast<int64_t>(oldBottom) - oldTop;
    const int64_t w = static_cast<int64_t>(right) - left;
    const int64_t h = static_cast<int64_t>(bottom) - top;
    const int64_t width = first.width_;
    const int64_t height = first.height_;
    auto inside = [&](int64_t l, int64_t t, int64_t rw, int64_t rh) {
        return rw > 0 && rh > 0 && l >= 0 && t >= 0 && l + rw <= width && t + rh <= height;
    };
    if (!inside(oldLeft, oldTop, ow, oh) || !inside(left, top, w, h)) return false;
    if (second != nullptr && (second->width_ != width || second->height_ != height)) return false;
    const DiscShape* oldShape = cachedShape(ow, oh);
    const DiscShape* newShape = cachedShape(w, h);
    if (oldShape == nullptr || newShape == nullptr) return false;
    // All four edges are compared, since a disc of another size at the same corner would not cover
    // the old one exactly.
    const bool samePlace = oldLeft == left && oldTop == top && oldRight == right && oldBottom == bottom;
    // One rectangle spans the old and the new disc, so both the erased and the drawn pixels reach
    // the next viewer.
    PixelRect touched{left, top, right, bottom};
    touched.add(PixelRect{oldLeft, oldTop, oldRight, oldBottom});
    first.changed(touched);
    if (second != nullptr) {
        second->changed(touched);
        moveDiscRows<true>(first.pixels_.data(), second->pixels_.data(), width, oldShape->rows.data(), oldLeft, oldTop,
                           oh, newShape->rows.data(), left, top, h, samePlace, color);
    } else {
        moveDiscRows<false>(first.pixels_.data(), nullptr, width, oldShape->rows.data(), oldLeft, oldTop, oh,
                            newShape->rows.data(), left, top, h, samePlace, color);
    }
    return true;
}

// Blackens what the old disc covered outside the new one, then draws the new one. An empty old
// rectangle skips the erase; an empty new one leaves the old disc erased whole.
void Surface::moveDiscUnlocked(int oldLeft, int oldTop, int oldRight, int oldBottom, int left, int top, int right,
                               int bottom, uint32_t color) {
    const int64_t ow = static_cast<int64_t>(oldRight) - oldLeft;
    const int64_t oh = static_cast<int64_t>(oldBottom) - oldTop;
    if (ow > 0 && oh > 0) {
        const int64_t w = static_cast<int64_t>(right) - left;
        const int64_t h = static_cast<int64_t>(bottom) - top;
        const bool drawn = w > 0 && h > 0;
        const DiscShape* oldShape = cachedShape(ow, oh);
        const DiscShape* newShape = drawn ? cachedShape(w, h) : nullptr;
        // Widened before the sign is turned, because the smallest int has no positive counterpart.
        const int64_t rowFirst = std::max<int64_t>(0, -static_cast<int64_t>(oldTop));
        const int64_t rowLast = std::min<int64_t>(oh, height_ - static_cast<int64_t>(oldTop));
        changed(PixelRect{oldLeft, oldTop, oldRight, oldBottom}.clippedTo(bounds()));
        const uint32_t black = opaque(0);
        for (int64_t j = rowFirst; j < rowLast; ++j) {
            const int64_t y = oldTop + j;
            const DiscRow o = shapeRow(oldShape, ow, oh, j);
            const int64_t eraseBegin = oldLeft + static_cast<int64_t>(o.begin);
            const int64_t eraseEnd = oldLeft + static_cast<int64_t>(o.end);
            // The part of the old row that the new disc covers is left to it.
            Kept keep{eraseEnd, eraseEnd};
            if (drawn && y >= top && y < static_cast<int64_t>(top) + h) {
                const DiscRow n = shapeRow(newShape, w, h, y - top);
                keep = keptOfErase(eraseBegin, eraseEnd, left + n.begin, left + n.end);
            }
            uint32_t* row = pixels_.data() + y * width_;
            // Rows are already limited to the surface, columns are not: the old disc may stick out
            // at the left or right.
            auto blacken = [&](int64_t from, int64_t to) {
                from = std::max<int64_t>(from, 0);
                to = std::min<int64_t>(to, width_);
                for (int64_t x = from; x < to; ++x) row[x] = black;
            };
            blacken(eraseBegin, keep.begin);
            blacken(keep.end, eraseEnd);
        }
    }
    // Needed even for a disc that stays put, as the erase left the shared pixels untouched. It
    // clips and reports the new rectangle itself.
    drawDiscUnlocked(left, top, right, bottom, color);
}

void Surface::drawTextUnlocked(int x, int y, const char* text, uint32_t color) {
    // Clipped in 64 bits: text near the largest int would overflow.
    const int64_t textRight = static_cast<int64_t>(x) + static_cast<int64_t>(std::strlen(text)) * fontCellWidth;
    const int64_t textBottom = static_cast<int64_t>(y) + fontCellHeight;
    changed(PixelRect{std::max(x, 0), std::max(y, 0), static_cast<int>(std::min<int64_t>(textRight, width_)),
                      static_cast<int>(std::min<int64_t>(textBottom, height_))});
    const uint32_t value = opaque(color);
    // Kept in 64 bits so that a long text can run past the largest int while its cells are
    // skipped.
    int64_t cellX = x;
    for (const char* p = text; *p != '\0'; ++p, cellX += fontCellWidth) {
        // Plain char may be signed; without the cast, bytes above 127 would arrive as negative
        // codes.
        const uint8_t* glyph = glyphRows(static_cast<unsigned char>(*p));
        if (glyph == nullptr) continue;  // no glyph: a blank cell
        // Skips cells with no visible column: at cellX = -5 the glyph ends just before pixel 0, at
        // -4 its last column still shows.
        if (cellX >= width_ || cellX + fontGlyphWidth <= 0) continue;
        for (int gy = 0; gy < fontGlyphHeight; ++gy) {
            const int64_t py = static_cast<int64_t>(y) + gy;
            if (py < 0 || py >= height_ || glyph[gy] == 0) continue;
            uint32_t* row = pixels_.data() + py * width_;
            for (int gx = 0; gx < fontGlyphWidth; ++gx) {
                const int64_t px = cellX + gx;
                // gx = 0 tests bit 4, the leftmost column, and gx = 4 tests bit 0. Clear bits
                // write nothing, so the background shows through and a caller replacing older text
                // must clear the area first, as drawFrameCounter does.
                if ((glyph[gy] & (1u << (fontGlyphWidth - 1 - gx))) != 0 && px >= 0 && px < width_) {
                    row[px] = value;
                }
            }
        }
    }
}

}  // namespace caloria
