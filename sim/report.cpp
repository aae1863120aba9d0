/*
 * Writes a prefixed line to standard error and flushes it.
 */
#include "sim/report.h"

#include <cstdio>

namespace caloria {

void reportProblem(const std::string& message) {
    std::fprintf(stderr, "caloria: %s\n", message.c_str());
    std::fflush(stderr);
}

}  // namespace caloria
