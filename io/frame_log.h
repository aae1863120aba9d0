#pragma once
#include <cstdint>

#include "io/io_result.h"

namespace caloria {

struct SimulationState;

// Maps v linearly from [a, b] onto [lo, hi], truncated toward zero.
int32_t scaleToPixels(int32_t lo, int32_t hi, double a, double b, double v);

// One line per ball: pixel x, pixel y, radius, red, green, blue. A file that
// could not be written whole is removed, and the result says why.
IoResult writeFrameLog(const SimulationState& state, const char* path);

}  // namespace caloria
