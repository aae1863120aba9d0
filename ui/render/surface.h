#pragma once
// A drawing surface: 32-bit pixels, each the colour 0x00BBGGRR with 0xFF in its
// top byte (byte order R, G, B, 0xFF in memory), black at creation. Every
// drawing operation is done whole under the surface's own lock, so a reader
// taking the lock never sees half a disc.
#include <cstdint>
#include <mutex>
#include <vector>

namespace caloria {

constexpr uint32_t opaque(uint32_t color) { return (color & 0x00FFFFFFu) | 0xFF000000u; }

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
    // The pixel at (x, y) as 0x00BBGGRR, read under the lock.
    uint32_t pixel(int x, int y) const;

    // Black fill of a rectangle, clipped.
    void fillBlack(int left, int top, int width, int height);
    // Disc inscribed in [left, right) x [top, bottom), filled with color and
    // outlined by a one-pixel black line, clipped.
    void drawDisc(int left, int top, int right, int bottom, uint32_t color);
    // The whole of source into this surface from (0, 0), clipped.
    void copyFrom(const Surface& source);
    // Text from the built-in bitmap font, top-left corner at (x, y).
    void drawText(int x, int y, const char* text, uint32_t color);

private:
    int width_;
    int height_;
    std::vector<uint32_t> pixels_;
    mutable std::mutex mutex_;
};

}  // namespace caloria
