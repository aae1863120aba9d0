#pragma once
// A drawing surface: 32-bit pixels, each the colour 0x00BBGGRR with 0xFF in its
// top byte (byte order R, G, B, 0xFF in memory), black at creation. Every
// drawing operation is done whole under the surface's own lock, so a reader
// taking the lock never sees half a disc.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace caloria {

constexpr uint32_t opaque(uint32_t color) { return (color & 0x00FFFFFFu) | 0xFF000000u; }

// The built-in font: glyphs of 5 x 7 pixels for ASCII 32 to 126, set in cells
// of 6 x 8 so that neighbouring characters keep a blank column between them.
constexpr int fontGlyphWidth = 5;
constexpr int fontGlyphHeight = 7;
constexpr int fontCellWidth = 6;
constexpr int fontCellHeight = 8;

class Surface {
public:
    Surface(int width, int height);
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    std::mutex& mutex() const { return mutex_; }
    // Raw pixels, row by row from the top; hold mutex() while reading them
    // when another thread may draw.
    const uint32_t* pixels() const { return pixels_.data(); }
    uint32_t* pixels() { return pixels_.data(); }
    // The pixel at (x, y) as 0x00BBGGRR, read under the lock; 0 outside the
    // surface.
    uint32_t pixel(int x, int y) const;
    // All width() x height() pixels into destination in one go under the
    // lock: a picture no draw is half-way through.
    void copyPixelsTo(uint32_t* destination) const;

    // Black fill of a rectangle, clipped.
    void fillBlack(int left, int top, int width, int height);
    // Disc inscribed in [left, right) x [top, bottom), filled with color and
    // outlined by a one-pixel black line, clipped.
    void drawDisc(int left, int top, int right, int bottom, uint32_t color);
    // The whole of source into this surface from (0, 0), clipped.
    void copyFrom(const Surface& source);
    // Text from the built-in bitmap font, top-left corner at (x, y). Only the
    // glyphs' own pixels are written; the background shows through.
    void drawText(int x, int y, const char* text, uint32_t color);

    // The same operations for a caller that already holds mutex(), so that it
    // can do several under one lock (a whole repaint, say). The lock is what
    // keeps a reader from seeing a disc half drawn, so release it only between
    // operations, never while one of them is running on another thread's
    // behalf; every disc must be whole whenever the lock is let go.
    void fillBlackUnlocked(int left, int top, int width, int height);
    void drawDiscUnlocked(int left, int top, int right, int bottom, uint32_t color);
    void drawTextUnlocked(int x, int y, const char* text, uint32_t color);
    // The same pixels as erasing the disc of the first rectangle (a black
    // disc) and then drawing the disc of the second in color, but the erase
    // writes only where the second disc does not: a ball that moved less than
    // a pixel costs one disc instead of two.
    void moveDiscUnlocked(int oldLeft, int oldTop, int oldRight, int oldBottom, int left, int top, int right,
                          int bottom, uint32_t color);
    // moveDiscUnlocked on two surfaces of the same size at once (the window
    // surface and the back buffer receive every ball alike): each row is
    // worked out once and written to both.
    static void moveDiscPairUnlocked(Surface& first, Surface& second, int oldLeft, int oldTop, int oldRight,
                                     int oldBottom, int left, int top, int right, int bottom, uint32_t color);

private:
    int width_;
    int height_;
    std::vector<uint32_t> pixels_;
    // Lock for every public operation: it counts as a waiter while it waits,
    // so a batch of draws holding the lock lets it in at the next disc.
    std::unique_lock<std::mutex> lockAsWaiter() const;

    mutable std::mutex mutex_;
    mutable std::atomic<int> waiters_{0};

public:
    // True while a thread waits for the lock through one of the public
    // operations; a batch of draws then lets go after its current disc.
    bool hasWaiter() const { return waiters_.load(std::memory_order_relaxed) != 0; }
};

// Width in pixels that drawText gives text: one cell per character.
int textWidth(const char* text);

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

}  // namespace caloria
