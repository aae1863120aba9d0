/*
 * Turns a view of 32-bit pixels into a 24-bit bitmap and writes it as headers followed by one
 * block of rows. The rows are first built in memory, in reverse order and with red and blue
 * exchanged. The header, the row buffer and the size forecast all take their row length from
 * snapshotRowStride, so they must keep sharing it.
 */
#include "io/snapshot.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "io/output_file.h"

namespace caloria {

namespace {

constexpr const char* snapshotKind = "snapshot";
constexpr int fileHeaderSize = 14;
constexpr int infoHeaderSize = 40;
constexpr int headerSize = fileHeaderSize + infoHeaderSize;

// Little-endian whatever the machine, one byte at a time.
void put16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put32(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value >> 16);
    at[3] = static_cast<uint8_t>(value >> 24);
}

void buildHeaders(uint8_t* h, int32_t width, int32_t height, int32_t stride) {
    const uint32_t imageBytes = static_cast<uint32_t>(height) * static_cast<uint32_t>(stride);
    put16(h + 0, 0x4D42);  // "BM"
    // The whole file's size: 10 by 2 pixels have a stride of 32, so 54 + 64 = 118.
    put32(h + 2, static_cast<uint32_t>(headerSize) + imageBytes);
    put16(h + 6, 0);
    put16(h + 8, 0);
    // The offset of the first pixel byte, directly after both headers.
    put32(h + 10, headerSize);
    put32(h + 14, infoHeaderSize);
    put32(h + 18, static_cast<uint32_t>(width));
    put32(h + 22, static_cast<uint32_t>(height));  // positive: rows bottom-up
    put16(h + 26, 1);
    put16(h + 28, 24);
    put32(h + 30, 0);  // uncompressed
    put32(h + 34, 0);  // image size left 0, as for any uncompressed bitmap
    // Resolution in both directions, then the two palette counts; 24-bit pixels need no palette.
    put32(h + 38, 0);
    put32(h + 42, 0);
    put32(h + 46, 0);
    put32(h + 50, 0);
}

}  // namespace

int32_t snapshotRowStride(int32_t width) {
    // Rounds up in bits to a multiple of 32: width 10 gives 240 + 31 = 271, cut to 256, so 32
    // bytes, of which 30 are pixels.
    return ((width * 24 + 31) & ~31) / 8;
}

uint64_t snapshotFileBytes(int32_t width, int32_t height) {
    // A negative size counts as zero, which leaves the 54 header bytes; the product is formed in
    // 64 bits.
    const int64_t rows = height > 0 ? height : 0;
    return static_cast<uint64_t>(headerSize) + static_cast<uint64_t>(snapshotRowStride(width > 0 ? width : 0)) *
                                                   static_cast<uint64_t>(rows);
}

IoResult writeSnapshotBitmap(const PixelView& picture, const char* path) {
    std::FILE* file = openOutputFile(path, "wb");
    if (file == nullptr) return outputFailure(snapshotKind, path, errno);

    const int32_t width = picture.width;
    const int32_t height = picture.height;
    const int32_t stride = snapshotRowStride(width);
    uint8_t header[headerSize];
    buildHeaders(header, width, height, stride);
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    int writeError = ok ? 0 : errno;

    // Kept between calls: a snapshot every tenth frame should not allocate
    // megabytes each time.
    thread_local std::vector<uint8_t> rows;
    // Also clears what the last picture left behind. The buffer belongs to the calling thread, so
    // writers on two threads do not share it.
    rows.assign(static_cast<size_t>(height) * static_cast<size_t>(stride), 0);  // filling bytes stay 0

    const auto* bytes = reinterpret_cast<const unsigned char*>(picture.pixels);
    for (int32_t y = 0; y < height; ++y) {
        // The file's first row is the picture's last: with height 3, y = 0 reads row 2. The step
        // is in bytes because the picture's stride may be wider than its pixels.
        const auto* source = reinterpret_cast<const uint32_t*>(
            bytes + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(picture.stride));
        uint8_t* out = rows.data() + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = source[x];  // 0x..BBGGRR
            // Blue goes first in the file: 0xFF112233 is written as 11 22 33, and the top byte is
            // dropped.
            out[0] = static_cast<uint8_t>(p >> 16);
            out[1] = static_cast<uint8_t>(p >> 8);
            out[2] = static_cast<uint8_t>(p);
            out += 3;
        }
    }
    // After a failed header the rows are not written, so writeError keeps the first reason. A
    // picture without pixels leaves a file of headers alone.
    if (ok && !rows.empty() && std::fwrite(rows.data(), 1, rows.size(), file) != rows.size()) {
        ok = false;
        writeError = errno;
    }
    return closeOutputFile(file, snapshotKind, path, ok, writeError);
}

}  // namespace caloria
