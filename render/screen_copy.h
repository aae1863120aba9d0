#pragma once
// The picture a shell puts on screen: a copy of the window surface that takes
// over what changed since the last time, under the surface's lock, so that the
// shell draws on the screen after letting the lock go. A stalled screen then
// never stalls the simulation, and the copy never holds half a disc.
#include <cstdint>
#include <vector>

#include "render/surface.h"

namespace caloria {

class ScreenCopy {
public:
    explicit ScreenCopy(const Surface& surface);

    // Copies the rectangle that changed since the last take (the whole
    // surface when whole is set) and returns it; empty when nothing changed.
    PixelRect take(bool whole = false);

    // The copy's pixels as the surface keeps them: bytes R, G, B in memory
    // and a fourth that is not colour; row after row with no padding.
    const uint32_t* pixels() const { return pixels_.data(); }
    uint32_t* pixels() { return pixels_.data(); }
    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return width_ * static_cast<int>(sizeof(uint32_t)); }

private:
    const Surface& surface_;
    int width_;
    int height_;
    std::vector<uint32_t> pixels_;
};

}  // namespace caloria
