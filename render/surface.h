#pragma once
// A drawing surface: 32-bit pixels, each the colour 0x00BBGGRR with 0xFF in its
// top byte (byte order R, G, B, 0xFF in memory), black at creation. Every
// drawing operation is done whole under the surface's own lock, so a reader
// taking the lock never sees half a disc.
#include <atomic>
#include <cassert>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "io/pixel_view.h"

namespace caloria {

constexpr uint32_t opaque(uint32_t color) { return (color & 0x00FFFFFFu) | 0xFF000000u; }

// A rectangle of pixels, right and bottom edges excluded; empty when it holds
// no pixel.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool empty() const { return left >= right || top >= bottom; }
    // The smallest rectangle holding both (an empty one adds nothing). Every
    // disc drawn adds its rectangle: kept inline, it costs a few compares.
    void add(const PixelRect& other) {
        if (other.empty()) return;
        if (empty()) {
            *this = other;
            return;
        }
        left = other.left < left ? other.left : left;
        top = other.top < top ? other.top : top;
        right = other.right > right ? other.right : right;
        bottom = other.bottom > bottom ? other.bottom : bottom;
    }
    // The part that lies inside other.
    PixelRect clippedTo(const PixelRect& other) const;
    bool intersects(const PixelRect& other) const {
        return !empty() && !other.empty() && left < other.right && other.left < right && top < other.bottom &&
               other.top < bottom;
    }
};

class Surface;

// A surface's pixels copied out under its lock, to read at leisure: nothing
// drawn later changes it.
class SurfacePicture {
public:
    SurfacePicture() = default;
    explicit SurfacePicture(const Surface& surface);

    int width() const { return width_; }
    int height() const { return height_; }
    // As Surface::pixel: 0x00BBGGRR, 0 outside.
    uint32_t pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
        return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] & 0x00FFFFFFu;
    }
    // The surface's own words, row after row.
    const std::vector<uint32_t>& words() const { return pixels_; }
    bool operator==(const SurfacePicture& other) const = default;

private:
    friend class RenderSurfaces;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_;
};

class Surface {
public:
    Surface(int width, int height);
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    PixelRect bounds() const { return {0, 0, width_, height_}; }
    // The pixel at (x, y) as 0x00BBGGRR, read under the lock; 0 outside the
    // surface.
    uint32_t pixel(int x, int y) const;
    // All width() x height() pixels into destination in one go under the
    // lock: a picture no draw is half-way through.
    void copyPixelsTo(uint32_t* destination) const;

    // Shows the surface: under the lock, hands show the pixels and the
    // rectangle that has changed since the last present (the whole surface
    // the first time), without copying them. For the one caller that puts the
    // surface on screen; show runs under the lock, so it copies or blits and
    // returns at once.
    void present(const std::function<void(const PixelView& pixels, const PixelRect& changed)>& show) const;

    // The surface's lock, held over one or several operations: the only way
    // to draw and to the raw pixels. It is what keeps a reader from seeing a
    // disc half drawn, so a drawing side lets go only between operations:
    // every disc is whole whenever the lock is free.
    class Lock {
    public:
        // Takes the lock as a counted waiter, as every reader does, so that a
        // batch of draws on another thread lets it in at the next disc.
        explicit Lock(Surface& surface);
        // Not locked yet: take() or takeAsWaiter() later.
        Lock(Surface& surface, std::defer_lock_t);
        // Locked only if the lock is free.
        Lock(Surface& surface, std::try_to_lock_t);
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        Lock(Lock&&) = default;

        // The drawing side takes the lock plainly: it is the one readers wait
        // for, not one of them.
        void take() { lock_.lock(); }
        void takeAsWaiter();
        void release() { lock_.unlock(); }
        bool holding() const { return lock_.owns_lock(); }
        const Surface& surface() const { return *surface_; }

        // Raw pixels, row by row from the top, width() to a row. Writing
        // through them counts the whole surface as changed.
        uint32_t* pixels();
        const uint32_t* pixels() const {
            assert(holding());
            return surface_->pixels_.data();
        }

        void fillBlack(int left, int top, int width, int height);
        void drawDisc(int left, int top, int right, int bottom, uint32_t color);
        void drawText(int x, int y, const char* text, uint32_t color);
        // The same pixels as erasing the disc of the first rectangle (a black
        // disc) and then drawing the disc of the second in color, but the
        // erase writes only where the second disc does not: a ball that moved
        // less than a pixel costs one disc instead of two.
        void moveDisc(int oldLeft, int oldTop, int oldRight, int oldBottom, int left, int top, int right, int bottom,
                      uint32_t color);
        // moveDisc on two surfaces of the same size at once: each row is
        // worked out once and written to both.
        static void moveDiscPair(Lock& first, Lock& second, int oldLeft, int oldTop, int oldRight, int oldBottom,
                                 int left, int top, int right, int bottom, uint32_t color);
        // The pixels of area from source to the same place here, clipped to
        // both surfaces.
        void copyRect(const Lock& source, const PixelRect& area);

    private:
        Surface* surface_;
        std::unique_lock<std::mutex> lock_;
    };

    // True while a thread waits for the lock as a counted waiter; a batch of
    // draws then lets go after its current disc.
    bool hasWaiter() const { return waiters_.load(std::memory_order_relaxed) != 0; }
    // True when nobody held the lock at the moment of asking (tests look
    // whether a drawing side has let it go).
    bool lockFree() const;

private:
    // The drawing itself; the caller holds the lock.
    void fillBlackUnlocked(int left, int top, int width, int height);
    void drawDiscUnlocked(int left, int top, int right, int bottom, uint32_t color);
    void drawTextUnlocked(int x, int y, const char* text, uint32_t color);
    void moveDiscUnlocked(int oldLeft, int oldTop, int oldRight, int oldBottom, int left, int top, int right,
                          int bottom, uint32_t color);
    void copyRectUnlocked(const Surface& source, const PixelRect& area);
    // The move on one surface, or on two at once when second is given, in the
    // usual case of kept shapes wholly inside; false (nothing written) when
    // the general path must do it.
    static bool moveDiscInside(Surface& first, Surface* second, int oldLeft, int oldTop, int oldRight,
                               int oldBottom, int left, int top, int right, int bottom, uint32_t color);
    void changed(const PixelRect& area) { changed_.add(area); }

    std::unique_lock<std::mutex> lockAsWaiter() const;

    int width_;
    int height_;
    std::vector<uint32_t> pixels_;
    mutable std::mutex mutex_;
    mutable std::atomic<int> waiters_{0};
    // What has changed since the last present, under the lock; present
    // empties it.
    mutable PixelRect changed_;
};

}  // namespace caloria
