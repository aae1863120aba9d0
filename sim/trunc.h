#pragma once
#include <cstdint>

namespace caloria {

// Truncation toward zero to a 32-bit integer. A value that has no 32-bit
// integer part (too large, or not a number) gives INT32_MIN, which is what
// the x86 conversion instruction gives, instead of undefined behaviour.
inline int32_t truncToInt32(double value) {
    if (value > -2147483649.0 && value < 2147483648.0) {
        return static_cast<int32_t>(value);
    }
    return INT32_MIN;
}

}  // namespace caloria
