#pragma once
// Pixels as they lie in memory, handed to whoever reads them (the snapshot
// writer, a window showing them) by whoever owns them. A plain view, so the
// files need not know where the pixels come from.
#include <cstdint>

namespace caloria {

// Row y starts stride bytes after row y - 1; each pixel is 0x00BBGGRR with
// 0xFF on top (bytes R, G, B, 0xFF).
struct PixelView {
    const uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes from one row to the next
};

}  // namespace caloria
