#pragma once
// A picture in memory for the snapshot writer: black, as a new surface is,
// with pixels that a test sets directly.
#include <cstdint>
#include <vector>

#include "io/pixel_view.h"

namespace caloria {

struct Picture {
    Picture(int width, int height)
        : width(width), height(height), pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF000000u) {}
    PixelView view() const { return {pixels.data(), width, height, width * static_cast<int>(sizeof(uint32_t))}; }

    int width;
    int height;
    std::vector<uint32_t> pixels;
};

}  // namespace caloria
