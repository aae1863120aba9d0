#include "render/surface.h"

#include <cassert>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>

namespace caloria {

namespace {

// ---------------------------------------------------------------------------
// Disc shapes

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

// A shape cached for one rectangle size: small enough to stay in cache.
struct CachedRow {
    int16_t begin;
    int16_t innerBegin;
    int16_t innerEnd;
    int16_t end;
};

struct DiscShape {
    std::vector<CachedRow> rows;
};

// Balls are drawn in a handful of sizes over and over; their rows are worked
// out once per size and kept for the life of the process. Shapes are never
// freed, so a worker still drawing while the process ends cannot touch freed
// memory; the table stays reachable, so leak checkers do not count them.
constexpr int64_t maxCachedExtent = 256;
std::atomic<const DiscShape*> shapeTable[maxCachedExtent * maxCachedExtent];
std::mutex shapeBuildMutex;

const DiscShape* cachedShape(int64_t w, int64_t h) {
    if (w > maxCachedExtent || h > maxCachedExtent) return nullptr;
    std::atomic<const DiscShape*>& slot = shapeTable[(w - 1) * maxCachedExtent + (h - 1)];
    const DiscShape* shape = slot.load(std::memory_order_acquire);
    if (shape != nullptr) return shape;
    std::lock_guard<std::mutex> lock(shapeBuildMutex);
    shape = slot.load(std::memory_order_relaxed);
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

// Writes value to the columns [from, to) of the rectangle, limited to the
// visible columns [first, last); x0 is the rectangle's left edge on the row.
inline void paintSpan(uint32_t* row, int64_t x0, int64_t from, int64_t to, uint32_t value, int64_t first,
                      int64_t last) {
    from = std::max(from, first);
    to = std::min(to, last);
    if (from < to) std::fill(row + (x0 + from), row + (x0 + to), value);
}

// ---------------------------------------------------------------------------
// Font: drawn for this program, one string per glyph, seven rows of five.

constexpr int firstGlyph = 32;
constexpr int lastGlyph = 126;
constexpr int glyphCount = lastGlyph - firstGlyph + 1;

constexpr const char* glyphArt[glyphCount] = {
    "..... ..... ..... ..... ..... ..... .....",  // space
    "..#.. ..#.. ..#.. ..#.. ..#.. ..... ..#..",  // !
    ".#.#. .#.#. ..... ..... ..... ..... .....",  // "
    ".#.#. .#.#. ##### .#.#. ##### .#.#. .#.#.",  // #
    "..#.. .#### #.#.. .###. ..#.# ####. ..#..",  // $
    "##... ##..# ...#. ..#.. .#... #..## ...##",  // %
    ".##.. #..#. #.#.. .#... #.#.# #..#. .##.#",  // &
    "..#.. ..#.. .#... ..... ..... ..... .....",  // '
    "...#. ..#.. .#... .#... .#... ..#.. ...#.",  // (
    ".#... ..#.. ...#. ...#. ...#. ..#.. .#...",  // )
    "..... ..#.. #.#.# .###. #.#.# ..#.. .....",  // *
    "..... ..#.. ..#.. ##### ..#.. ..#.. .....",  // +
    "..... ..... ..... ..... .##.. ..#.. .#...",  // ,
    "..... ..... ..... ##### ..... ..... .....",  // -
    "..... ..... ..... ..... ..... .##.. .##..",  // .
    "..... ....# ...#. ..#.. .#... #.... .....",  // /
    ".###. #...# #..## #.#.# ##..# #...# .###.",  // 0
    "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###.",  // 1
    ".###. #...# ....# ...#. ..#.. .#... #####",  // 2
    "##### ...#. ..#.. ...#. ....# #...# .###.",  // 3
    "...#. ..##. .#.#. #..#. ##### ...#. ...#.",  // 4
    "##### #.... ####. ....# ....# #...# .###.",  // 5
    "..##. .#... #.... ####. #...# #...# .###.",  // 6
    "##### ....# ...#. ..#.. .#... .#... .#...",  // 7
    ".###. #...# #...# .###. #...# #...# .###.",  // 8
    ".###. #...# #...# .#### ....# ...#. .##..",  // 9
    "..... .##.. .##.. ..... .##.. .##.. .....",  // :
    "..... .##.. .##.. ..... .##.. ..#.. .#...",  // ;
    "...#. ..#.. .#... #.... .#... ..#.. ...#.",  // <
    "..... ..... ##### ..... ##### ..... .....",  // =
    ".#... ..#.. ...#. ....# ...#. ..#.. .#...",  // >
    ".###. #...# ....# ...#. ..#.. ..... ..#..",  // ?
    ".###. #...# ....# .##.# #.#.# #.#.# .###.",  // @
    ".###. #...# #...# ##### #...# #...# #...#",  // A
    "####. #...# #...# ####. #...# #...# ####.",  // B
    ".###. #...# #.... #.... #.... #...# .###.",  // C
    "###.. #..#. #...# #...# #...# #..#. ###..",  // D
    "##### #.... #.... ####. #.... #.... #####",  // E
    "##### #.... #.... ####. #.... #.... #....",  // F
    ".###. #...# #.... #.### #...# #...# .####",  // G
    "#...# #...# #...# ##### #...# #...# #...#",  // H
    ".###. ..#.. ..#.. ..#.. ..#.. ..#.. .###.",  // I
    "..### ...#. ...#. ...#. ...#. #..#. .##..",  // J
    "#...# #..#. #.#.. ##... #.#.. #..#. #...#",  // K
    "#.... #.... #.... #.... #.... #.... #####",  // L
    "#...# ##.## #.#.# #.#.# #...# #...# #...#",  // M
    "#...# #...# ##..# #.#.# #..## #...# #...#",  // N
    ".###. #...# #...# #...# #...# #...# .###.",  // O
    "####. #...# #...# ####. #.... #.... #....",  // P
    ".###. #...# #...# #...# #.#.# #..#. .##.#",  // Q
    "####. #...# #...# ####. #.#.. #..#. #...#",  // R
    ".#### #.... #.... .###. ....# ....# ####.",  // S
    "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#..",  // T
    "#...# #...# #...# #...# #...# #...# .###.",  // U
    "#...# #...# #...# #...# #...# .#.#. ..#..",  // V
    "#...# #...# #...# #.#.# #.#.# #.#.# .#.#.",  // W
    "#...# #...# .#.#. ..#.. .#.#. #...# #...#",  // X
    "#...# #...# .#.#. ..#.. ..#.. ..#.. ..#..",  // Y
    "##### ....# ...#. ..#.. .#... #.... #####",  // Z
    ".###. .#... .#... .#... .#... .#... .###.",  // [
    "..... #.... .#... ..#.. ...#. ....# .....",  // backslash
    ".###. ...#. ...#. ...#. ...#. ...#. .###.",  // ]
    "..#.. .#.#. #...# ..... ..... ..... .....",  // ^
    "..... ..... ..... ..... ..... ..... #####",  // _
    ".#... ..#.. ...#. ..... ..... ..... .....",  // `
    "..... ..... .###. ....# .#### #...# .####",  // a
    "#.... #.... #.##. ##..# #...# #...# ####.",  // b
    "..... ..... .###. #.... #.... #...# .###.",  // c
    "....# ....# .##.# #..## #...# #...# .####",  // d
    "..... ..... .###. #...# ##### #.... .###.",  // e
    "..##. .#..# .#... ###.. .#... .#... .#...",  // f
    "..... .#### #...# #...# .#### ....# .###.",  // g
    "#.... #.... #.##. ##..# #...# #...# #...#",  // h
    "..#.. ..... .##.. ..#.. ..#.. ..#.. .###.",  // i
    "...#. ..... ..##. ...#. ...#. #..#. .##..",  // j
    "#.... #.... #..#. #.#.. ##... #.#.. #..#.",  // k
    ".##.. ..#.. ..#.. ..#.. ..#.. ..#.. .###.",  // l
    "..... ..... ##.#. #.#.# #.#.# #...# #...#",  // m
    "..... ..... #.##. ##..# #...# #...# #...#",  // n
    "..... ..... .###. #...# #...# #...# .###.",  // o
    "..... ..... ####. #...# ####. #.... #....",  // p
    "..... ..... .##.# #..## .#### ....# ....#",  // q
    "..... ..... #.##. ##..# #.... #.... #....",  // r
    "..... ..... .###. #.... .###. ....# ####.",  // s
    ".#... .#... ###.. .#... .#... .#..# ..##.",  // t
    "..... ..... #...# #...# #...# #..## .##.#",  // u
    "..... ..... #...# #...# #...# .#.#. ..#..",  // v
    "..... ..... #...# #...# #.#.# #.#.# .#.#.",  // w
    "..... ..... #...# .#.#. ..#.. .#.#. #...#",  // x
    "..... ..... #...# #...# .#### ....# .###.",  // y
    "..... ..... ##### ...#. ..#.. .#... #####",  // z
    "...#. ..#.. ..#.. .#... ..#.. ..#.. ...#.",  // {
    "..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..#..",  // |
    ".#... ..#.. ..#.. ...#. ..#.. ..#.. .#...",  // }
    "..... ..... .#... #.#.# ...#. ..... .....",  // ~
};

struct Font {
    // Bit 4 of a row is the glyph's leftmost column.
    uint8_t rows[glyphCount][fontGlyphHeight];
    bool valid;
};

constexpr Font buildFont() {
    Font font{};
    font.valid = true;
    for (int g = 0; g < glyphCount; ++g) {
        int cell = 0;
        for (const char* p = glyphArt[g]; *p != '\0'; ++p) {
            if (*p == ' ') continue;
            if ((*p != '#' && *p != '.') || cell >= fontGlyphWidth * fontGlyphHeight) {
                font.valid = false;
                break;
            }
            if (*p == '#') {
                font.rows[g][cell / fontGlyphWidth] |= static_cast<uint8_t>(1u << (fontGlyphWidth - 1 - cell % fontGlyphWidth));
            }
            ++cell;
        }
        if (cell != fontGlyphWidth * fontGlyphHeight) font.valid = false;
    }
    return font;
}

constexpr Font font = buildFont();
static_assert(font.valid, "every glyph is seven rows of five '#' or '.' cells");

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

int textWidth(const char* text) {
    return static_cast<int>(std::strlen(text)) * fontCellWidth;
}

PixelRect PixelRect::clippedTo(const PixelRect& other) const {
    PixelRect r{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                std::min(bottom, other.bottom)};
    if (r.empty()) return {};
    return r;
}

Surface::Surface(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), opaque(0)),
      // Nothing has been shown yet.
      changed_{0, 0, width_, height_} {}

std::unique_lock<std::mutex> Surface::lockAsWaiter() const {
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
        waiters_.fetch_add(1, std::memory_order_relaxed);
        lock.lock();
        waiters_.fetch_sub(1, std::memory_order_relaxed);
    }
    return lock;
}

uint32_t Surface::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    auto lock = lockAsWaiter();
    return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] & 0x00FFFFFFu;
}

SurfacePicture::SurfacePicture(const Surface& surface)
    : width_(surface.width()),
      height_(surface.height()),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_)) {
    surface.copyPixelsTo(pixels_.data());
}

void Surface::copyPixelsTo(uint32_t* destination) const {
    auto lock = lockAsWaiter();
    std::copy(pixels_.begin(), pixels_.end(), destination);
}

bool Surface::lockFree() const {
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    return lock.owns_lock();
}

void Surface::present(const std::function<void(const PixelView&, const PixelRect&)>& show) const {
    auto lock = lockAsWaiter();
    const PixelRect changed = changed_.clippedTo(bounds());
    changed_ = {};
    show(PixelView{pixels_.data(), width_, height_, width_ * static_cast<int>(sizeof(uint32_t))}, changed);
}

// ---- the batch guard ----

Surface::Lock::Lock(Surface& surface) : surface_(&surface), lock_(surface.lockAsWaiter()) {}

Surface::Lock::Lock(Surface& surface, std::defer_lock_t) : surface_(&surface), lock_(surface.mutex_, std::defer_lock) {}

Surface::Lock::Lock(Surface& surface, std::try_to_lock_t) : surface_(&surface), lock_(surface.mutex_, std::try_to_lock) {}

void Surface::Lock::takeAsWaiter() {
    lock_ = surface_->lockAsWaiter();
}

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
    if (moveDiscInside(*surface_, nullptr, oldLeft, oldTop, oldRight, oldBottom, left, top, right, bottom, color)) return;
    surface_->moveDiscUnlocked(oldLeft, oldTop, oldRight, oldBottom, left, top, right, bottom, color);
}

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
    if (&source == this) return;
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
    const int64_t rowFirst = std::max<int64_t>(0, -y0);
    const int64_t rowLast = std::min<int64_t>(h, height_ - y0);
    const int64_t colFirst = std::max<int64_t>(0, -x0);
    const int64_t colLast = std::min<int64_t>(w, width_ - x0);
    if (rowFirst >= rowLast || colFirst >= colLast) return;
    changed({static_cast<int>(x0 + colFirst), static_cast<int>(y0 + rowFirst), static_cast<int>(x0 + colLast),
             static_cast<int>(y0 + rowLast)});

    const uint32_t fill = opaque(color);
    const uint32_t line = opaque(0);
    const DiscShape* shape = cachedShape(w, h);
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
    for (int64_t j = rowFirst; j < rowLast; ++j) {
        DiscRow r;
        if (shape != nullptr) {
            const CachedRow& c = shape->rows[static_cast<size_t>(j)];
            r = {c.begin, c.innerBegin, c.innerEnd, c.end};
        } else {
            r = discRow(w, h, j);
        }
        uint32_t* row = pixels_.data() + (y0 + j) * width_;
        if (fill == line) {
            // An erase: outline and fill are the same black.
            paintSpan(row, x0, r.begin, r.end, line, colFirst, colLast);
        } else {
            paintSpan(row, x0, r.begin, r.innerBegin, line, colFirst, colLast);
            paintSpan(row, x0, r.innerBegin, r.innerEnd, fill, colFirst, colLast);
            paintSpan(row, x0, r.innerEnd, r.end, line, colFirst, colLast);
        }
    }
}

namespace {

// Row j of a w x h disc: from the table when the size is kept there.
inline DiscRow shapeRow(const DiscShape* shape, int64_t w, int64_t h, int64_t j) {
    if (shape != nullptr) {
        const CachedRow& c = shape->rows[static_cast<size_t>(j)];
        return {c.begin, c.innerBegin, c.innerEnd, c.end};
    }
    return discRow(w, h, j);
}

}  // namespace

namespace {

// The row loops of a move wholly inside the surface, writing one surface or
// two: with Two false, b is not touched (nor captured by name, which Clang
// would call unused).
template <bool Two>
void moveDiscRows(uint32_t* const a, uint32_t* const b, int64_t width, const CachedRow* oldRows, int64_t oldLeft,
                  int64_t oldTop, int64_t oh, const CachedRow* newRows, int64_t left, int64_t top, int64_t h,
                  bool samePlace, uint32_t color) {
    const uint32_t black = opaque(0);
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
        int64_t keepBegin = eraseEnd, keepEnd = eraseEnd;
        if (y >= top && y < top + h) {
            const CachedRow n = newRows[y - top];
            if (n.begin < n.end) {
                keepBegin = std::max<int64_t>(left + n.begin, eraseBegin);
                keepEnd = std::min<int64_t>(left + n.end, eraseEnd);
                if (keepBegin >= keepEnd) keepBegin = keepEnd = eraseEnd;
            }
        }
        const int64_t base = y * width;
        put(base + eraseBegin, base + keepBegin, black);
        put(base + keepEnd, base + eraseEnd, black);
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
    const bool samePlace = oldLeft == left && oldTop == top && oldRight == right && oldBottom == bottom;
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
            int64_t keepBegin = eraseEnd, keepEnd = eraseEnd;
            if (drawn && y >= top && y < static_cast<int64_t>(top) + h) {
                const DiscRow n = shapeRow(newShape, w, h, y - top);
                if (n.begin < n.end) {
                    keepBegin = left + static_cast<int64_t>(n.begin);
                    keepEnd = left + static_cast<int64_t>(n.end);
                }
            }
            uint32_t* row = pixels_.data() + y * width_;
            auto blacken = [&](int64_t from, int64_t to) {
                from = std::max<int64_t>(from, 0);
                to = std::min<int64_t>(to, width_);
                for (int64_t x = from; x < to; ++x) row[x] = black;
            };
            if (keepBegin >= keepEnd || keepEnd <= eraseBegin || keepBegin >= eraseEnd) {
                blacken(eraseBegin, eraseEnd);
            } else {
                blacken(eraseBegin, keepBegin);
                blacken(keepEnd, eraseEnd);
            }
        }
    }
    drawDiscUnlocked(left, top, right, bottom, color);
}

void Surface::drawTextUnlocked(int x, int y, const char* text, uint32_t color) {
    // Clipped in 64 bits: text near the largest int would overflow.
    const int64_t textRight = static_cast<int64_t>(x) + static_cast<int64_t>(std::strlen(text)) * fontCellWidth;
    const int64_t textBottom = static_cast<int64_t>(y) + fontCellHeight;
    changed(PixelRect{std::max(x, 0), std::max(y, 0), static_cast<int>(std::min<int64_t>(textRight, width_)),
                      static_cast<int>(std::min<int64_t>(textBottom, height_))});
    const uint32_t value = opaque(color);
    int64_t cellX = x;
    for (const char* p = text; *p != '\0'; ++p, cellX += fontCellWidth) {
        const int code = static_cast<unsigned char>(*p);
        if (code < firstGlyph || code > lastGlyph) continue;  // no glyph: a blank cell
        if (cellX >= width_ || cellX + fontGlyphWidth <= 0) continue;
        const uint8_t* glyph = font.rows[code - firstGlyph];
        for (int gy = 0; gy < fontGlyphHeight; ++gy) {
            const int64_t py = static_cast<int64_t>(y) + gy;
            if (py < 0 || py >= height_ || glyph[gy] == 0) continue;
            uint32_t* row = pixels_.data() + py * width_;
            for (int gx = 0; gx < fontGlyphWidth; ++gx) {
                const int64_t px = cellX + gx;
                if ((glyph[gy] & (1u << (fontGlyphWidth - 1 - gx))) != 0 && px >= 0 && px < width_) {
                    row[px] = value;
                }
            }
        }
    }
}

}  // namespace caloria
