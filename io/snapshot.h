#pragma once
// A picture of the window surface as an uncompressed 24-bit BMP file (file
// header, 40-byte information header, pixel rows bottom-up).
#include <cstdint>

namespace caloria {

class Surface;

// Bytes per pixel row: three per pixel, rounded up to a multiple of four.
int32_t snapshotRowStride(int32_t width);

// Writes the whole surface to path, creating missing folders. The pixels are
// taken once, under the surface's lock, after the headers are written. Returns
// false when the file cannot be opened or a write or the close fails; nothing
// is captured when the open fails.
bool writeSnapshotBitmap(const Surface& surface, const char* path);

}  // namespace caloria
