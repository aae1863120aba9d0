#pragma once
// The statistics report: one HTML page that stands alone (no script, nothing
// fetched from elsewhere, plots as inline SVG, the room's picture as a data
// URI), written from the run's statistics records.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "io/io_result.h"
#include "stats/measures.h"

namespace caloria {

// A copy of the room's pixels, rows from the top, 0x00BBGGRR.
struct RoomPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // width * height
};

// The room part of a surface of surfaceWidth x surfaceHeight pixels: its
// top-left roomWidth x roomHeight pixels. copyAll fills a buffer with the
// whole surface, rows from the top (Surface::copyPixelsTo, under its lock).
RoomPicture copyRoomPicture(int surfaceWidth, int surfaceHeight, int roomWidth, int roomHeight,
                            const std::function<void(uint32_t* pixels)>& copyAll);

// The page of a run's statistics; picture is null when the run does not
// draw.
std::string reportHtml(const RunStatistics& run, const RoomPicture* picture = nullptr);

// Writes the page to path, creating missing folders; a file that could not
// be written whole is removed, and the result says why.
IoResult writeReport(const RunStatistics& run, const RoomPicture* picture, const char* path);

// An uncompressed PNG (stored deflate blocks) of the picture shrunk by
// factor in each direction, each pixel the mean of its block.
std::string pngOfPicture(const RoomPicture& picture, int factor);

// RFC 4648 base64.
std::string base64(const std::string& bytes);

}  // namespace caloria
