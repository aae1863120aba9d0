#include "app/process_end.h"

#include <cstdio>
#include <cstdlib>

#include "loop/run_state.h"

namespace caloria {

void endProcess(RunState& state, int code) {
    // Held until the end: the worker finishes the file it has open and cannot
    // begin another.
    state.fileWriteLock.lock();
    std::fflush(stdout);
    std::fflush(stderr);
    // No destructors and no joining: the worker runs on until the process is
    // gone, as it would at the end of any process.
    std::_Exit(code);
}

}  // namespace caloria
