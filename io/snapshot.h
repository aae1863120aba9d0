#pragma once
// A picture of the window surface as an uncompressed 24-bit BMP file (file
// header, 40-byte information header, pixel rows bottom-up).
#include <cstdint>

#include "io/io_result.h"

namespace caloria {

class Surface;

// Bytes per pixel row: three per pixel, rounded up to a multiple of four.
int32_t snapshotRowStride(int32_t width);

// Writes the whole surface to path, creating missing folders. The pixels are
// taken once, under the surface's lock, after the headers are written. Nothing
// is captured when the open fails; a file that could not be written whole is
// removed, and the result says why.
IoResult writeSnapshotBitmap(const Surface& surface, const char* path);

}  // namespace caloria
