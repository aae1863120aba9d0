/*
 * Writes the balls as lines of text in the order of the state's linked list. Positions in a box
 * centred on the origin become pixels through scaleToPixels, and the first failed write ends the
 * walk and reaches the caller through closeOutputFile.
 */
#include "io/frame_log.h"

#include <cerrno>

#include "io/output_file.h"
#include "sim/state.h"
#include "sim/trunc.h"

namespace caloria {

namespace {
constexpr const char* frameLogKind = "frame log";
}  // namespace

int32_t scaleToPixels(int32_t lo, int32_t hi, double a, double b, double v) {
    // Order: (hi - lo) as double, / (b - a), * (v - a), + lo, truncated.
    const double span = static_cast<double>(hi - lo);
    // b must differ from a. Mapping 10 from [-50, 50] onto [0, 200] gives 200 / 100 * 60 + 0 =
    // 120.
    return truncToInt32((span / (b - a)) * (v - a) + static_cast<double>(lo));
}

IoResult writeFrameLog(const SimulationState& state, const char* path) {
    std::FILE* file = openOutputFile(path, "w");
    if (file == nullptr) return outputFailure(frameLogKind, path, errno);
    const double W = state.halfWidth;
    const double H = state.halfHeight;
    const int32_t widthPixels = truncToInt32(W + W);
    const int32_t heightPixels = truncToInt32(H + H);
    bool ok = true;
    int writeError = 0;
    for (const Ball* b = state.balls.first; b != nullptr && ok; b = b->next) {
        const int32_t px = scaleToPixels(0, widthPixels, -W, W, b->x);
        const int32_t py = scaleToPixels(0, heightPixels, -H, H, b->y);
        // Red is the lowest byte of the colour, so 0x00FF8000 is logged as 0 128 255.
        ok = std::fprintf(file, "%4d %4d %5.1lf %3d %3d %3d\n", px, py, b->radius,
                          static_cast<int>(b->color & 0xFFu), static_cast<int>((b->color >> 8) & 0xFFu),
                          static_cast<int>((b->color >> 16) & 0xFFu)) > 0;
        // Saved at once, because closing the file may change errno.
        if (!ok) writeError = errno;
    }
    return closeOutputFile(file, frameLogKind, path, ok, writeError);
}

}  // namespace caloria
