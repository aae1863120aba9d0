#pragma once
// A picture of the window surface as an uncompressed 24-bit BMP file (file
// header, 40-byte information header, pixel rows bottom-up).
#include <cstdint>

#include "io/io_result.h"
#include "io/pixel_view.h"

namespace caloria {

// Bytes per pixel row: three per pixel, rounded up to a multiple of four.
int32_t snapshotRowStride(int32_t width);

// The size of the file of a picture of width by height pixels.
uint64_t snapshotFileBytes(int32_t width, int32_t height);

// Writes the pixels to path, creating missing folders. The caller captures
// them (a surface copies them out under its lock) and keeps them unchanged
// while this runs. A file that could not be written whole is removed, and the
// result says why.
IoResult writeSnapshotBitmap(const PixelView& picture, const char* path);

}  // namespace caloria
